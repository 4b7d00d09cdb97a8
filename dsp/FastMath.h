#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Inline, branch-free forms of the transcendental functions that the oversampled
// curves and the dynamics' gain computers evaluate per sample. They agree with the
// library functions to about 1e-15 (the tests hold them to it) and, having no calls
// or branches, let the compiler vectorise the per-sample loops. Pure; any thread.
namespace vl::dsp
{

// e^y for |y| <= 700: y = n ln2 + r with |r| <= ln2 / 2 (Cody-Waite split of ln2),
// e^r by fdlibm's rational form (Sun, e_exp.c: e^r = 1 + r + r c / (2 - c) with c its
// degree-10 minimax remainder, error below 1 ulp), 2^n put into the exponent bits
// directly. The parts are kept apart so that tanhFast can fold the division into its own:
// e^r (2 - c) = 2 + 2r - c.
struct ExpParts
{
    double hi, lo, r, c, scale; // r = hi - lo; e^y = scale e^r
};

inline ExpParts expParts (double y) noexcept
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    const double shifted = y * log2e + shifter;
    const double n = shifted - shifter;
    ExpParts e;
    e.hi = y - n * ln2Hi;
    e.lo = n * ln2Lo;
    e.r = e.hi - e.lo;

    constexpr double P1 = 1.66666666666666019037e-01, P2 = -2.77777777770155933842e-03;
    constexpr double P3 = 6.61375632143793436117e-05, P4 = -1.65339022054652515390e-06;
    constexpr double P5 = 4.13813679705723846039e-08;
    const double t = e.r * e.r;
    e.c = e.r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));

    // The integer n sits in the low bits of `shifted`.
    std::int64_t shiftedBits, shifterBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (double));
    std::memcpy (&shifterBits, &shifter, sizeof (double));
    const std::int64_t scaleBits = (shiftedBits - shifterBits + 1023) << 52;
    std::memcpy (&e.scale, &scaleBits, sizeof (double));
    return e;
}

inline double expBounded (double y) noexcept
{
    const ExpParts e = expParts (y);
    return (1.0 - ((e.lo - (e.r * e.c) / (2.0 - e.c)) - e.hi)) * e.scale;
}

// ln(x) for positive normal x (>= 2.2e-308; callers floor their levels well above
// that). fdlibm's method (Sun, e_log.c): x = 2^k m with m in [sqrt(1/2), sqrt(2)),
// f = m - 1, s = f / (2 + f), ln(m) = f - (f^2/2 - s (f^2/2 + R(s^2))) with R its
// degree-14 minimax polynomial; error below 1 ulp. The fold into [sqrt(1/2), sqrt(2))
// is done on the bits as in musl's log (subtract the bits of sqrt(1/2), keep the
// exponent difference), with logical shifts only, so loops over it vectorise on SSE2.
inline double logPositive (double x) noexcept
{
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01;
    constexpr double Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01;
    constexpr double Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01;
    constexpr double Lg7 = 1.479819860511658591e-01;
    constexpr std::uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdULL;
    constexpr std::uint64_t exponentMask = 0xfff0000000000000ULL;
    constexpr std::uint64_t twoTo52Bits = 0x4330000000000000ULL; // 2^52: integers placed in its low bits

    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (double));
    const std::uint64_t mBits = bits - ((bits - sqrtHalfBits) & exponentMask);
    // Both biased exponents as exact doubles: 2^52 + e, then k = e(x) - e(m).
    const std::uint64_t eX = (bits >> 52) | twoTo52Bits;
    const std::uint64_t eM = (mBits >> 52) | twoTo52Bits;
    double m, ex, em;
    std::memcpy (&m, &mBits, sizeof (double));
    std::memcpy (&ex, &eX, sizeof (double));
    std::memcpy (&em, &eM, sizeof (double));
    const double k = ex - em;

    const double f = m - 1.0;
    const double hfsq = 0.5 * f * f;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
    const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
    const double r = t1 + t2;
    return k * ln2Hi - ((hfsq - (s * (hfsq + r) + k * ln2Lo)) - f);
}

// Decibels of a power ratio, 10 log10(x), for positive normal x.
inline double powerToDb (double x) noexcept
{
    constexpr double tenOverLn10 = 4.3429448190325182765; // 10 / ln(10)
    return tenOverLn10 * logPositive (x);
}

// Decibels of an amplitude ratio, 20 log10(x), for positive normal x.
inline double amplitudeToDb (double x) noexcept
{
    constexpr double twentyOverLn10 = 8.6858896380650365530; // 20 / ln(10)
    return twentyOverLn10 * logPositive (x);
}

// tanh(x) = 1 - 2 / (e^(2x) + 1). Beyond |x| = 20 tanh is +-1 to double precision, so
// x is clamped there; 0 gives exactly 0.
inline double tanhFast (double x) noexcept
{
    // Quiet comparisons and value selects (not std::min / max, not < or >, which may
    // trap on NaN): the vectoriser can turn them into masks.
    const double high = std::isgreater (x, 20.0) ? 20.0 : x;
    const double c = std::isless (high, -20.0) ? -20.0 : high;
    // 1 - 2 / (e^2c + 1) with e^2c = scale (2 + 2r - c') / (2 - c'): one division.
    const ExpParts e = expParts (2.0 * c);
    const double denominator = 2.0 - e.c;
    return 1.0 - 2.0 * denominator / (e.scale * (2.0 + 2.0 * e.r - e.c) + denominator);
}

// The saturation curves in single precision: the oversampled samples they shape are
// floats, and four lanes per SSE2 instruction halve the cost of the double forms.
// Both agree with the double-precision functions to a few float ulps of the result
// (the tests hold them to it), far inside what the float samples carry.

// tanh(x) = (e^2x - 1) / (e^2x + 1), with e^2x - 1 = 2^n (e^r - 1) + (2^n - 1) formed
// without cancellation, so small x keep their relative precision. e^r - 1 for
// |r| <= ln2 / 2 by Cephes' expf polynomial (Moshier, error about 1 ulp); 2^n put into
// the exponent bits. Beyond |x| = 9 tanh is +-1 in float, so x is clamped there.
inline float tanhFloat (float x) noexcept
{
    constexpr float log2e = 1.44269504088896341f;
    constexpr float ln2Hi = 0.693359375f, ln2Lo = -2.12194440e-4f; // Cody-Waite split of ln 2
    constexpr float shifter = 12582912.0f; // 1.5 * 2^23: adding it rounds to an integer

    // Quiet comparisons and value selects, as in tanhFast.
    const float high = std::isgreater (x, 9.0f) ? 9.0f : x;
    const float y = 2.0f * (std::isless (high, -9.0f) ? -9.0f : high);
    const float shifted = y * log2e + shifter;
    const float n = shifted - shifter;
    const float r = (y - n * ln2Hi) - n * ln2Lo;
    const float p = ((((1.9875691500e-4f * r + 1.3981999507e-3f) * r + 8.3334519073e-3f) * r + 4.1665795894e-2f) * r
                     + 1.6666665459e-1f) * r + 5.0000001201e-1f;
    const float em1 = r + r * r * p; // e^r - 1

    std::int32_t shiftedBits, shifterBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (float));
    std::memcpy (&shifterBits, &shifter, sizeof (float));
    const std::int32_t scaleBits = (shiftedBits - shifterBits + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (float));
    return (scale * em1 + (scale - 1.0f)) / (scale * em1 + (scale + 1.0f));
}

// (1 + s)^(-1/3) for 0 <= s <= 1: a quadratic fit (error < 3e-3) refined by two
// Newton steps w <- w (4 - u w^3) / 3, each squaring the relative error.
inline float inverseCbrtOnePlus (float s) noexcept
{
    const float u = 1.0f + s;
    float w = (0.09202f * u - 0.47733f) * u + 1.38238f;
    for (int i = 0; i < 2; ++i)
        w = w * (4.0f - u * w * w * w) * (1.0f / 3.0f);
    return w;
}

// x / cbrt(1 + |x|^3). For |x| > 1 it is written as sign(x) (1 + |x|^-3)^(-1/3) so
// that the cube root's argument stays in [1, 2].
inline float transformerCurve (float x) noexcept
{
    const float a = std::abs (x);
    const float a3 = a * a * a;
    const float inverse = 1.0f / (std::isgreater (a3, 1.0f) ? a3 : 1.0f); // both sides computed
    const bool small = std::islessequal (a, 1.0f);
    const float w = inverseCbrtOnePlus (small ? a3 : inverse);
    return small ? x * w : std::copysign (w, x);
}

// Largest |y| of n floats: with the sign bit cleared, non-negative floats order
// like their bits, so the loop vectorises on integer compares.
inline float maxAbs (const float* y, int n) noexcept
{
    std::uint32_t most = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, y + i, sizeof (bits));
        bits &= 0x7fffffffu;
        most = bits > most ? bits : most;
    }
    float result;
    std::memcpy (&result, &most, sizeof (result));
    return result;
}

} // namespace vl::dsp
