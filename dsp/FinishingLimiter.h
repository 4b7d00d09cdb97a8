#pragma once

#include "dsp/DelayLine.h"
#include "dsp/LookaheadGain.h"
#include "dsp/TruePeakDetector.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vl::dsp
{

// What the finishing limiter is set to: the gain into it and the ceiling its
// output's true peak stays under.
struct LimiterSettings
{
    double gainDb = 0.0;
    double ceilingDb = -1.0; // dBTP
};

// The delivery stage's true-peak limiter: stereo-linked, with look-ahead. Its
// gain follows the inter-sample peaks of the input (TruePeakDetector), falls
// onto each along a 1 ms S-curve, holds flat for 8 samples either side of it,
// and releases in 10 ms after an isolated transient, twice as slowly under a
// sustained overload (so that it does not follow a bass line's crests). The
// audio itself is only delayed and scaled: below the ceiling the output is the
// input times the gain, exactly. The statistics count output samples from the end of the latency on,
// so a caller that discards the first getLatency() samples and feeds as many
// zeros at the end has them over exactly its programme.
class FinishingLimiter
{
public:
    LimiterSettings settings;

    // Derives the rate-dependent times and sizes the buffers; then reset(). Allocates.
    void prepare (double sampleRate, int maxBlockSize);
    // Empty look-ahead, gain 1, statistics cleared; takes up `settings`.
    void reset() noexcept;

    // Samples between a sample going in and coming out; constant until the next prepare().
    int getLatency() const noexcept { return latency; }

    // In place; any length (worked in blocks of the prepared size). Never allocates.
    // Non-finite samples are taken as silence.
    void process (float* left, float* right, int numSamples) noexcept;

    // The most and the mean (over every counted sample, dB) the gain came down, >= 0.
    double maxReductionDb() const noexcept;
    double averageReductionDb() const noexcept;

private:
    void processBlock (float* left, float* right, int n) noexcept;
    double releaseTowards (double target) noexcept;

    double sampleRate = 48000.0;
    int blockSize = 512;
    int latency = 0;

    // Settings taken up by reset(): linear gain, and the need's numerator in
    // input units (the ceiling less a hair, over the gain).
    double gain = 1.0, threshold = 1.0;

    // Release: one-pole coefficients for an isolated transient and for a
    // sustained overload, and how sustained the last half second was (0...1).
    double fastRelease = 0.0, slowRelease = 0.0, sustainCoefficient = 0.0;
    double sustain = 0.0;
    double envelope = 1.0;

    TruePeakDetector detector;
    LookaheadGain attack;
    DelayLine delayLeft, delayRight;

    // Scratch for one block.
    std::array<std::vector<float>, 2> input;
    std::vector<float> peaks;
    std::vector<double> gains;

    // Statistics: output samples so far, of them counted, and the reductions.
    int64_t produced = 0, counted = 0;
    double smallestGain = 1.0, logGainSum = 0.0;
};

} // namespace vl::dsp
