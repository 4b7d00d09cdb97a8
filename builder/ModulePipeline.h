#pragma once

#include "builder/BuildChain.h"
#include "dsp/Module.h"

#include <vector>

namespace vl::solver
{

// Prepared modules run in place over one stereo buffer as a render runs them:
// each fed its predecessor's output with the predecessor's latency removed and
// padded with zeros for its own, in 512-sample pieces. The buffers hold the n
// input samples followed by zeros for the sum of the latencies; the output
// starts at that sum. With `split` inside the list, the modules from `split` on
// run on a second thread a few pieces behind the first, each piece exactly as
// it would run alone: the result is the same bit for bit. Only the calling
// thread asks `stop`; false when it ended the run. Worker thread; starts a thread.
bool runModules (
    const std::vector<dsp::Module*>& modules, size_t split, float* left, float* right, int n, const StopCheck& stop);

// Where to split a run of these modules (default positions 0-8) so that both
// threads have about as much to do; the size of the list runs them all on one.
size_t balancedSplit (const std::vector<int>& positions);

} // namespace vl::solver
