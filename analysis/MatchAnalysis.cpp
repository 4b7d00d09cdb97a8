#include "analysis/MatchAnalysis.h"

#include <cmath>

namespace vl
{

MatchAnalyser::MatchAnalyser (double rate, int numChannels)
    : sampleRate (rate),
      frames (rate, numChannels),
      passages (rate, numChannels, frames.size()),
      bands (frames.bins(), frames.binHz())
{
}

void MatchAnalyser::process (const float* const* channels, int numSamples)
{
    passages.addSamples (channels, numSamples);
    frames.process (channels, numSamples, [this] (const double* mid, const double* side, int64_t centre) {
        passages.addFrame (mid, side, centre);
        bands.addFrame (mid, side);
    });
    samples += numSamples;
}

MatchAnalysis MatchAnalyser::finish()
{
    MatchAnalysis a;
    a.passages = passages.finish();
    a.balance = bands.balance();
    a.seconds = (double) samples / sampleRate;
    a.sampleRate = sampleRate;
    return a;
}

juce::String matchProblem (const MatchAnalysis& a)
{
    if (a.passages.passages == 0)
        return "is too short to match: " + juce::String (std::floor (a.seconds * 10.0) / 10.0, 1) + " s, at least "
               + juce::String (PassageSpectrum::kPassageSeconds, 0) + " s needed";
    if (a.passages.passagesUsed == 0)
        return "is silent: no " + juce::String (PassageSpectrum::kPassageSeconds, 0) + " s passage reaches -70 LUFS";
    return {};
}

} // namespace vl
