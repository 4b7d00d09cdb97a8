#include "dsp/TruePeakDetector.h"

#include "core/TruePeakMeter.h"
#include "support/EbuSignals.h"
#include "support/ReferenceTruePeak.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vl::dsp::TruePeakDetector;
using namespace vl::test;

// Every interval's peak of a mono signal (both channels alike), in blocks.
std::vector<float> detect (std::vector<float> x, float floor = 0.0f, int block = 512)
{
    TruePeakDetector detector;
    detector.prepare (block);
    x.resize (x.size() + TruePeakDetector::kDelay + 16, 0.0f); // the last intervals' ringing too
    std::vector<float> peaks (x.size());
    for (size_t i = 0; i < x.size(); i += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, x.size() - i);
        detector.process (x.data() + i, x.data() + i, n, floor, peaks.data() + i);
    }
    peaks.erase (peaks.begin(), peaks.begin() + TruePeakDetector::kDelay); // peaks[m]: between samples m and m + 1
    return peaks;
}

double largest (const std::vector<float>& v)
{
    return *std::max_element (v.begin(), v.end());
}

double meterPeak (const std::vector<float>& x)
{
    vl::TruePeakMeter meter;
    meter.process (x.data(), x.data(), (int) x.size());
    const std::vector<float> silence (32, 0.0f);
    meter.process (silence.data(), silence.data(), (int) silence.size());
    return meter.peak.load();
}

// Three points a quarter sample apart around the top of a sinusoid: the fit
// gives its amplitude and where the top lies, whichever point is the largest.
TEST (TruePeakDetectorFit, FindsTheTopOfASinusoidBetweenItsPoints)
{
    constexpr double kPi = 3.14159265358979323846;
    for (double cyclesPerSample : { 0.01, 0.1, 0.25, 0.4, 0.45 })
        for (double top : { 0.3, 0.37, 0.5, 0.62, 0.74 }) // where the top lies, in samples from the first point
        {
            const double w = 2.0 * kPi * cyclesPerSample;
            auto at = [&] (double t) { return (float) std::abs (0.8 * std::cos (w * (t - top))); };
            const float points[4] = { at (0.0), at (0.25), at (0.5), at (0.75) };
            float offset = 0.0f;
            const float peak = TruePeakDetector::intervalPeak (at (-0.25), points, at (1.0), offset);
            EXPECT_NEAR (peak, 0.8, 0.8 * 2e-5) << cyclesPerSample << " cycles/sample, top at " << top;
            EXPECT_NEAR (offset, top, 0.02) << cyclesPerSample << " cycles/sample, top at " << top;
        }
}

// Sines from low to 0.45 of the rate at many phases (1 s at 8 kHz, faded in
// and out over 10 ms): the detector reads their amplitude, which lies between
// the plain 16x reference's points (up to 0.01 dB under it at a quarter of the
// rate) and the meter's, and never less than either; near the top of the band
// it may read a little over (the safe side).
TEST (TruePeakDetector, ReadsSinesAtTheirAmplitudeAndNeverUnderTheMeterOrTheReference)
{
    for (double cyclesPerSample : { 0.003, 0.02, 0.1, 1.0 / 6.0, 0.25, 0.3, 0.41, 0.45 })
        for (double phase = 0.0; phase < 360.0; phase += 83.0)
        {
            const auto x = fadedSine (cyclesPerSample, 0.7, phase, 8000.0);
            const double detected = largest (detect (x));
            EXPECT_GE (toDb (detected), toDb (0.7) - 0.002) << cyclesPerSample << " cycles/sample, phase " << phase;
            EXPECT_LE (toDb (detected), toDb (0.7) + (cyclesPerSample < 0.4 ? 0.002 : 0.015)) << cyclesPerSample << " cycles/sample, phase " << phase;
            EXPECT_GE (detected, referenceTruePeak (x) * (1.0 - 1e-6)) << cyclesPerSample << " cycles/sample, phase " << phase;
            EXPECT_GE (detected, meterPeak (x) * (1.0 - 1e-6)) << cyclesPerSample << " cycles/sample, phase " << phase;
        }
}

// Noise full of inter-sample peaks: every interval reads at least what the
// meter's points in it read, and the largest at least the 16x reference's.
TEST (TruePeakDetector, ReadsNoiseAtLeastAsHighAsTheMeterAndTheReference)
{
    for (unsigned seed : { 1u, 2u, 3u })
    {
        auto x = whiteNoise (6000, 1.5, seed);
        for (auto& v : x)
            v = std::clamp (v, -1.0f, 1.0f);
        const auto peaks = detect (x);
        EXPECT_GE (largest (peaks), referenceTruePeak (x) * (1.0 - 2e-5)) << "seed " << seed;
        EXPECT_GE (largest (peaks), meterPeak (x) * (1.0 - 1e-6)) << "seed " << seed;
    }
}

// Stretches that cannot reach the floor may be skipped; every interval that
// can reads as without a floor, in any block size.
TEST (TruePeakDetector, FloorAndBlocksChangeNothingThatMatters)
{
    auto x = pinkNoise (20000, 48000.0, 1e-7, 6);
    for (size_t i = 6000; i < 7000; ++i)
        x[i] *= 8.0f; // a loud stretch among quiet ones
    const auto full = detect (x);
    const float floor = (float) (0.5 * largest (full));
    for (int block : { 1, 7, 512, 4096 })
    {
        const auto skipped = detect (x, floor, block);
        ASSERT_EQ (skipped.size(), full.size());
        for (size_t m = 0; m < full.size(); ++m)
            if (full[m] >= floor)
                ASSERT_EQ (skipped[m], full[m]) << "block " << block << ", interval " << m;
            else
                ASSERT_LE (skipped[m], full[m]) << "block " << block << ", interval " << m;
    }
}

} // namespace
