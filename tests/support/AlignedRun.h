#pragma once

#include "dsp/MatchFilter.h"
#include "support/StereoSignal.h"

#include <algorithm>

namespace vl::test
{

// A whole stereo signal through a match filter in chunks of `chunk` samples,
// as a file streams: the aligned output, as long as the input.
inline StereoSignal runAligned (dsp::MatchFilter& filter, const StereoSignal& in, int chunk)
{
    StereoSignal out;
    const auto sink = [&out] (const float* const* channels, int n) {
        out.left.insert (out.left.end(), channels[0], channels[0] + n);
        out.right.insert (out.right.end(), channels[1], channels[1] + n);
    };
    const int n = (int) in.left.size();
    for (int start = 0; start < n; start += chunk)
    {
        const float* channels[2] = { in.left.data() + start, in.right.data() + start };
        filter.push (channels, std::min (chunk, n - start), sink);
    }
    filter.finish (sink);
    return out;
}

} // namespace vl::test
