# Sources of the track analysis, the genre tables and the tonal match of one file to another.
target_sources(vorlane_engine PRIVATE
    analysis/TrackAnalysis.cpp
    analysis/AnalyseTrack.cpp
    analysis/GenreTables.cpp
    analysis/TempoEstimate.cpp
    analysis/MidSideFrames.cpp
    analysis/SpectrumGrid.cpp
    analysis/PassageSpectrum.cpp
    analysis/ThirdOctaveBalance.cpp
    analysis/MatchAnalysis.cpp
    analysis/SpectralMatch.cpp)
