#pragma once

#include "dsp/Filters.h"
#include "dsp/Lr4.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

namespace vl::dsp
{

// Mid/side image: side removed below a mono frequency, side width in three
// Linkwitz-Riley bands, and left/right balance. No latency; `readout` stays 0.
class Stereo final : public Module
{
public:
    StereoSettings settings;

    // Message or worker thread; may allocate (it does not need to).
    void prepare (double sampleRate, int maxBlockSize) override;
    // Clears filter states; the current settings become the glide start.
    void reset() override;
    // In place, any n >= 0; no allocation, no lock.
    void process (float* left, float* right, int numSamples) override;

private:
    // Frequencies actually used: mono-below floored at 20 Hz, crossover 1 kept below 0.6 x crossover 2.
    double monoTargetLog() const noexcept;
    double x1TargetLog() const noexcept;
    double x2TargetLog() const noexcept;
    void design (int which) noexcept;

    double sampleRate = 48000.0;

    // Coefficients: 0 mono-below, 1 crossover 1, 2 crossover 2.
    SvfCoefficients coeffs[3];

    // Smoothers: log-frequency glides per control block, widths and balance per sample.
    Smoother freqGlide[3];
    Smoother widthLow, widthMid, widthHigh, balance;
    int controlPos = 0; // samples into the current control block

    // Side path: fourth-order high-pass at mono-below, the two width splits, and the
    // all-pass that gives the low band crossover 2's phase. Mid path: the three
    // all-passes. The sections run in pairs (lane 0, lane 1) that the compiler turns
    // into one SSE2 instruction each:
    SvfPairState highAMid0;   // side high-pass section A, mid all-pass at mono-below
    SvfPairState highBMid1;   // side high-pass section B (mono-below), mid all-pass at crossover 1
    SvfPairState split1First, split1Second; // crossover 1: low-pass A, high-pass A; low-pass B, high-pass B
    SvfPairState split2First, split2Second; // crossover 2, the same
    SvfPairState lowMid2;     // side low band and mid all-passes at crossover 2
};

} // namespace vl::dsp
