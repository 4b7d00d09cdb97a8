#pragma once

// A second build of a hot loop for processors with AVX2, chosen at run time: the
// loop is written once as an always-inline function and compiled into a plain
// caller and one marked VL_AVX2_TARGET; the compiler vectorises each for its
// instruction set. Lane for lane the arithmetic is the same (no FMA is enabled, so
// nothing is contracted), hence the same results, twice as many lanes per instruction.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VL_AVX2_TARGET __attribute__ ((target ("avx2")))
#define VL_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define VL_AVX2_AVAILABLE 1
#else
#define VL_AVX2_TARGET
#define VL_ALWAYS_INLINE inline
#define VL_AVX2_AVAILABLE 0
#endif

namespace vl::dsp
{

// Whether this processor and its system run AVX2 code. Any thread, no lock.
bool cpuHasAvx2() noexcept;

} // namespace vl::dsp
