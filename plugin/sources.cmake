# Sources of the plug-in layer: the processor, its LISTEN half, the saved
# session, snapshots, preset files and their lister.
set(vorlane_plugin_sources
    plugin/VorlaneProcessor.cpp
    plugin/VorlaneProcessorListen.cpp
    plugin/ProcessorState.cpp
    plugin/ProcessorSnapshots.cpp
    plugin/ProcessorPresets.cpp
    plugin/ChainTree.cpp
    plugin/SessionState.cpp
    plugin/PresetFiles.cpp
    plugin/PresetLister.cpp)
