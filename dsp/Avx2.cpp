#include "dsp/Avx2.h"

namespace vl::dsp
{

bool cpuHasAvx2() noexcept
{
#if VL_AVX2_AVAILABLE
    // The compiler's CPUID check, which also asks whether the system saves the YMM state.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

} // namespace vl::dsp
