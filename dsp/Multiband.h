#pragma once

#include "dsp/CompEnvelope.h"
#include "dsp/Filters.h"
#include "dsp/Lr4.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vl::dsp
{

// Three-band compressor on phase-coherent fourth-order Linkwitz-Riley splits:
// at 1:1 and 0 dB band gains the band sum is an all-pass. No latency.
class Multiband final : public Module
{
public:
    static constexpr int kNumBands = 3; // low, mid, high

    MultibandSettings settings;

    // Readouts for the editor, updated at the end of each window of at least
    // 30 ms (windows end on call boundaries). `readout` holds minus the largest
    // of bandReductionDb.
    std::array<std::atomic<float>, kNumBands> bandReductionDb {}; // largest reduction in the window, dB (>= 0)
    std::array<std::atomic<float>, kNumBands> bandPeakDb {};      // band peak power in the window, dB
    std::array<std::atomic<float>, kNumBands> bandAverageDb {};   // slow average of the reduction, dB

    // Statistics for offline use by the chain solver; not cleared by reset().
    std::array<double, kNumBands> reductionSum {}; // per band, dB summed over every sample
    std::int64_t sampleCount = 0;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void process (float* left, float* right, int numSamples) override;
    // What process() does to the statistics and readouts, without computing the
    // output (the solver's trial renders need only the reductions). No allocation.
    void measure (const float* left, const float* right, int numSamples) noexcept;

    // Mean reduction of a band (0 low, 1 mid, 2 high) over every sample so far, dB; 0 before any.
    float averageReduction (int band) const noexcept;

    // The bands' detector levels (dB, per sample) of a piece of audio. They follow from
    // the crossovers alone, so the solver's trials of thresholds, ratios and times on
    // one piece share them: detectLevels once (allocates; message or worker thread),
    // then measureLevels per trial, which adds to the statistics exactly what measure()
    // of that audio would (not to the readouts). No allocation.
    struct Levels
    {
        std::array<std::vector<double>, kNumBands> db;
    };
    Levels detectLevels (const float* left, const float* right, int numSamples);
    void measureLevels (const Levels& levels) noexcept;

private:
    // process (output into outL, outR), measure (both null) or, with levels, only
    // the detector levels into levels->db.
    void run (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
              Levels* levels = nullptr) noexcept;
    void applySettings (const MultibandSettings& s) noexcept;

    struct Band
    {
        CompEnvelope envelope;
        double lastAttackMs = -1.0, lastReleaseMs = -1.0;
        Smoother gainDb;
        double windowReduction = 0.0, windowSquare = 0.0, windowSum = 0.0;
    };

    // Both channels: split 1 at crossover 1, split 2 at crossover 2 on split 1's
    // high output, and the crossover-2 all-pass that keeps the low band in phase.
    struct Channels
    {
        Lr4Stereo split1, split2;
        Lr4AllPassStereo lowAllPass;

        void reset() noexcept
        {
            split1.reset();
            split2.reset();
            lowAllPass.reset();
        }
    };

    void designCrossovers() noexcept;

    double sampleRate = 48000.0;
    bool avx2 = false; // run the logarithms' AVX2 build

    // Crossover glides (natural log of Hz, one step per control block) and coefficients.
    Smoother x1Ln, x2Ln;
    SvfCoefficients x1Coef, x2Coef;
    int controlSamplesLeft = 0; // samples left in the current control block

    std::array<Band, kNumBands> bands;
    Channels channels;

    int windowCount = 0;
};

} // namespace vl::dsp
