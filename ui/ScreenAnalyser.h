#pragma once

#include "analysis/TrackAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace vl
{
class HistoryRing;
}

namespace vl::ui
{

// What the screen shows of one history ring: levels in dB per display band
// (peak hold falling 0.6 dB per analysis), side against mid per display band
// and the third-octave balance as a moving average of about 3 s of ticks.
struct RingSpectra
{
    static constexpr int kDisplayBands = 160;

    std::array<float, kDisplayBands> display;
    std::array<float, kDisplayBands> sideVsMid;
    std::array<float, kNumBands> balance;

    RingSpectra()
    {
        display.fill (-240.0f); // the floor of bandPower
        sideVsMid.fill (-40.0f);
        balance.fill (-120.0f);
    }
};

// The screen's analyser: an 8192-point FFT of the mid and side of a ring's
// latest samples. Allocates only at construction; message thread.
class ScreenAnalyser
{
public:
    static constexpr int kOrder = 13;
    static constexpr int kSize = 1 << kOrder;
    static constexpr int kBins = kSize / 2 + 1;
    static constexpr float kFallDb = 0.6f;

    // A moving average of about 90 ticks (3 s at 33 ms).
    static const double kBalanceStep;

    struct Parts
    {
        bool sideVsMid = false;
        bool balance = false;
        bool balanceStarted = false; // false: the balance starts from this analysis
        double balanceStep = kBalanceStep; // share of the new reading once started
    };

    ScreenAnalyser();

    // Analyses the latest kSize samples of the ring into `out` (display bands always).
    void analyse (const HistoryRing& ring, double sampleRate, RingSpectra& out, Parts parts);
    // The same for kSize samples per channel held by the caller.
    void analyse (const float* left, const float* right, double sampleRate, RingSpectra& out, Parts parts);

private:
    juce::dsp::FFT fft;
    std::vector<float> window, left, right;
    std::vector<float> mid, side; // 2 * kSize each: the FFT's in-place layout
    std::vector<double> midPower, sidePower, power;
};

} // namespace vl::ui
