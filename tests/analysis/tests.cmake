# Tests of the track analysis.
target_sources(vorlane_tests PRIVATE
    analysis/TrackAnalysisTest.cpp
    analysis/AnalyseTrackTest.cpp
    analysis/GenreTablesTest.cpp
    analysis/NarrowPeakStatsTest.cpp
    analysis/TempoEstimateTest.cpp
    analysis/MatchSupport.cpp
    analysis/MatchAnalysisTest.cpp
    analysis/SpectralMatchTest.cpp
    analysis/MatchPairsTest.cpp)
