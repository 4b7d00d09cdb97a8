#pragma once

namespace vl::dsp
{

// The smallest k with 2^k >= x (0 for x <= 1): the order of an FFT that holds x points.
inline int orderAtLeast (double x) noexcept
{
    int order = 0;
    while ((double) (1 << order) < x)
        ++order;
    return order;
}

} // namespace vl::dsp
