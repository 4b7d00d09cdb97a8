# Sources of the plug-in layer: the processor, its LISTEN half, the saved
# session, snapshots, preset files and their lister.
target_sources(vorlane_engine PRIVATE
    plugin/VorlaneProcessor.cpp
    plugin/VorlaneProcessorListen.cpp
    plugin/ProcessorState.cpp
    plugin/ProcessorSnapshots.cpp
    plugin/ProcessorPresets.cpp
    plugin/ChainTree.cpp
    plugin/SessionState.cpp
    plugin/PresetFiles.cpp
    plugin/PresetLister.cpp)
