# Tests of the plug-in core.
target_sources(vorlane_tests PRIVATE
    core/ParamTableTest.cpp
    core/ParamTableDataTest.cpp
    core/ChainRunnerTest.cpp
    core/LoudnessMeterTest.cpp
    core/TruePeakMeterTest.cpp
    core/ProgrammeMeterTest.cpp
    core/LoudnessPlanTest.cpp
    core/CorrelationMeterTest.cpp
    core/MonitoringTest.cpp
    core/HistoryRingTest.cpp
    core/SafeXmlTest.cpp
    core/SavedValuesTest.cpp)
