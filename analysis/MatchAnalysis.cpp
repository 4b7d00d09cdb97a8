/*
 * Measures a file in one streaming pass, with two accumulators sharing a single set of mid/side
 * frames. Each chunk's samples reach the passage measurement first, then the frames they complete
 * go to both the passage and the band accumulator. The finishing step gathers both results, and
 * the passage counts then decide whether the file can be matched.
 */
#include "analysis/MatchAnalysis.h"

#include <algorithm>
#include <cmath>

namespace vl
{

MatchAnalyser::MatchAnalyser (double rate, int channels)
    : sampleRate (rate),
      numChannels (std::clamp (channels, 1, 2)),
      left ((size_t) kChunk),
      right ((size_t) kChunk),
      frames (rate, numChannels),
      passages (rate, numChannels, frames.size()),
      bands (frames.bins(), frames.binHz())
{
}

void MatchAnalyser::process (const float* const* channels, int numSamples)
{
    // A single NaN or infinity would spread through the transform into every bin of its frame.
    const auto clean = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = clean (channels[0][start + i]);
            right[(size_t) i] = clean (channels[numChannels - 1][start + i]);
        }
        const float* chunk[2] = { left.data(), right.data() };
        passages.addSamples (chunk, n);
        frames.process (chunk, n, [this] (const double* mid, const double* side, int64_t centre) {
            passages.addFrame (mid, side, centre);
            bands.addFrame (mid, side);
        });
    }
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
    // Tested before silence, since a file without passages has none in use either. Rounding down
    // shows 2.96 s as 2.9, not as 3.0.
    if (a.passages.passages == 0)
        return "is too short to match: " + juce::String (std::floor (a.seconds * 10.0) / 10.0, 1) + " s, at least "
               + juce::String (PassageSpectrum::kPassageSeconds, 0) + " s needed";
    if (a.passages.passagesUsed == 0)
        return "is silent: no " + juce::String (PassageSpectrum::kPassageSeconds, 0) + " s passage reaches -70 LUFS";
    return {};
}

} // namespace vl
