/*
 * Gives fixed results whatever the arguments: a built chain with just the EQ switched on, and a
 * bare starting chain.
 */
#include "builder/BuildChain.h"

namespace vl
{

BuildResult buildChain (const TrackAnalysis&, const ListenRequest*, const ChainSettings&)
{
    BuildResult r;
    r.values.eq_on = true;
    r.headline = "Built";
    r.notes.push_back ({ 0, "EQ" });
    return r;
}

BuildResult startingChain (const ChainSettings&)
{
    BuildResult r;
    r.headline = "Starting chain";
    return r;
}

} // namespace vl
