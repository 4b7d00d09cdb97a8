#pragma once

#include "dsp/RunningMinimum.h"

#include <vector>

namespace vl
{

// LOUD: lifts the heard signal towards club loudness and catches it in a
// look-ahead limiter whose output never passes -1 dBFS. Monitoring only, so its
// look-ahead delay is not reported as latency. prepare() allocates; the rest
// runs on the audio thread without allocating.
class LoudPreview
{
public:
    void prepare (double sampleRate);
    // Gain back to 1, the limiter at rest with an empty look-ahead.
    void reset() noexcept;
    // Glides the gain towards `targetGainDb` (800 ms) and limits the result.
    void process (float* left, float* right, int n, double targetGainDb) noexcept;

    // Samples between a sample entering and leaving.
    int getDelay() const noexcept { return (int) delayLeft.size(); }

    // The lift for the output's short-term loudness (LUFS) played with a level
    // trim (dB): towards -9 LUFS by 0-18 dB, and 11 dB while the output has no
    // reading (-60 or below).
    static double targetGainDb (float outputShortTerm, float trimDb) noexcept;

private:
    double gain = 1.0, gainCoefficient = 0.0;
    double attack = 1.0, release = 1.0, envelope = 1.0;
    std::vector<double> delayLeft, delayRight;
    int writePosition = 0;
    dsp::RunningMinimum neededGain;
};

} // namespace vl
