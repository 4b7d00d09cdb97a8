#include "builder/BuildChain.h"

#include "builder/ChainSolver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vl
{

namespace
{
// Every number of the record finite and of a plausible size (levels, rates in
// Hz and BPM, seconds: all well within +-1000): a record restored from a damaged
// session may hold anything, and one NaN would reach the chain.
bool usable (const TrackAnalysis& a)
{
    const auto fine = [] (float x) { return std::isfinite (x) && std::abs (x) < 1000.0f; };
    const auto allFine = [&] (const auto& values)
    { return std::all_of (std::begin (values), std::end (values), [&] (float x) { return fine (x); }); };
    const float scalars[] = { a.seconds, a.hostBpm, a.lufsIntegrated, a.loudnessRange, a.truePeakDb, a.samplePeakDb,
        a.plr, a.maxMomentary, a.lowCrest, a.highCrest };
    return std::isfinite (a.sampleRate) && a.sampleRate > 0.0 && a.sampleRate < 1.0e6 && allFine (scalars)
        && allFine (a.bandLevel) && allFine (a.bandSideToMid) && allFine (a.bandCorrelation) && allFine (a.bandP50)
        && allFine (a.bandP90) && allFine (a.bandP98) && allFine (a.bandRingP90) && allFine (a.bassPeakHz)
        && allFine (a.bassPeakProminence) && allFine (a.envelopeFull) && allFine (a.envelopeAbove100);
}
} // namespace

BuildResult buildChain (const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings)
{
    return *buildChain (analysis, capture, settings, {});
}

std::optional<BuildResult> buildChain (
    const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings, const StopCheck& stop)
{
    // The renders' filters and followers decay into denormals in quiet passages.
    juce::ScopedNoDenormals noDenormals;

    if (analysis.valid == 0 || !usable (analysis))
        return startingChain (settings);
    return solver::ChainSolver (analysis, capture, settings, stop).run ();
}

} // namespace vl
