#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace vl::dsp
{

// The saturation's and clipper's oversampler: half-band equiripple FIR stages,
// 4x up to 50 kHz and 2x above, integer latency. Allocates: prepare time only.
std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (double sampleRate, int maxBlockSize);

// Samples per call the oversampler was prepared for.
int oversamplerBlockSize (int maxBlockSize) noexcept;

// Its latency in base-rate samples, rounded to the nearest integer.
int oversamplerLatency (const juce::dsp::Oversampling<float>& oversampler) noexcept;

} // namespace vl::dsp
