#pragma once

#include <vector>

namespace vl
{

// One finished capture on its way to the listen worker: both channels of equal
// length, the rate they were recorded at and the host tempo at the time.
struct ListenRequest
{
    std::vector<float> left, right;
    double sampleRate = 48000.0;
    float hostBpm = 120.0f;
};

} // namespace vl
