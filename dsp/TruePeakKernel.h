#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define VL_TRUE_PEAK_SSE2 1
#else
    #define VL_TRUE_PEAK_SSE2 0
#endif

// The ITU-R BS.1770 annex 2 interpolator shared by the live true-peak meter, the
// whole-file meter and the finishing limiter's detector: 4x oversampling by a
// 64-tap Kaiser (beta 8) sinc cut into four phases of 16 taps, each phase
// normalised to unity gain at DC.
namespace vl::truepeak
{

constexpr int kPhases = 4;
constexpr int kTapsPerPhase = 16;

// taps[t][p]: one row per input sample so the four phases run side by side.
using Taps = std::array<std::array<double, kPhases>, kTapsPerPhase>;

// Computed once, on first use (thread-safe).
const Taps& interpolatorTaps() noexcept;

// The largest sum of absolute taps of any phase, with a margin far above the
// rounding of a 16-term dot product: no phase output exceeds the window's
// largest input times this.
double interpolatorGainBound() noexcept;

// Largest magnitude of the four phase outputs for the window whose newest
// sample is newest[0] (oldest newest[-15]). Even and odd taps are summed
// separately, then added: the same order on every path.
inline double windowPeak (const Taps& taps, const double* newest) noexcept
{
#if VL_TRUE_PEAK_SSE2
    __m128d a01e = _mm_setzero_pd(), a23e = _mm_setzero_pd(), a01o = _mm_setzero_pd(), a23o = _mm_setzero_pd();
    for (int t = 0; t < kTapsPerPhase; t += 2)
    {
        const __m128d xe = _mm_set1_pd (newest[-t]), xo = _mm_set1_pd (newest[-t - 1]);
        a01e = _mm_add_pd (a01e, _mm_mul_pd (_mm_loadu_pd (&taps[(size_t) t][0]), xe));
        a23e = _mm_add_pd (a23e, _mm_mul_pd (_mm_loadu_pd (&taps[(size_t) t][2]), xe));
        a01o = _mm_add_pd (a01o, _mm_mul_pd (_mm_loadu_pd (&taps[(size_t) t + 1][0]), xo));
        a23o = _mm_add_pd (a23o, _mm_mul_pd (_mm_loadu_pd (&taps[(size_t) t + 1][2]), xo));
    }
    const __m128d signBit = _mm_set1_pd (-0.0);
    __m128d m = _mm_max_pd (_mm_andnot_pd (signBit, _mm_add_pd (a01e, a01o)), _mm_andnot_pd (signBit, _mm_add_pd (a23e, a23o)));
    m = _mm_max_sd (m, _mm_unpackhi_pd (m, m));
    return _mm_cvtsd_f64 (m);
#else
    double acc[2][kPhases] = {};
    for (int t = 0; t < kTapsPerPhase; ++t)
        for (int p = 0; p < kPhases; ++p)
            acc[t & 1][p] += taps[(size_t) t][(size_t) p] * newest[-t];
    double m = 0.0;
    for (int p = 0; p < kPhases; ++p)
        m = std::max (m, std::abs (acc[0][p] + acc[1][p]));
    return m;
#endif
}

} // namespace vl::truepeak
