#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vl::cli
{

// Converts `input` from one rate to another with libsoxr at very high quality
// (28-bit precision, linear phase), the whole signal in one pass so the
// result lines up with the input and has lround(n * outRate / inRate) samples.
// False with a reason when libsoxr fails.
bool resample (const juce::AudioBuffer<float>& input, double inRate, double outRate,
               juce::AudioBuffer<float>& output, juce::String& error);

} // namespace vl::cli
