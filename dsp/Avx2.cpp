#include "dsp/Avx2.h"

namespace vl::dsp
{

namespace
{
// Asked once, while the program loads, so that no two threads ever run the check
// (read earlier, during another file's static initialisation, it says false: the
// plain build). The compiler's CPUID check also asks whether the system saves the
// YMM state.
const bool hasAvx2 = []
{
#if VL_AVX2_AVAILABLE
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}();
} // namespace

bool cpuHasAvx2() noexcept
{
    return hasAvx2;
}

} // namespace vl::dsp
