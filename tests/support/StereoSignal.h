#pragma once

#include <algorithm>
#include <cmath>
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
// Largest |a[i] - scale * b[i]|, and where it is.
struct Difference
{
    double largest = 0.0;
    int at = 0;
};

inline Difference largestDifference (const std::vector<float>& a, const std::vector<float>& b, double scale = 1.0)
{
    Difference d;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (const double e = std::abs ((double) a[i] - scale * b[i]); e > d.largest)
            d = { e, (int) i };
    return d;
}

// The same over both channels.
inline Difference largestDifference (const StereoSignal& a, const StereoSignal& b)
{
    const auto l = largestDifference (a.left, b.left), r = largestDifference (a.right, b.right);
    return l.largest >= r.largest ? l : r;
}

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
