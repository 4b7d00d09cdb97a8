#pragma once

#include "dsp/Filters.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vl
{

// The BS.1770 K-weighting of one or two channels and the energy of its output,
// shared by the live meter and the whole-file meter. Allocates nothing.
struct KWeighting
{
    // Designs both stages for sampleRate and clears the state.
    void prepare (double sampleRate) noexcept;

    // Adds yL^2 + yR^2 of n filtered samples to `sum`, in sample order.
    void accumulate (const float* left, const float* right, int numSamples, double& sum) noexcept;
    // One channel (lane 0 alone): adds y^2.
    void accumulate (const float* mono, int numSamples, double& sum) noexcept;

    // In silence the states decay towards denormals, which are very slow to
    // compute; call at block ends to zero states under 1e-25 (500 dB down).
    void flushTiny() noexcept;

    dsp::Biquad shelf, highPass;
    dsp::BiquadPairState shelfState, highPassState;
};

// K-weighted energy summed over consecutive steps of a fixed length, whatever
// the chunking: `closed (sum)` is called with each step's sum as it completes.
// One or two channels (a mono programme is one channel of weight 1).
class KWeightedSteps
{
public:
    void prepare (double sampleRate, int64_t samplesPerStep, int channels) noexcept
    {
        kWeighting.prepare (sampleRate);
        stepLength = samplesPerStep > 0 ? samplesPerStep : 1;
        numChannels = channels < 2 ? 1 : 2;
        sum = 0.0;
        count = 0;
    }

    int64_t length() const noexcept { return stepLength; }

    template <typename Closed>
    void process (const float* const* channels, int numSamples, Closed&& closed)
    {
        for (int i = 0; i < numSamples;)
        {
            const int run = (int) (numSamples - i < stepLength - count ? numSamples - i : stepLength - count);
            if (numChannels == 1)
                kWeighting.accumulate (channels[0] + i, run, sum);
            else
                kWeighting.accumulate (channels[0] + i, channels[1] + i, run, sum);
            i += run;
            count += run;
            if (count == stepLength)
            {
                closed (sum);
                sum = 0.0;
                count = 0;
                kWeighting.flushTiny();
            }
        }
    }

private:
    KWeighting kWeighting;
    int64_t stepLength = 1;
    int numChannels = 2;
    double sum = 0.0;
    int64_t count = 0;
};

// ITU-R BS.1770 loudness of a stereo signal: K-weighting, 100 ms blocks,
// 400 ms momentary and 3 s short-term windows, gated integrated loudness and
// the EBU Tech 3342 loudness range, both taken from 0.1 LU histograms.
// The audio thread (or the analysis) calls prepare/process; any thread may read
// the atomics, integrated() and loudnessRange(), and call clearHistograms().
class LoudnessMeter
{
public:
    static constexpr int kRingBlocks = 30;      // 3 s of 100 ms blocks
    static constexpr int kMomentaryBlocks = 4;  // 400 ms
    static constexpr int kHistogramBins = 900;  // -80 ... +10 LUFS in 0.1 LU
    static constexpr float kNoReading = -100.0f;

    LoudnessMeter() noexcept;

    // Designs the filters for sampleRate and clears everything; readings go to -100.
    // Allocates nothing.
    void prepare (double sampleRate) noexcept;

    // Feeds n stereo samples. Audio or worker thread; never allocates or locks.
    void process (const float* left, const float* right, int numSamples) noexcept;

    // Gated integrated loudness (LUFS), -100 when nothing passes the gates.
    // Computed from the histogram on demand; any thread, no allocation.
    float integrated() const noexcept;

    // Loudness range (LU) per EBU Tech 3342, 0 until more than 9 values pass the gates.
    float loudnessRange() const noexcept;

    // Restarts integrated loudness and loudness range; momentary and short-term go on.
    void clearHistograms() noexcept;

    // Loudness of a mean-square sum of channel powers: -0.691 + 10 log10(p), -100 at p <= 1e-20.
    static float loudnessOfPower (double power) noexcept;

    // Histogram bin of a loudness value, clamped to 0...899.
    static int binOf (float lufs) noexcept;
    static double binCentre (int bin) noexcept { return -80.0 + 0.1 * bin + 0.05; }

    int getBlockLength() const noexcept { return blockLength; }

    // The K-weighting stages (shelf, high-pass) designed for sampleRate.
    static void designKWeighting (double sampleRate, dsp::Biquad& shelf, dsp::Biquad& highPass) noexcept;

    std::atomic<float> momentary { kNoReading };
    std::atomic<float> shortTerm { kNoReading };

private:
    using Histogram = std::array<std::atomic<uint32_t>, kHistogramBins>;

    void closeBlock() noexcept;
    static void clear (Histogram& h) noexcept;

    // K-weighting, both channels as two lanes
    KWeighting kWeighting;
    int blockLength = 4800;

    // Block accumulator and the ring of the last 30 block powers
    double blockSum = 0.0;
    int blockCount = 0;
    std::array<double, kRingBlocks> ring {};
    int ringWrite = 0;
    int ringFill = 0;

    Histogram momentaryHistogram;
    Histogram shortTermHistogram;
};

} // namespace vl
