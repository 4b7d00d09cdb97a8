#pragma once

#include "analysis/MatchAnalysis.h"
#include "analysis/SpectralMatch.h"
#include "dsp/Filters.h"
#include "dsp/MatchCurve.h"
#include "support/StereoSignal.h"

#include <vector>

// Signals and runs shared by the tests of the reference match.
namespace vl::test
{

// Music-like stereo noise: pink mid, and a side of independent pink noise
// `sideDb` under it. Exact spectra (see pinkNoise), about -20 dBFS.
StereoSignal pinkStereo (double sampleRate, double seconds, unsigned seed, double sideDb = -10.0);

// An equaliser as biquads in series, on mid and side or on both.
struct Equaliser
{
    std::vector<dsp::Biquad> mid, side;

    // Its gain in dB at hz on mid (side false) or side.
    double gainDb (bool side, double hz, double sampleRate) const;
};

// The same sections on mid and side.
Equaliser onBoth (std::vector<dsp::Biquad> sections);

StereoSignal equalised (const StereoSignal& signal, const Equaliser& eq);

// The analysis of a whole signal fed in chunks of `chunk` samples.
MatchAnalysis analyse (const StereoSignal& signal, double sampleRate, int chunk = 4096);

// The signal through the match filter of `curve`, latency removed, fed in chunks.
StereoSignal matched (const StereoSignal& signal, double sampleRate, const dsp::MatchCurve& curve, int chunk = 4096);

// The full match of `input` to `reference`: analyses, design, filter.
struct MatchRun
{
    MatchAnalysis input, reference;
    MatchDesign design;
    StereoSignal output;
    double distanceBefore = 0.0, distanceAfter = 0.0;

    double cut() const { return 1.0 - distanceAfter / distanceBefore; }
};

MatchRun runMatch (const StereoSignal& input, double inputRate, const StereoSignal& reference, double referenceRate,
                   double percent = 100.0);

} // namespace vl::test
