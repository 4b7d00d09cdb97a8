#include "core/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace vl
{

TruePeakMeter::TruePeakMeter() noexcept
    : taps (truepeak::interpolatorTaps()), gainBound (truepeak::interpolatorGainBound())
{
}

void TruePeakMeter::reset() noexcept
{
    peak.store (0.0f, std::memory_order_relaxed);
}

void TruePeakMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // A window whose largest input times the largest phase gain cannot beat the
    // peak found so far needs no interpolation: `pending` counts the windows that
    // still hold an input above that limit. A hold below the last one stored
    // means another thread reset it, and the whole window counts again.
    const double held = (double) peak.load (std::memory_order_relaxed);
    if (held < lastStored)
        pending = kTapsPerPhase;
    double chunkPeak = 0.0;
    double limit = held / gainBound;
    int w = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        auto& hl = history[0];
        auto& hr = history[1];
        hl[(size_t) w] = hl[(size_t) (w + kTapsPerPhase)] = (double) left[i];
        hr[(size_t) w] = hr[(size_t) (w + kTapsPerPhase)] = (double) right[i];

        if (std::max (std::abs (left[i]), std::abs (right[i])) > limit)
            pending = kTapsPerPhase;
        if (pending == 0)
        {
            w = (w + 1) % kTapsPerPhase;
            continue;
        }
        --pending;

        // Newest sample at index w + 16, against tap 0.
        const double l = truepeak::windowPeak (taps, hl.data() + w + kTapsPerPhase);
        const double r = truepeak::windowPeak (taps, hr.data() + w + kTapsPerPhase);
        chunkPeak = std::max (chunkPeak, std::max (l, r));
        limit = std::max (chunkPeak, held) / gainBound;
        w = (w + 1) % kTapsPerPhase;
    }

    writeIndex = w;
    if (chunkPeak > (double) peak.load (std::memory_order_relaxed))
    {
        peak.store ((float) chunkPeak, std::memory_order_relaxed);
        lastStored = (float) chunkPeak;
    }
    else
    {
        lastStored = peak.load (std::memory_order_relaxed);
    }
}

float TruePeakMeter::toDb (float linearPeak) noexcept
{
    return (float) (20.0 * std::log10 (std::max (1.0e-12, (double) linearPeak)));
}

} // namespace vl
