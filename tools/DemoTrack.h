#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vl::cli
{

// A short stereo club loop (kick, bass, hats, a wide pad) synthesised from a
// fixed seed, so every run and every platform gets the same samples.
juce::AudioBuffer<float> makeDemoTrack (double sampleRate, double seconds);

} // namespace vl::cli
