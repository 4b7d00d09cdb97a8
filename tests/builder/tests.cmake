# Tests of the chain builder.
target_sources(vorlane_tests PRIVATE
    builder/TestTracks.cpp
    builder/ChainRun.cpp
    builder/BeatLevelsTest.cpp
    builder/BuildChainTest.cpp
    builder/BuildRulesTest.cpp
    builder/EstimatedChainTest.cpp
    builder/NoteValuesTest.cpp
    builder/StartingChainTest.cpp
    builder/ResonanceListenTest.cpp
    builder/LevelMathTest.cpp
    builder/BisectionTest.cpp
    builder/ToneThroughChainTest.cpp
    builder/ShapedTracks.cpp
    builder/ToneExcess.cpp)
# Every setting of the shaped tracks through the whole chain (vorlane_tone_survey).
add_executable(vorlane_tone_survey builder/ToneSurvey.cpp builder/ToneExcess.cpp builder/ShapedTracks.cpp
    builder/TestTracks.cpp builder/ChainRun.cpp)
target_include_directories(vorlane_tone_survey PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vorlane_tone_survey PRIVATE vorlane_engine)
