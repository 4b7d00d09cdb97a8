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
    builder/ShapedTracks.cpp)
