#pragma once

#include "analysis/MidSideFrames.h"
#include "analysis/PassageSpectrum.h"
#include "analysis/ThirdOctaveBalance.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vl
{

// What matching a file's tone to another's needs of each file: the long-term
// spectra of its loudest passages, which the match is designed from, and its
// third-octave balance over the whole file, by which the match is judged.
struct MatchAnalysis
{
    LongTermSpectrum passages;
    ThirdOctaveBalance balance;
    double seconds = 0.0;
    double sampleRate = 0.0;
};

// Both in one pass over a file streamed in chunks of any length, in flat
// memory, at any sample rate; non-finite samples count as silence. Offline:
// allocates.
class MatchAnalyser
{
public:
    MatchAnalyser (double sampleRate, int numChannels);

    void process (const float* const* channels, int numSamples);
    MatchAnalysis finish();

private:
    static constexpr int kChunk = 4096;

    double sampleRate;
    int numChannels;
    std::vector<float> left, right; // the chunk being read, cleaned
    MidSideFrames frames;
    PassageSpectrum passages;
    WelchBands bands;
    int64_t samples = 0;
};

// Why a file cannot take part in a match, as words to follow its name ("is too
// short to match: 2.5 s, at least 3 s needed"); empty when it can.
juce::String matchProblem (const MatchAnalysis& analysis);

} // namespace vl
