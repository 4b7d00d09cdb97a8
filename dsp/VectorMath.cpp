/*
 * Converts arrays in place, with each loop body written once and inlined into a plain and an AVX2
 * function, between which the caller's flag chooses; the flag may be true only on a processor that
 * has AVX2.
 */
#include "dsp/VectorMath.h"

#include "dsp/Avx2.h"
#include "dsp/FastMath.h"

namespace vl::dsp
{

namespace
{
VL_ALWAYS_INLINE void powersToDbLoop (double* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = powerToDb (x[i]);
}

void powersToDbPlain (double* x, int n) noexcept { powersToDbLoop (x, n); }
VL_AVX2_TARGET void powersToDbAvx2 (double* x, int n) noexcept { powersToDbLoop (x, n); }

VL_ALWAYS_INLINE void exponentialsLoop (double* x, int n, double scale) noexcept
{
    // The scale sets the unit: with ln(10) / 20, about 0.1151, an x of -6 dB becomes exp (-0.691),
    // a gain of about 0.501.
    for (int i = 0; i < n; ++i)
        x[i] = expBounded (x[i] * scale);
}

void exponentialsPlain (double* x, int n, double scale) noexcept { exponentialsLoop (x, n, scale); }
VL_AVX2_TARGET void exponentialsAvx2 (double* x, int n, double scale) noexcept { exponentialsLoop (x, n, scale); }
} // namespace

void powersToDb (double* x, int n, bool avx2) noexcept
{
    (avx2 ? powersToDbAvx2 : powersToDbPlain) (x, n);
}

void exponentials (double* x, int n, double scale, bool avx2) noexcept
{
    (avx2 ? exponentialsAvx2 : exponentialsPlain) (x, n, scale);
}

} // namespace vl::dsp
