#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace vl::test
{

struct StereoSignal
{
    std::vector<float> left, right;
};

inline StereoSignal dualMono (const std::vector<float>& x)
{
    return { x, x };
}

// Runs the whole signal through `module` in calls of `block` samples; `onCall` may
// change the settings before the call that starts at sample `position`.
template <typename Module>
void processInPlace (Module& module, StereoSignal& signal, int block = 512,
                     const std::function<void (int position)>& onCall = {})
{
    const int n = (int) signal.left.size();
    for (int pos = 0; pos < n; pos += block)
    {
        if (onCall)
            onCall (pos);
        module.process (signal.left.data() + pos, signal.right.data() + pos, std::min (block, n - pos));
    }
}

template <typename Module>
StereoSignal processed (Module& module, StereoSignal signal, int block = 512,
                        const std::function<void (int position)>& onCall = {})
{
    processInPlace (module, signal, block, onCall);
    return signal;
}

} // namespace vl::test
