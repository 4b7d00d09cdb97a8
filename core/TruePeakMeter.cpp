#include "core/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Modified Bessel function of order 0, first 30 terms of its series.
double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const double q = 0.25 * x * x;
    for (int k = 1; k < 30; ++k)
    {
        term *= q / ((double) k * k);
        sum += term;
    }
    return sum;
}

double sinc (double x) noexcept
{
    return std::abs (x) < 1.0e-12 ? 1.0 : std::sin (kPi * x) / (kPi * x);
}
} // namespace

// 64-tap Kaiser-windowed (beta 8) sinc low-pass at the input Nyquist frequency,
// split into four phases; each phase is normalised to unity gain at DC.
TruePeakMeter::TruePeakMeter() noexcept
{
    constexpr int kLength = kPhases * kTapsPerPhase;
    constexpr double kBeta = 8.0;
    const double i0Beta = besselI0 (kBeta);

    std::array<double, kLength> prototype {};
    for (int k = 0; k < kLength; ++k)
    {
        const double r = 2.0 * k / (kLength - 1) - 1.0;
        prototype[(size_t) k] = sinc (0.25 * (k - 31.5)) * besselI0 (kBeta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
    }

    for (int p = 0; p < kPhases; ++p)
    {
        double sum = 0.0;
        for (int t = 0; t < kTapsPerPhase; ++t)
            sum += prototype[(size_t) (kPhases * t + p)];
        for (int t = 0; t < kTapsPerPhase; ++t)
            taps[(size_t) t][(size_t) p] = prototype[(size_t) (kPhases * t + p)] / sum;
    }
}

void TruePeakMeter::reset() noexcept
{
    peak.store (0.0f, std::memory_order_relaxed);
}

void TruePeakMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    double chunkPeak = 0.0;
    int w = writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        const float in[2] = { left[i], right[i] };
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& h = history[(size_t) ch];
            h[(size_t) w] = h[(size_t) (w + kTapsPerPhase)] = (double) in[ch];

            // Newest sample (index w + 16) against tap 0.
            const double* x = h.data() + w + kTapsPerPhase;
            double acc[kPhases] = {};
            for (int t = 0; t < kTapsPerPhase; ++t)
                for (int p = 0; p < kPhases; ++p)
                    acc[p] += taps[(size_t) t][(size_t) p] * x[-t];

            for (double a : acc)
                chunkPeak = std::max (chunkPeak, std::abs (a));
        }
        w = (w + 1) % kTapsPerPhase;
    }

    writeIndex = w;
    if (chunkPeak > (double) peak.load (std::memory_order_relaxed))
        peak.store ((float) chunkPeak, std::memory_order_relaxed);
}

float TruePeakMeter::toDb (float linearPeak) noexcept
{
    return (float) (20.0 * std::log10 (std::max (1.0e-12, (double) linearPeak)));
}

} // namespace vl
