#pragma once

// Per-sample conversions that the dynamics modules take as whole loops, in the
// build for the processor (see Avx2.h): the same results on either. Pure; any thread.
namespace vl::dsp
{

// x[i] = powerToDb (x[i]) for n positive normal values (FastMath.h).
void powersToDb (double* x, int n, bool avx2) noexcept;

// x[i] = expBounded (x[i] * scale) for n values, |x[i] * scale| <= 700 (FastMath.h).
void exponentials (double* x, int n, double scale, bool avx2) noexcept;

} // namespace vl::dsp
