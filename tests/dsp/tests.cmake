# Tests of the chain modules and shared filters.
target_sources(vorlane_tests PRIVATE
    dsp/DelayLineTest.cpp
    dsp/OversamplerTest.cpp
    dsp/SaturationTest.cpp
    dsp/ClipperTest.cpp)
