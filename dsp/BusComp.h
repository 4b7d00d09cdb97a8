#pragma once

#include "dsp/CompEnvelope.h"
#include "dsp/Filters.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

#include <atomic>
#include <cstdint>

namespace vl::dsp
{

// Glue compressor: stereo-linked feed-forward RMS compressor with a soft knee,
// high-passed side chain, range, makeup, wet/dry mix and a release that is a
// time, programme dependent (Auto) or a note value at the song tempo.
class BusComp final : public Module
{
public:
    BusCompSettings settings;

    // Readouts for the editor (audio thread writes, relaxed atomics).
    // `readout` holds minus the reduction of the last sample, dB (<= 0).
    ReadoutHistory reductionHistory;                 // largest applied reduction per 10 ms, dB (>= 0)
    std::atomic<float> inputPeakDb { -100.0f };      // side-chain peak of the latest 10 ms, dB

    // Statistics for offline use by the chain solver (not atomic: read after processing).
    double reductionSum = 0.0;   // applied reduction summed over every sample since reset, dB
    std::int64_t sampleCount = 0;

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    void process (float* left, float* right, int numSamples) override;
    // What process() does to the statistics and readouts, without computing the
    // output (the solver's trial renders need only the reduction). No allocation.
    void measure (const float* left, const float* right, int numSamples) noexcept;

    // Mean applied reduction since reset, dB (>= 0); 0 before any sample.
    float averageReduction() const noexcept;

    // Release time of a settings record, ms: bc_rel for Time, 0 for Auto, a note
    // value at bpm (clamped to 40-250) otherwise, clamped to 20-3000 ms. Pure; any thread.
    static double releaseTimeMs (const BusCompSettings& s, double bpm) noexcept;
    // The static curve: dB of reduction for a detector level in dB, from the
    // threshold, ratio and knee, limited by the range. Pure; any thread.
    static double staticReductionDb (const BusCompSettings& s, double levelDb) noexcept;

private:
    // process (output into outL, outR) or measure (both null).
    void run (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;

    // Threshold, slope and knee of the gain computer from the settings.
    static void setGainComputer (CompEnvelope& envelope, const BusCompSettings& s) noexcept;

    double sampleRate = 48000.0;
    bool avx2 = false; // run the logarithms' AVX2 build

    // Coefficients and the values they were made for (-1 forces a set-up).
    Biquad scFilter;
    double lastAttackMs = -1.0, lastReleaseMs = -1.0, lastScHz = -1.0;
    int lastReleaseMode = -1;

    // Smoothers: makeup in dB, mix as a 0-1 wet share, range in dB (it applies
    // after the envelope, so a change would otherwise step the gain).
    Smoother makeupDb, mix, rangeDb;

    // Envelope and side-chain filter states.
    CompEnvelope envelope;
    BiquadState scLeft, scRight;

    // 10 ms readout window.
    int windowCount = 0;
    double windowReduction = 0.0, windowSquare = 0.0;
};

} // namespace vl::dsp
