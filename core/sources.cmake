# Sources of the plug-in core: parameters, processor, meters, state.
target_sources(vorlane_engine PRIVATE
    core/ParamTable.cpp
    core/ParamSet.cpp
    core/ModuleSettingsFromParams.cpp
    core/ChainOrder.cpp
    core/ChainRunner.cpp
    core/VorlaneProcessor.cpp
    core/VorlaneProcessorListen.cpp
    core/CaptureBuffer.cpp
    core/LoudnessMeter.cpp
    core/TruePeakMeter.cpp
    core/CorrelationMeter.cpp)
