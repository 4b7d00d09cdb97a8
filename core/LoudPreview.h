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
    // Gain 1, the limiter at rest with an empty look-ahead, nothing heard yet.
    void prepare (double sampleRate);
    // Keeps the last look-ahead's worth of the signal as it would enter, so that
    // start() can fill the look-ahead with it; costs a copy of that much per call.
    void follow (const float* left, const float* right, int n) noexcept;
    // Gain back to 1 and the limiter as if it had limited what follow() kept, so
    // that its first output samples are the signal heard just before.
    void start() noexcept;
    // Glides the gain towards `targetGainDb` (800 ms) and limits the result.
    void process (float* left, float* right, int n, double targetGainDb) noexcept;

    // Samples between a sample entering and leaving.
    int getDelay() const noexcept { return (int) delayLeft.size(); }

    // The lift for the output's short-term loudness (LUFS) played with a level
    // trim (dB): towards -9 LUFS by 0-18 dB, and 11 dB while the output has no
    // reading (-60 or below).
    static double targetGainDb (float outputShortTerm, float trimDb) noexcept;

private:
    // One sample on from `env` towards the smallest gain needed within the look-ahead.
    double envelopeStep (double env, double smallest) const noexcept;

    double gain = 1.0, gainCoefficient = 0.0;
    double attack = 1.0, release = 1.0, envelope = 1.0;
    std::vector<double> delayLeft, delayRight;
    int writePosition = 0;
    dsp::RunningMinimum neededGain;
    std::vector<float> recentLeft, recentRight; // the same length as the look-ahead
    int recentPosition = 0;                     // the oldest
};

} // namespace vl
