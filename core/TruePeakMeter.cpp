#include "core/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define VL_TRUE_PEAK_SSE2 1
#else
    #define VL_TRUE_PEAK_SSE2 0
#endif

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

    // Largest sum of absolute taps of any phase, with a margin far above the
    // rounding of a 16-term dot product.
    double bound = 0.0;
    for (int p = 0; p < kPhases; ++p)
    {
        double sum = 0.0;
        for (int t = 0; t < kTapsPerPhase; ++t)
            sum += std::abs (taps[(size_t) t][(size_t) p]);
        bound = std::max (bound, sum);
    }
    gainBound = bound * (1.0 + 1.0e-9);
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

        // Newest sample (index w + 16) against tap 0; even and odd taps summed
        // separately, then added (the same order on every path).
        const double* xl = hl.data() + w + kTapsPerPhase;
        const double* xr = hr.data() + w + kTapsPerPhase;
#if VL_TRUE_PEAK_SSE2
        __m128d l01e = _mm_setzero_pd(), l23e = _mm_setzero_pd(), l01o = _mm_setzero_pd(), l23o = _mm_setzero_pd();
        __m128d r01e = _mm_setzero_pd(), r23e = _mm_setzero_pd(), r01o = _mm_setzero_pd(), r23o = _mm_setzero_pd();
        for (int t = 0; t < kTapsPerPhase; t += 2)
        {
            const __m128d h01e = _mm_loadu_pd (&taps[(size_t) t][0]);
            const __m128d h23e = _mm_loadu_pd (&taps[(size_t) t][2]);
            const __m128d h01o = _mm_loadu_pd (&taps[(size_t) t + 1][0]);
            const __m128d h23o = _mm_loadu_pd (&taps[(size_t) t + 1][2]);
            const __m128d xle = _mm_set1_pd (xl[-t]), xlo = _mm_set1_pd (xl[-t - 1]);
            const __m128d xre = _mm_set1_pd (xr[-t]), xro = _mm_set1_pd (xr[-t - 1]);
            l01e = _mm_add_pd (l01e, _mm_mul_pd (h01e, xle));
            l23e = _mm_add_pd (l23e, _mm_mul_pd (h23e, xle));
            l01o = _mm_add_pd (l01o, _mm_mul_pd (h01o, xlo));
            l23o = _mm_add_pd (l23o, _mm_mul_pd (h23o, xlo));
            r01e = _mm_add_pd (r01e, _mm_mul_pd (h01e, xre));
            r23e = _mm_add_pd (r23e, _mm_mul_pd (h23e, xre));
            r01o = _mm_add_pd (r01o, _mm_mul_pd (h01o, xro));
            r23o = _mm_add_pd (r23o, _mm_mul_pd (h23o, xro));
        }
        const __m128d signBit = _mm_set1_pd (-0.0);
        __m128d m = _mm_max_pd (_mm_andnot_pd (signBit, _mm_add_pd (l01e, l01o)),
                                _mm_andnot_pd (signBit, _mm_add_pd (l23e, l23o)));
        m = _mm_max_pd (m, _mm_max_pd (_mm_andnot_pd (signBit, _mm_add_pd (r01e, r01o)),
                                       _mm_andnot_pd (signBit, _mm_add_pd (r23e, r23o))));
        m = _mm_max_sd (m, _mm_unpackhi_pd (m, m));
        chunkPeak = std::max (chunkPeak, _mm_cvtsd_f64 (m));
        limit = std::max (chunkPeak, held) / gainBound;
#else
        double accL[2][kPhases] = {}, accR[2][kPhases] = {};
        for (int t = 0; t < kTapsPerPhase; ++t)
            for (int p = 0; p < kPhases; ++p)
            {
                const double h = taps[(size_t) t][(size_t) p];
                accL[t & 1][p] += h * xl[-t];
                accR[t & 1][p] += h * xr[-t];
            }
        for (int p = 0; p < kPhases; ++p)
            chunkPeak = std::max (chunkPeak, std::max (std::abs (accL[0][p] + accL[1][p]), std::abs (accR[0][p] + accR[1][p])));
        limit = std::max (chunkPeak, held) / gainBound;
#endif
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
