# Tests of the chain modules and shared filters.
target_sources(vorlane_tests PRIVATE
    dsp/DelayLineTest.cpp
    dsp/FiltersTest.cpp
    dsp/CompEnvelopeTest.cpp
    dsp/EqTest.cpp
    dsp/DynEqTest.cpp)
