#pragma once

#include <algorithm>

namespace vl
{

// The linear crossfade of module switches and the host's bypass: per sample the
// position moves by `step` (negative towards `dry`) within 0-1, and
// L = (L - dryL) * position + dryL, likewise R. Returns the new position.
inline float crossfade (float position, float step, float* left, float* right, const float* dryLeft,
                        const float* dryRight, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        position = std::clamp (position + step, 0.0f, 1.0f);
        left[i] = (left[i] - dryLeft[i]) * position + dryLeft[i];
        right[i] = (right[i] - dryRight[i]) * position + dryRight[i];
    }
    return position;
}

} // namespace vl
