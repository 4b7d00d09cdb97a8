# Sources of the chain modules, their shared filters, and the tool's finishing limiter and reference match filters.
target_sources(vorlane_engine PRIVATE
    dsp/Avx2.cpp
    dsp/Filters.cpp
    dsp/CompEnvelope.cpp
    dsp/VectorMath.cpp
    dsp/Oversampler.cpp
    dsp/TruePeakKernel.cpp
    dsp/Eq.cpp
    dsp/DynEq.cpp
    dsp/NarrowPeak.cpp
    dsp/ComplexFft.cpp
    dsp/Resonance.cpp
    dsp/BusComp.cpp
    dsp/Multiband.cpp
    dsp/Transient.cpp
    dsp/Saturation.cpp
    dsp/Stereo.cpp
    dsp/Clipper.cpp
    dsp/TruePeakDetector.cpp
    dsp/LookaheadGain.cpp
    dsp/FinishingLimiter.cpp
    dsp/FftConvolver.cpp
    dsp/LinearPhaseFir.cpp
    dsp/MatchCurve.cpp
    dsp/MatchFilter.cpp)

# The oversampled curves and the compressors' gain computers compare and select per sample. We never unmask floating-point
# exceptions, so let GCC and Clang treat comparisons as non-trapping: they can then
# vectorise those loops (MSVC does so by default). Results stay IEEE-exact.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set_source_files_properties(dsp/Saturation.cpp dsp/Clipper.cpp dsp/CompEnvelope.cpp dsp/Multiband.cpp
        PROPERTIES COMPILE_OPTIONS -fno-trapping-math)
endif()
