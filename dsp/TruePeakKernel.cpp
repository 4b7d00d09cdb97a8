/*
 * Designs one 64-point filter, deals its points out in turn to four phases, and derives from the
 * same taps the bound on output gain, each computed on first call so that neither depends on call
 * order.
 */
#include "dsp/TruePeakKernel.h"

#include "dsp/WindowedSinc.h"

namespace vl::truepeak
{

namespace
{
// 64-tap Kaiser-windowed (beta 8) sinc low-pass at the input Nyquist frequency,
// split into four phases; each phase is normalised to unity gain at DC.
Taps designTaps() noexcept
{
    constexpr int kLength = kPhases * kTapsPerPhase;
    constexpr double kBeta = 8.0;
    std::array<double, kLength> prototype {};
    for (int k = 0; k < kLength; ++k)
    {
        const double r = 2.0 * k / (kLength - 1) - 1.0;
        // The centre, 31.5, lies between points 31 and 32, so the filter is symmetric and phase p
        // is phase 3 - p reversed in time.
        prototype[(size_t) k] = dsp::sinc (0.25 * (k - 31.5)) * dsp::kaiser (r, kBeta);
    }

    Taps taps {};
    for (int p = 0; p < kPhases; ++p)
    {
        // Each phase is divided by its own sum, not a shared one, so a constant input gives the
        // same value at all four positions.
        double sum = 0.0;
        for (int t = 0; t < kTapsPerPhase; ++t)
            sum += prototype[(size_t) (kPhases * t + p)];
        for (int t = 0; t < kTapsPerPhase; ++t)
            taps[(size_t) t][(size_t) p] = prototype[(size_t) (kPhases * t + p)] / sum;
    }
    return taps;
}
} // namespace

const Taps& interpolatorTaps() noexcept
{
    static const Taps taps = designTaps();
    return taps;
}

double interpolatorGainBound() noexcept
{
    static const double bound = [] {
        const auto& taps = interpolatorTaps();
        double largest = 0.0;
        for (int p = 0; p < kPhases; ++p)
        {
            double sum = 0.0;
            for (int t = 0; t < kTapsPerPhase; ++t)
                sum += std::abs (taps[(size_t) t][(size_t) p]);
            largest = std::max (largest, sum);
        }
        return largest * (1.0 + 1.0e-9);
    }();
    return bound;
}

} // namespace vl::truepeak
