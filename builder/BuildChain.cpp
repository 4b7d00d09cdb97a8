#include "builder/BuildChain.h"

#include "builder/ChainSolver.h"

namespace vl
{

BuildResult buildChain (const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings)
{
    if (analysis.valid == 0)
        return startingChain (settings);
    return solver::ChainSolver (analysis, capture, settings).run ();
}

} // namespace vl
