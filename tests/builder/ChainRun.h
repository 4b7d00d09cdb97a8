#pragma once

#include "core/ListenRequest.h"
#include "core/ParamSet.h"

#include <array>
#include <vector>

namespace vl::test
{

// The capture through all nine module classes in default order, as the
// processor runs them (switched-off modules skipped, each latency removed), then
// the output gain; measured with the meters of the live path.
struct ChainRun
{
    std::vector<float> left, right;
    float busAverageDb = 0.0f;
    std::array<float, 3> bandAverageDb { 0, 0, 0 };
    float truePeakDb = -100.0f, loudness = -100.0f; // after the first 0.5 s
    float coldTruePeakDb = -100.0f; // the first 0.5 s
};

ChainRun runChain (const ParamSet& v, const ListenRequest& in);


} // namespace vl::test
