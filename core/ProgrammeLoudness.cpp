/*
 * Collects K-weighted energy in 10 ms steps and derives the loudness figures from sliding windows
 * over them. process hands each finished step to closeStep, which stores it in the ring, raises
 * the two maxima and appends window powers to the gating lists. integrated and loudnessRange only
 * read those lists, so they can be asked for at any point between calls to process.
 */
#include "core/ProgrammeLoudness.h"

#include "core/LoudnessGating.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
// Count and power sum of the powers whose loudness lies above the gate.
gating::Sum sumAbove (const std::vector<double>& powers, double gateLufs) noexcept
{
    // Sums powers, not decibels, so that a mean taken from the result is an energy mean.
    gating::Sum s;
    for (double p : powers)
        if (LoudnessMeter::loudnessOfPower (p) > gateLufs)
        {
            s.count += 1.0;
            s.power += p;
        }
    return s;
}
} // namespace

ProgrammeLoudness::ProgrammeLoudness (double sampleRate, int channels)
    : stepLength (std::max (1, (int) std::lround (0.01 * sampleRate)))
{
    stepEnergy.prepare (sampleRate, stepLength, channels);
}

void ProgrammeLoudness::process (const float* const* channels, int numSamples)
{
    stepEnergy.process (channels, numSamples, [this] (double stepSum) { closeStep (stepSum); });
}

double ProgrammeLoudness::meanOfLastSteps (int steps) const noexcept
{
    // Needs steps to be at most closedSteps and the ring's size. Summing afresh each time lets no
    // rounding error build up.
    double sum = 0.0;
    for (int b = 1; b <= steps; ++b)
        sum += ring[(size_t) ((closedSteps - b) % kShortTermSteps)];
    return sum / ((double) steps * stepLength);
}

void ProgrammeLoudness::closeStep (double stepSum)
{
    ring[(size_t) (closedSteps % kShortTermSteps)] = stepSum;
    ++closedSteps;
    // Taken after the increment, so the first 400 ms block closes at step 40, the next at 50, each
    // sharing 300 ms with the one before.
    const bool onGrid = closedSteps % kGridSteps == 0;

    if (closedSteps >= kMomentarySteps)
    {
        const double momentary = meanOfLastSteps (kMomentarySteps);
        maxMomentaryPower = std::max (maxMomentaryPower, momentary);
        if (onGrid)
            blockPowers.push_back (momentary);
    }
    if (closedSteps >= kShortTermSteps)
    {
        const double shortTerm = meanOfLastSteps (kShortTermSteps);
        maxShortTermPower = std::max (maxShortTermPower, shortTerm);
        if (onGrid)
            shortTermPowers.push_back (shortTerm);
    }
}

float ProgrammeLoudness::integrated() const noexcept
{
    return gating::integratedLoudness ([this] (double gate) { return sumAbove (blockPowers, gate); });
}

// EBU Tech 3342: the spread between the 10th and 95th percentiles of the gated
// short-term values, each taken at rank round((n - 1) q) of the sorted list.
float ProgrammeLoudness::loudnessRange() const
{
    double gate = 0.0, passing = 0.0;
    if (! gating::rangeGate ([this] (double g) { return sumAbove (shortTermPowers, g); }, gate, passing))
        return 0.0f;

    std::vector<float> gated;
    gated.reserve ((size_t) passing);
    for (double p : shortTermPowers)
        if (const float lufs = LoudnessMeter::loudnessOfPower (p); lufs > gate)
            gated.push_back (lufs);
    std::sort (gated.begin(), gated.end());

    // Needs a non-empty list, as size() - 1 would wrap. With 50 values the ranks are 46.55 and
    // 4.9, so the result is gated[47] - gated[5].
    auto percentile = [&gated] (double q) { return gated[(size_t) std::lround ((double) (gated.size() - 1) * q)]; };
    return percentile (0.95) - percentile (0.10);
}

} // namespace vl
