# Tests of the chain modules and shared filters.
target_sources(vorlane_tests PRIVATE
    dsp/DelayLineTest.cpp
    dsp/RunningMinimumTest.cpp
    dsp/StereoTest.cpp
    dsp/TransientTest.cpp
    dsp/ResonanceTest.cpp
    dsp/ResonanceMaterialTest.cpp
    dsp/BusCompTest.cpp
    dsp/MultibandTest.cpp
    dsp/FiltersTest.cpp
    dsp/CompEnvelopeTest.cpp
    dsp/EqTest.cpp
    dsp/DynEqTest.cpp
    dsp/OversamplerTest.cpp
    dsp/SaturationTest.cpp
    dsp/FastMathTest.cpp
    dsp/ClipperTest.cpp
    dsp/TruePeakDetectorTest.cpp
    dsp/LookaheadGainTest.cpp
    dsp/FinishingLimiterTest.cpp
    dsp/StereoLinkTest.cpp
    dsp/TransientGoldenTest.cpp
    dsp/SaturationGoldenTest.cpp
    dsp/ResonanceGoldenTest.cpp
    dsp/ModuleTest.cpp
    dsp/MatchFilterTest.cpp)
