# Sources of the track analysis and the genre tables.
target_sources(vorlane_engine PRIVATE
    analysis/TrackAnalysis.cpp
    analysis/AnalyseTrack.cpp
    analysis/GenreTables.cpp
    analysis/TempoEstimate.cpp)
