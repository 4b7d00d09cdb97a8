#pragma once

#include "core/LoudnessMeter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vl
{

// BS.1770-4 / EBU R128 loudness of a whole programme, offline: the live meter's
// K-weighting and gates, but values kept exactly instead of in 0.1 LU bins, and
// momentary and short-term maxima taken at every 10 ms step (EBU Tech 3341
// cases 13 and 14 place tones on a 20 ms grid). Integrated loudness gates the
// 400 ms blocks of the 100 ms grid from the start; the loudness range takes the
// short-term values of that grid. A mono programme is one channel of weight 1.
// Only whole windows count: readings stay -100 until one is complete.
class ProgrammeLoudness
{
public:
    static constexpr int kMomentarySteps = 40;  // 400 ms of 10 ms steps
    static constexpr int kShortTermSteps = 300; // 3 s
    static constexpr int kGridSteps = 10;       // the 100 ms grid

    ProgrammeLoudness (double sampleRate, int numChannels);

    // Feeds numSamples of one or two channels; any chunking gives the same result.
    // Allocates as the lists of gating blocks grow (one value per 100 ms).
    void process (const float* const* channels, int numSamples);

    float integrated() const noexcept;
    float loudnessRange() const;
    float maxMomentary() const noexcept { return LoudnessMeter::loudnessOfPower (maxMomentaryPower); }
    float maxShortTerm() const noexcept { return LoudnessMeter::loudnessOfPower (maxShortTermPower); }

private:
    void closeStep (double stepSum);
    double meanOfLastSteps (int steps) const noexcept;

    int stepLength = 480;
    KWeightedSteps stepEnergy;

    // The energies of the last 300 steps.
    std::array<double, kShortTermSteps> ring {};
    int64_t closedSteps = 0;

    std::vector<double> blockPowers;     // 400 ms windows on the 100 ms grid
    std::vector<double> shortTermPowers; // 3 s windows on the 100 ms grid
    double maxMomentaryPower = 0.0, maxShortTermPower = 0.0;
};

} // namespace vl
