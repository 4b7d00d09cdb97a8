/*
 * Turns a block of stereo samples into the dB levels the screen draws. Mid and side are windowed
 * and transformed, their bin powers are summed, and bandPower() reads each band from them. The
 * results build on what `out` already holds (peak hold, smoothing, averaging), so each signal
 * needs its own RingSpectra, while the work buffers are shared and calls on one analyser must not
 * overlap.
 */
#include "ui/ScreenAnalyser.h"

#include "core/HistoryRing.h"
#include "ui/ScreenLayout.h"

#include <cmath>

namespace vl::ui
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
const double kHalfBandRatio = std::pow (2.0, 1.0 / 24.0); // a display band spans 1/12 octave
constexpr double kSideVsMidRatio = 1.26;                  // a third of an octave around the centre
constexpr float kSideVsMidSmoothing = 0.15f;
// A sixth of an octave to each side: a 1000 Hz band runs from about 891 to 1122 Hz.
constexpr float kBalanceLowEdge = 0.8909f, kBalanceHighEdge = 1.1225f;
} // namespace

// About 0.011 per analysis; after 90 of them an old reading keeps 1/e of its weight.
const double ScreenAnalyser::kBalanceStep = 1.0 - std::exp (-1.0 / 90.0);

ScreenAnalyser::ScreenAnalyser()
    : fft (kOrder),
      window ((size_t) kSize),
      left ((size_t) kSize),
      right ((size_t) kSize),
      mid ((size_t) (2 * kSize)),
      side ((size_t) (2 * kSize)),
      midPower ((size_t) kBins),
      sidePower ((size_t) kBins),
      power ((size_t) kBins)
{
    for (int i = 0; i < kSize; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * kPi * i / kSize));
}

void ScreenAnalyser::analyse (const HistoryRing& ring, double sampleRate, RingSpectra& out, Parts parts)
{
    ring.readLatest (left.data(), right.data(), kSize);
    analyse (left.data(), right.data(), sampleRate, out, parts);
}

void ScreenAnalyser::analyse (const float* l, const float* r, double sampleRate, RingSpectra& out, Parts parts)
{
    for (int i = 0; i < kSize; ++i)
    {
        const float w = window[(size_t) i];
        mid[(size_t) i] = (l[i] + r[i]) * 0.5f * w;
        side[(size_t) i] = (l[i] - r[i]) * 0.5f * w;
    }
    // Works in place and leaves interleaved real and imaginary parts; `true` skips the negative
    // frequencies, which kBins does not cover.
    fft.performRealOnlyForwardTransform (mid.data(), true);
    fft.performRealOnlyForwardTransform (side.data(), true);
    for (size_t k = 0; k < (size_t) kBins; ++k)
    {
        const double mr = mid[2 * k], mi = mid[2 * k + 1], sr = side[2 * k], si = side[2 * k + 1];
        midPower[k] = mr * mr + mi * mi;
        sidePower[k] = sr * sr + si * si;
        power[k] = midPower[k] + sidePower[k];
    }

    const auto level = [&] (const std::vector<double>& p, double lo, double hi)
    { return bandPower (p.data(), kBins, kSize, sampleRate, lo, hi); };

    const double binHz = sampleRate / kSize;
    for (int k = 0; k < RingSpectra::kDisplayBands; ++k)
    {
        const double centre = displayBandHz (k);
        // At 48 kHz a bin is 5.86 Hz, so the lowest edge is 5.92 Hz, clear of DC, and each band is
        // at least one bin wide.
        const double lo = std::max (1.01 * binHz, centre / kHalfBandRatio);
        const double hi = std::max (lo + binHz, centre * kHalfBandRatio);
        auto& held = out.display[(size_t) k];
        const auto now = (float) level (power, lo, hi);
        // A rise shows at once; a drop falls at most kFallDb per analysis.
        held = now > held ? now : std::max (held - kFallDb, now);

        if (parts.sideVsMid)
        {
            const double d = level (sidePower, centre / kSideVsMidRatio, centre * kSideVsMidRatio)
                             - level (midPower, centre / kSideVsMidRatio, centre * kSideVsMidRatio);
            auto& smoothed = out.sideVsMid[(size_t) k];
            // Moves 15% of the way each time: from -40 towards a reading of -10 gives -35.5.
            smoothed += ((float) std::clamp (d, -40.0, 10.0) - smoothed) * kSideVsMidSmoothing;
        }
    }

    if (parts.balance)
        for (int b = 0; b < kNumBands; ++b)
        {
            const float f = kBandCentres[(size_t) b];
            // The 20 Hz band is narrower than a bin from 44.1 kHz up (empty at 48 kHz):
            // like the display bands, a band always reaches at least one bin.
            const double lo = f * kBalanceLowEdge, hi = std::max ((double) (f * kBalanceHighEdge), lo + binHz);
            // Averaged as power, not dB, so loud moments carry their true weight.
            const double now = std::pow (10.0, level (power, lo, hi) / 10.0);
            double averaged = now;
            if (parts.balanceStarted)
            {
                const double previous = std::pow (10.0, out.balance[(size_t) b] / 10.0);
                averaged = previous + (now - previous) * parts.balanceStep;
            }
            // The floor keeps the logarithm finite and puts silence at -120 dB.
            out.balance[(size_t) b] = (float) (10.0 * std::log10 (std::max (averaged, 1.0e-12)));
        }
}

} // namespace vl::ui
