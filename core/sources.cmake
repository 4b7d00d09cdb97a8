# Sources of the plug-in core: parameters, chain runner, meters, capture, and
# reading saved trees safely.
target_sources(vorlane_engine PRIVATE
    core/ParamTable.cpp
    core/ParamTableRows.cpp
    core/ParamSet.cpp
    core/ModuleSettingsFromParams.cpp
    core/ChainOrder.cpp
    core/ChainRunner.cpp
    core/CaptureBuffer.cpp
    core/LoudnessMeter.cpp
    core/TruePeakMeter.cpp
    core/CorrelationMeter.cpp
    core/SafeXml.cpp
    core/TreeValues.cpp
    core/ParamSetXml.cpp)
