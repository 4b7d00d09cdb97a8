# Sources of the plug-in layer: the processor and its LISTEN half.
target_sources(vorlane_engine PRIVATE
    plugin/VorlaneProcessor.cpp
    plugin/VorlaneProcessorListen.cpp)
