/*
 * Makes stereo test signals, colours them through mid and side filter chains, and runs a whole
 * match on them. A match analyses input and reference, designs a curve from their passage spectra,
 * filters the input with it and compares tonal distances before and after. Analysers and filters
 * are created afresh in each call, so nothing carries over between runs.
 */
#include "analysis/MatchSupport.h"

#include "dsp/MatchFilter.h"
#include "support/AlignedRun.h"
#include "support/Signals.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace vl::test
{

StereoSignal pinkStereo (double sampleRate, double seconds, unsigned seed, double sideDb)
{
    const int n = (int) (seconds * sampleRate);
    const auto mid = pinkNoise (n, sampleRate, 1.4e-6, seed);
    // The offset seed gives the side its own noise; with the mid's seed the two would be scaled
    // copies.
    const auto side = pinkNoise (n, sampleRate, 1.4e-6, seed + 1000);
    const float sideGain = (float) fromDb (sideDb);
    StereoSignal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        s.left[i] = mid[i] + sideGain * side[i];
        s.right[i] = mid[i] - sideGain * side[i];
    }
    return s;
}

double Equaliser::gainDb (bool ofSide, double hz, double sampleRate) const
{
    // Sections in series multiply their power gains, so an empty chain stays at 1, which is 0 dB.
    double power = 1.0;
    for (const auto& b : ofSide ? side : mid)
        power *= dsp::biquadPower (b, juce::MathConstants<double>::twoPi * hz / sampleRate);
    return 10.0 * std::log10 (power);
}

Equaliser onBoth (std::vector<dsp::Biquad> sections)
{
    return { sections, sections };
}

StereoSignal equalised (const StereoSignal& signal, const Equaliser& eq)
{
    std::vector<dsp::BiquadState> midStates (eq.mid.size()), sideStates (eq.side.size());
    StereoSignal out = signal;
    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        // Halving here lets the plain sum and difference below restore the channels: 0.8 and 0.2
        // give m 0.5 and s 0.3, then 0.8 and 0.2 again.
        double m = 0.5 * ((double) signal.left[i] + signal.right[i]);
        double s = 0.5 * ((double) signal.left[i] - signal.right[i]);
        for (size_t k = 0; k < eq.mid.size(); ++k)
            m = midStates[k].process (eq.mid[k], m);
        for (size_t k = 0; k < eq.side.size(); ++k)
            s = sideStates[k].process (eq.side[k], s);
        out.left[i] = (float) (m + s);
        out.right[i] = (float) (m - s);
    }
    return out;
}

MatchAnalysis analyse (const StereoSignal& signal, double sampleRate, int chunk)
{
    MatchAnalyser analyser (sampleRate, 2);
    const int n = (int) signal.left.size();
    // chunk must be positive. The last block may be shorter: 1000 samples in chunks of 512 go in
    // as 512 and 488.
    for (int start = 0; start < n; start += chunk)
    {
        const float* channels[2] = { signal.left.data() + start, signal.right.data() + start };
        analyser.process (channels, std::min (chunk, n - start));
    }
    return analyser.finish();
}

StereoSignal matched (const StereoSignal& signal, double sampleRate, const dsp::MatchCurve& curve, int chunk)
{
    dsp::MatchFilter filter (curve, sampleRate, 2);
    return runAligned (filter, signal, chunk);
}

MatchRun runMatch (const StereoSignal& input, double inputRate, const StereoSignal& reference, double referenceRate,
                   double percent)
{
    MatchRun r;
    r.input = analyse (input, inputRate);
    r.reference = analyse (reference, referenceRate);
    r.design = designMatch (r.input.passages, r.reference.passages, percent);
    r.output = matched (input, inputRate, r.design.curve);
    r.distanceBefore = tonalDistanceDb (r.input.balance, r.reference.balance);
    // The output is still at the input's rate, whatever the reference's.
    r.distanceAfter = tonalDistanceDb (analyse (r.output, inputRate).balance, r.reference.balance);
    return r;
}

} // namespace vl::test
