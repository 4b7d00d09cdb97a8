#include "builder/BuildChain.h"

#include "builder/ChainSolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vl
{

BuildResult buildChain (const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings)
{
    return *buildChain (analysis, capture, settings, {});
}

std::optional<BuildResult> buildChain (
    const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings, const StopCheck& stop)
{
    // The renders' filters and followers decay into denormals in quiet passages.
    juce::ScopedNoDenormals noDenormals;

    if (analysis.valid == 0)
        return startingChain (settings);
    return solver::ChainSolver (analysis, capture, settings, stop).run ();
}

} // namespace vl
