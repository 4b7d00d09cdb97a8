#pragma once

#include "tools/AudioStage.h"

#include <vector>

struct soxr;

namespace vl::cli
{

// Converts the audio streaming through from one rate to another with libsoxr
// at very high quality (28-bit precision, linear phase). The result lines up
// with the input and, for an input of `inputLength` samples, holds
// lround(inputLength * outRate / inRate) samples: the same samples, whatever
// the blocks, as one pass over the whole signal gives.
class ResampleStage : public AudioStage
{
public:
    ResampleStage (double inRate, double outRate, int numChannels, int inputLength, AudioStage& next);
    ~ResampleStage() override;

    bool push (const float* const* channels, int n) override;
    bool finish() override;

private:
    // Feeds n samples (none: the end of the input) and passes on what comes out.
    bool feed (const float* const* channels, int n);
    bool passOnAtMost (int produced);

    ::soxr* resampler = nullptr;
    int numChannels;
    juce::int64 outputLength, written = 0;
    juce::AudioBuffer<float> output;
    std::vector<const float*> inputAt;
};

} // namespace vl::cli
