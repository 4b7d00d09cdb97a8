#pragma once

#include <atomic>

namespace vl
{

// Left/right correlation and side-to-mid ratio over a 300 ms exponential window.
// process() runs on the audio thread and never allocates or locks; the editor
// reads the atomics.
class CorrelationMeter
{
public:
    // Sets the 300 ms coefficient and clears the averages; correlation 1, side-to-mid 0 dB.
    void prepare (double sampleRate) noexcept;

    void process (const float* left, const float* right, int numSamples) noexcept;

    std::atomic<float> correlation { 1.0f };  // -1 ... +1
    std::atomic<float> sideToMid { -60.0f };  // dB, -60 when there is no mid signal

private:
    double coefficient = 0.0;
    double meanLR = 0.0, meanLL = 0.0, meanRR = 0.0;
};

} // namespace vl
