/*
 * Scores a balance by its distance from the target, and a chain by the balance it puts out.
 * throughChain builds and renders the chain, analyses the result afresh and passes it to
 * excessBeyondZones, which totals the bands of excessPerBand. The same settings go into the build
 * and the score.
 */
#include "builder/ToneExcess.h"

#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/ChainRun.h"
#include "builder/ChainSolver.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vl::test
{

std::array<double, kNumBands> excessPerBand (const TrackAnalysis& a, const ChainSettings& cs)
{
    std::array<double, kNumBands> d {};
    double mean = 0.0;
    int count = 0;
    for (int b = 0; b < kNumBands; ++b)
    {
        d[(size_t)b] = a.bandLevel[b] - tonalTarget (cs, b);
        if (kBandCentres[(size_t)b] >= 100.0f && kBandCentres[(size_t)b] <= 6300.0f)
        {
            mean += d[(size_t)b];
            ++count;
        }
    }
    mean /= count;
    std::array<double, kNumBands> e {};
    for (int b = 0; b < kNumBands; ++b)
    {
        const double f = kBandCentres[(size_t)b];
        // The weights add up to 1, so a level offset shared by all bands cancels against the mean;
        // an end band stands in for its missing neighbour.
        const double s = 0.25 * d[(size_t)std::max (0, b - 1)] + 0.5 * d[(size_t)b]
            + 0.25 * d[(size_t)std::min (kNumBands - 1, b + 1)] - mean;
        // With a tolerance of 2 dB, -3 gives -1 and 1.5 gives 0.
        if (f >= 30.0 && f <= 16000.0)
            e[(size_t)b] = std::copysign (std::max (0.0, std::abs (s) - solver::tolerance (f)), s);
    }
    return e;
}

double excessBeyondZones (const TrackAnalysis& a, const ChainSettings& cs)
{
    double sum = 0.0;
    // Magnitudes, so a band above its zone cannot offset one below.
    for (double e : excessPerBand (a, cs))
        sum += std::abs (e);
    return sum;
}

Heard throughChain (const ListenRequest& audio, const TrackAnalysis& analysis, const ChainSettings& cs)
{
    Heard h { buildChain (analysis, &audio, cs), 0.0, {} };
    const auto run = runChain (h.built.values, audio);
    ListenRequest out;
    out.left = run.left;
    out.right = run.right;
    out.sampleRate = audio.sampleRate;
    out.hostBpm = audio.hostBpm;
    h.out = analyseTrack (out, false);
    h.excess = excessBeyondZones (h.out, cs);
    return h;
}

} // namespace vl::test
