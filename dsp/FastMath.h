#pragma once

#include <cmath>

// Cheaper exact forms of the transcendental functions the oversampled curves
// evaluate per sample. Pure; any thread.
namespace vl::dsp
{

// tanh(y) = 1 - 2 / (e^(2y) + 1): one exp instead of the library tanh (about
// half the cost), within a few 1e-16 of it in absolute terms. e^(2y) overflowing
// to infinity gives 1, underflowing to 0 gives -1.
inline double tanhViaExp (double y) noexcept
{
    return 1.0 - 2.0 / (std::exp (2.0 * y) + 1.0);
}

} // namespace vl::dsp
