#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Inline, branch-free forms of the transcendental functions the oversampled curves
// evaluate per sample. They agree with the library functions to about 1e-15 (the
// tests hold them to it) and, having no calls or branches, let the compiler
// vectorise the per-sample loops. Pure; any thread.
namespace vl::dsp
{

// e^y for |y| <= 700: y = n ln2 + r with |r| <= ln2 / 2 (Cody-Waite split of ln2),
// e^r by its Taylor series to degree 12 (truncation < 2e-16), 2^n put into the
// exponent bits directly.
inline double expBounded (double y) noexcept
{
    constexpr double log2e = 1.4426950408889634074;
    constexpr double ln2Hi = 6.93147180369123816490e-01;
    constexpr double ln2Lo = 1.90821492927058770002e-10;
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer

    const double shifted = y * log2e + shifter;
    const double n = shifted - shifter;
    const double r = (y - n * ln2Hi) - n * ln2Lo;

    double p = 1.0 / 479001600.0; // 1/12!
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    // The integer n sits in the low bits of `shifted`.
    std::int64_t shiftedBits, shifterBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (double));
    std::memcpy (&shifterBits, &shifter, sizeof (double));
    const std::int64_t scaleBits = (shiftedBits - shifterBits + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof (double));
    return p * scale;
}

// tanh(x) = 1 - 2 / (e^(2x) + 1). Beyond |x| = 20 tanh is +-1 to double precision, so
// x is clamped there; 0 gives exactly 0.
inline double tanhFast (double x) noexcept
{
    // Quiet comparisons and value selects (not std::min / max, not < or >, which may
    // trap on NaN): the vectoriser can turn them into masks.
    const double high = std::isgreater (x, 20.0) ? 20.0 : x;
    const double c = std::isless (high, -20.0) ? -20.0 : high;
    return 1.0 - 2.0 / (expBounded (2.0 * c) + 1.0);
}

// (1 + s)^(-1/3) for 0 <= s <= 1: a quadratic fit (error < 3e-3) refined by three
// Newton steps w <- w (4 - u w^3) / 3, each squaring the relative error.
inline double inverseCbrtOnePlus (double s) noexcept
{
    const double u = 1.0 + s;
    double w = (0.09202 * u - 0.47733) * u + 1.38238;
    for (int i = 0; i < 3; ++i)
        w = w * (4.0 - u * w * w * w) * (1.0 / 3.0);
    return w;
}

// x / cbrt(1 + |x|^3). For |x| > 1 it is written as sign(x) (1 + |x|^-3)^(-1/3) so
// that the cube root's argument stays in [1, 2].
inline double transformerCurve (double x) noexcept
{
    const double a = std::abs (x);
    const double a3 = a * a * a;
    const double inverse = 1.0 / (std::isgreater (a3, 1.0) ? a3 : 1.0); // both sides computed
    const bool small = std::islessequal (a, 1.0);
    const double w = inverseCbrtOnePlus (small ? a3 : inverse);
    return small ? x * w : std::copysign (w, x);
}

} // namespace vl::dsp
