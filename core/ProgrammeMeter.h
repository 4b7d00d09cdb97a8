#pragma once

#include "core/ProgrammeLoudness.h"
#include "dsp/TruePeakKernel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vl
{

// The whole-file figures of a mono or stereo programme (BS.1770-4 / EBU R128).
// Loudness in LUFS (-100: no complete window), levels in dB of full scale.
struct ProgrammeMeasurement
{
    float lufsIntegrated = -100.0f;
    float loudnessRange = 0.0f;
    float maxMomentary = -100.0f;
    float maxShortTerm = -100.0f;
    float truePeakDb = -240.0f;                   // the larger channel's
    std::array<float, 2> channelTruePeakDb { -240.0f, -240.0f }; // the first numChannels count
    float samplePeakDb = -240.0f;
    int numChannels = 0;
    double seconds = 0.0;
    double sampleRate = 0.0;
    std::int64_t nonFiniteSamples = 0; // NaN or infinite in the file, measured as silence (set by the file's reader)
};

// Measures a whole programme fed in chunks of any length: ProgrammeLoudness,
// the live meter's true-peak interpolator per channel (followed by silence at
// the end, so the last samples' inter-sample peaks count) and the sample peak.
// Offline only: it allocates.
class ProgrammeMeter
{
public:
    ProgrammeMeter (double sampleRate, int numChannels);

    void process (const float* const* channels, int numSamples);

    // The figures so far; the meter can go on being fed afterwards.
    ProgrammeMeasurement measurement() const;

private:
    // One channel's interpolator history, the last 15 inputs before the next
    // chunk, and its hold (linear).
    struct ChannelPeak
    {
        std::array<double, truepeak::kTapsPerPhase - 1> tail {};
        double truePeak = 0.0;
        float samplePeak = 0.0f;
        int pending = 0; // windows that still hold an input above the skip limit
    };

    static void scan (ChannelPeak& channel, const float* x, int numSamples, double* history) noexcept;

    ProgrammeLoudness loudness;
    double sampleRate;
    int numChannels;
    std::array<ChannelPeak, 2> peaks {};
    int64_t samples = 0;
    std::vector<double> history; // a channel's tail and one chunk, as doubles
};

} // namespace vl
