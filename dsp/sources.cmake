# Sources of the chain modules and their shared filters.
target_sources(vorlane_engine PRIVATE
    dsp/Filters.cpp
    dsp/CompEnvelope.cpp
    dsp/Oversampler.cpp
    dsp/Eq.cpp
    dsp/DynEq.cpp
    dsp/Resonance.cpp
    dsp/BusComp.cpp
    dsp/Multiband.cpp
    dsp/Transient.cpp
    dsp/Saturation.cpp
    dsp/Stereo.cpp
    dsp/Clipper.cpp)
