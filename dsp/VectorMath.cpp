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
} // namespace

void powersToDb (double* x, int n, bool avx2) noexcept
{
    (avx2 ? powersToDbAvx2 : powersToDbPlain) (x, n);
}

} // namespace vl::dsp
