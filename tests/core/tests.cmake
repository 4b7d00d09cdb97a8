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
    core/SavedValuesTest.cpp
    core/ChainTraceTest.cpp
    support/ChainTraces.cpp)

# The kept traces of every module and the whole chain, and the program that writes
# them anew (only for a change meant to change the sound).
target_compile_definitions(vorlane_tests PRIVATE VORLANE_TRACE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/core/traces")
add_executable(vorlane_write_traces core/WriteChainTraces.cpp support/ChainTraces.cpp)
target_include_directories(vorlane_write_traces PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vorlane_write_traces PRIVATE vorlane_engine)
