#pragma once

#include "dsp/TruePeakKernel.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace vl
{

// Inter-sample peak of a stereo signal (ITU-R BS.1770 annex 2): a 4-phase
// polyphase interpolator, the largest interpolated magnitude held in `peak`.
// process() runs on the audio or worker thread and never allocates or locks;
// reset() and reads of `peak` may come from any thread.
class TruePeakMeter
{
public:
    static constexpr int kPhases = truepeak::kPhases;
    static constexpr int kTapsPerPhase = truepeak::kTapsPerPhase;

    TruePeakMeter() noexcept;

    // Clears the hold to 0; the interpolator history is kept.
    void reset() noexcept;

    void process (const float* left, const float* right, int numSamples) noexcept;

    // dBTP of a linear peak, floored at 1e-12.
    static float toDb (float linearPeak) noexcept;

    // Linear, highest interpolated magnitude since the last reset.
    std::atomic<float> peak { 0.0f };

    // Tap t of phase p (tests).
    double tap (int phase, int t) const noexcept { return taps[(std::size_t) t][(std::size_t) phase]; }

private:
    const truepeak::Taps& taps;

    // Each channel's last 16 inputs, stored twice so a window never wraps.
    std::array<std::array<double, 2 * kTapsPerPhase>, 2> history {};
    int writeIndex = 0;

    // Skipping windows that cannot raise the peak (see process()).
    double gainBound = 1.0;
    int pending = kTapsPerPhase;
    float lastStored = 0.0f;
};

} // namespace vl
