# Sources of the plug-in core: parameters, chain runner, meters, capture, the
# listening aids, and reading saved trees safely.
target_sources(vorlane_engine PRIVATE
    core/ParamTable.cpp
    core/ParameterLayout.cpp
    core/ParamTableRows.cpp
    core/ParamSet.cpp
    core/ModuleSettingsFromParams.cpp
    core/ChainOrder.cpp
    core/ChainRunner.cpp
    core/CaptureBuffer.cpp
    core/LoudnessMeter.cpp
    core/TruePeakMeter.cpp
    core/ProgrammeLoudness.cpp
    core/ProgrammeMeter.cpp
    core/FinishingRender.cpp
    core/LoudnessPlan.cpp
    core/CorrelationMeter.cpp
    core/Monitoring.cpp
    core/BandSolo.cpp
    core/LoudPreview.cpp
    core/SafeXml.cpp
    core/TreeValues.cpp
    core/ParamSetXml.cpp
    core/Version.cpp)
set_source_files_properties(core/Version.cpp PROPERTIES COMPILE_DEFINITIONS "VORLANE_VERSION=\"${PROJECT_VERSION}\"")
