#pragma once

#include <cmath>

namespace vl::dsp
{

// NaN and infinity become silence: one of them would poison every filter state
// and meter it reaches. Returns how many there were.
inline int replaceNonFinite (float* x, int n) noexcept
{
    int replaced = 0;
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
        {
            x[i] = 0.0f;
            ++replaced;
        }
    return replaced;
}

} // namespace vl::dsp
