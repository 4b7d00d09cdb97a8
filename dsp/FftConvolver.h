#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vl::dsp
{

// Overlap-save convolution of one channel with a fixed FIR through
// juce::dsp::FFT: blocks of B samples (the power of two at or above the FIR's
// length minus one), transforms of 2B. Each process() call returns as many
// samples as it takes, delayed by B (the block being filled) on top of the
// FIR's own delay. The same input gives the same output bit for bit however it
// is chunked. Offline: the constructor allocates; process() does not.
class FftConvolver
{
public:
    explicit FftConvolver (const std::vector<float>& impulse);

    // Samples between an input and its output beyond the FIR's own delay.
    int blockLatency() const noexcept { return block; }

    // n samples in, n out (in and out may be the same array).
    void process (const float* in, float* out, int n) noexcept;

    void reset() noexcept;

private:
    void runBlock() noexcept;

    int block;
    juce::dsp::FFT fft;
    std::vector<float> impulseSpectrum; // bins 0 ... B as (re, im)
    std::vector<float> history;         // the previous block, then the one being filled
    std::vector<float> work;            // 4B floats, as the real transforms need
    std::vector<float> ready;           // the last block's outputs, handed out while the next fills
    int fill = 0;
};

} // namespace vl::dsp
