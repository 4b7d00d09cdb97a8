#include "dsp/FinishingLimiter.h"

#include "core/TruePeakMeter.h"
#include "support/AllocationCounter.h"
#include "support/EbuSignals.h"
#include "support/ReferenceTruePeak.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

using vl::dsp::FinishingLimiter;
using namespace vl::test;

constexpr double kPi = 3.14159265358979323846;
constexpr double kLimiterRates[] = { 44100.0, 48000.0, 96000.0 };

// The whole signal through a fresh limiter in `block`-sample calls, the latency
// dropped and the look-ahead flushed with silence: the output lines up with the input.
StereoSignal finish (const StereoSignal& in, double fs, double gainDb, double ceilingDb, int block = 512,
                     FinishingLimiter* used = nullptr)
{
    FinishingLimiter local;
    FinishingLimiter& limiter = used != nullptr ? *used : local;
    limiter.settings = { gainDb, ceilingDb };
    limiter.prepare (fs, 512);
    const int latency = limiter.getLatency();
    StereoSignal work = in;
    work.left.resize (in.left.size() + (size_t) latency, 0.0f);
    work.right.resize (in.right.size() + (size_t) latency, 0.0f);
    processInPlace (limiter, work, block);
    work.left.erase (work.left.begin(), work.left.begin() + latency);
    work.right.erase (work.right.begin(), work.right.begin() + latency);
    return work;
}

double projectTruePeak (const StereoSignal& s)
{
    vl::TruePeakMeter meter;
    meter.process (s.left.data(), s.right.data(), (int) s.left.size());
    const std::vector<float> silence (64, 0.0f); // the last samples' inter-sample peaks
    meter.process (silence.data(), silence.data(), (int) silence.size());
    return meter.peak.load();
}

double referencePeak (const StereoSignal& s)
{
    return std::max (referenceTruePeak (s.left), referenceTruePeak (s.right));
}

std::vector<float> square (double freqHz, double fs, int n, double amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (std::fmod (i * freqHz / fs, 1.0) < 0.5 ? amplitude : -amplitude);
    return x;
}

std::vector<float> clippedNoise (int n, unsigned seed)
{
    auto x = whiteNoise (n, 2.0, seed);
    for (auto& v : x)
        v = std::clamp (v, -1.0f, 1.0f);
    return x;
}

// A kick: a falling sine under a fast decay, from its first sample.
std::vector<float> kick (double fs, int n, double amplitude)
{
    std::vector<float> x ((size_t) n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        phase += 2.0 * kPi * (45.0 + 120.0 * std::exp (-t / 0.03)) / fs;
        x[(size_t) i] = (float) (amplitude * std::exp (-t / 0.15) * std::sin (phase + 0.5 * kPi));
    }
    return x;
}

struct Hostile
{
    std::string name;
    std::function<StereoSignal (double fs)> make;
    double gainDb;
};

std::vector<Hostile> hostileMaterial()
{
    std::vector<Hostile> cases = {
        { "full-scale square", [] (double fs) { return dualMono (square (1000.0, fs, (int) (0.5 * fs), 1.0)); }, 0.0 },
        { "full-scale square pushed", [] (double fs) { return dualMono (square (997.0, fs, (int) (0.5 * fs), 1.0)); }, 6.0 },
        { "clipped noise", [] (double fs) { return StereoSignal { clippedNoise ((int) (0.5 * fs), 1), clippedNoise ((int) (0.5 * fs), 2) }; }, 0.0 },
        { "clipped noise pushed", [] (double fs) { return dualMono (clippedNoise ((int) (0.5 * fs), 3)); }, 9.0 },
        { "quarter-rate sine at 45 degrees", [] (double fs) { return dualMono (sine (fs / 4.0, fs, (int) (0.25 * fs), 1.0, 0.25 * kPi)); }, 0.0 },
        { "kick from the first sample", [] (double fs) { return dualMono (kick (fs, (int) (0.5 * fs), 1.0)); }, 12.0 },
        { "one channel only", [] (double fs) { return StereoSignal { kick (fs, (int) (0.3 * fs), 1.0), std::vector<float> ((size_t) (0.3 * fs), 0.0f) }; }, 6.0 },
        { "pink noise", [] (double fs) { return StereoSignal { pinkNoise ((int) (0.5 * fs), fs, 1e-6, 4), pinkNoise ((int) (0.5 * fs), fs, 1e-6, 5) }; }, 24.0 },
    };
    const struct
    {
        const char* name;
        double cycles, amplitude, phase;
    } ebu[] = { { "3341-15", 0.25, 0.5, 0.0 }, { "3341-16", 0.25, 0.5, 45.0 }, { "3341-17", 1.0 / 6.0, 0.5, 60.0 },
                { "3341-18", 0.125, 0.5, 67.5 }, { "3341-19", 0.25, 1.41, 45.0 } };
    for (const auto& e : ebu)
        cases.push_back ({ e.name, [e] (double fs) { return dualMono (fadedSine (e.cycles, e.amplitude, e.phase, fs)); }, 6.0 });
    for (int k = 0; k < 4; ++k)
        cases.push_back ({ "3341-" + std::to_string (20 + k), [k] (double) { return dualMono (burstAtOffset (0.25 * k)); }, 6.0 });
    return cases;
}

// The output's inter-sample peaks stay under the ceiling by the project's
// meter and by the plain 16x reference, whatever is thrown at it.
TEST (FinishingLimiter, HostileMaterialStaysUnderTheCeilingAtEveryRate)
{
    constexpr double kCeilingDb = -1.0;
    const double ceiling = fromDb (kCeilingDb);
    for (double fs : kLimiterRates)
        for (const auto& c : hostileMaterial())
        {
            const auto out = finish (c.make (fs), fs, c.gainDb, kCeilingDb);
            const double project = projectTruePeak (out), reference = referencePeak (out);
            EXPECT_LE (project, ceiling) << c.name << " at " << fs << ": " << toDb (project) << " dBTP";
            EXPECT_LE (reference, ceiling) << c.name << " at " << fs << ": " << toDb (reference) << " dBTP (reference)";
            // And it is limiting, not muting: the loudest point comes within 0.3 dB of the ceiling.
            EXPECT_GT (reference, fromDb (kCeilingDb - 0.3)) << c.name << " at " << fs;
        }
}

} // namespace

namespace
{

std::vector<float> impulse (int n, int at, float value)
{
    std::vector<float> x ((size_t) n, 0.0f);
    x[(size_t) at] = value;
    return x;
}

// Gain as the output shows it on a channel that carries a steady pilot level.
std::vector<double> gainCurve (const std::vector<float>& out, float pilot, double gainDb)
{
    std::vector<double> g (out.size());
    for (size_t i = 0; i < out.size(); ++i)
        g[i] = out[i] / (pilot * fromDb (gainDb));
    return g;
}

// First sample from `from` on after which the gain stays within 0.1 dB of unity.
int settledAfter (const std::vector<double>& g, int from)
{
    int last = from;
    for (int i = from; i < (int) g.size(); ++i)
        if (g[(size_t) i] < fromDb (-0.1))
            last = i;
    return last - from;
}

} // namespace

// An impulse under the ceiling comes out exactly `latency` samples later, at
// exactly its value times the gain, and nothing else comes out: at every rate,
// from the first sample after prepare on, in any block size.
TEST (FinishingLimiter, AnImpulseUnderTheCeilingComesOutUntouchedLatencySamplesLater)
{
    const double gainDb = 3.0;
    const auto expected = (float) (0.5 * std::pow (10.0, gainDb / 20.0));
    for (double fs : kLimiterRates)
        for (int at : { 0, 1, 700 })
            for (int block : { 1, 512, 777 })
            {
                FinishingLimiter limiter;
                limiter.settings = { gainDb, -1.0 };
                limiter.prepare (fs, 512);
                const int latency = limiter.getLatency();
                auto signal = dualMono (impulse (at + latency + 200, at, 0.5f));
                processInPlace (limiter, signal, block);
                for (size_t i = 0; i < signal.left.size(); ++i)
                {
                    const float want = (int) i == at + latency ? expected : 0.0f;
                    ASSERT_EQ (signal.left[i], want) << fs << " Hz, impulse at " << at << ", block " << block << ", sample " << i;
                    ASSERT_EQ (signal.right[i], want) << fs << " Hz, impulse at " << at << ", block " << block << ", sample " << i;
                }
                EXPECT_LT (latency, (int) std::lround (0.003 * fs)) << fs;
            }
}

// Below the ceiling the output is the input times the gain, bit for bit, in
// any block size, and no reduction is counted.
TEST (FinishingLimiter, UnderTheCeilingItIsExactlyTheGain)
{
    const double fs = 48000.0, gainDb = 2.0;
    StereoSignal in { pinkNoise (48000, fs, 1e-7, 8), pinkNoise (48000, fs, 1e-7, 9) };
    const double scale = fromDb (-4.0) / referencePeak (in); // -2 dBTP after the gain
    for (auto* channel : { &in.left, &in.right })
        for (auto& v : *channel)
            v = (float) (v * scale);
    const double g = std::pow (10.0, gainDb / 20.0);
    for (int block : { 1, 7, 512, 513 })
    {
        FinishingLimiter limiter;
        const auto out = finish (in, fs, gainDb, -1.0, block, &limiter);
        for (size_t i = 0; i < in.left.size(); ++i)
        {
            ASSERT_EQ (out.left[i], (float) (in.left[i] * g)) << "block " << block << ", sample " << i;
            ASSERT_EQ (out.right[i], (float) (in.right[i] * g)) << "block " << block << ", sample " << i;
        }
        EXPECT_EQ (limiter.maxReductionDb(), 0.0);
        EXPECT_EQ (limiter.averageReductionDb(), 0.0);
    }
}

// Limiting hard, the output does not depend on how the calls cut the signal.
TEST (FinishingLimiter, BlockSizesGiveTheSameOutput)
{
    const double fs = 44100.0;
    const StereoSignal in { clippedNoise (30000, 4), kick (fs, 30000, 1.0) };
    const auto reference = finish (in, fs, 9.0, -1.0, 512);
    for (int block : { 1, 7, 513, 4096 })
    {
        const auto out = finish (in, fs, 9.0, -1.0, block);
        ASSERT_EQ (largestDifference (out, reference).largest, 0.0) << "block " << block;
    }
}

// The gain falls onto a peak along a smooth ramp, 1 ms long, with no step and
// no corner, and is down before the peak comes out.
TEST (FinishingLimiter, GainFallsSmoothlyBeforeThePeak)
{
    for (double fs : kLimiterRates)
    {
        const int n = (int) (0.3 * fs), burstAt = (int) (0.1 * fs), burstLength = (int) (0.01 * fs);
        StereoSignal in { std::vector<float> ((size_t) n, 0.25f), std::vector<float> ((size_t) n, 0.0f) };
        for (int i = 0; i < burstLength; ++i)
            in.right[(size_t) (burstAt + i)] = (float) (std::sin (2.0 * kPi * 1000.0 * i / fs));
        const double gainDb = 6.0; // the burst 7 dB over the ceiling, the pilot 7 dB under it
        const auto g = gainCurve (finish (in, fs, gainDb, -1.0).left, 0.25f, gainDb);

        const double depth = 1.0 - *std::min_element (g.begin(), g.end());
        EXPECT_NEAR (toDb (1.0 - depth), -7.0, 0.3) << fs;
        const double ramp = 0.001 * fs;
        double largestStep = 0.0, largestBend = 0.0;
        for (size_t i = 2; i < g.size(); ++i)
        {
            largestStep = std::max (largestStep, std::abs (g[i] - g[i - 1]));
            largestBend = std::max (largestBend, std::abs (g[i] - 2.0 * g[i - 1] + g[i - 2]));
        }
        // Two moving averages of half the ramp each: slope at most depth / (ramp / 2),
        // and it changes by at most depth / (ramp / 2)^2 a sample.
        EXPECT_LE (largestStep, 1.1 * depth / (ramp / 2)) << fs;
        EXPECT_LE (largestBend, 1.1 * depth / ((ramp / 2) * (ramp / 2))) << fs;
        // Already down by most of the reduction when the burst starts.
        EXPECT_LT (g[(size_t) burstAt], 1.0 - 0.5 * depth) << fs;
        EXPECT_NEAR (g[(size_t) burstAt - (size_t) (2 * ramp)], 1.0, 1e-7) << fs;
    }
}

// The release is quick after an isolated transient and slower after a
// sustained overload (a bass line over the ceiling for two seconds).
TEST (FinishingLimiter, ReleaseIsQuickAfterATransientAndSlowerAfterSustainedOverload)
{
    for (double fs : kLimiterRates)
    {
        const int n = (int) (3.0 * fs);
        auto overload = [&] (double seconds) {
            StereoSignal in { std::vector<float> ((size_t) n, 0.2f), std::vector<float> ((size_t) n, 0.0f) };
            const int length = (int) (seconds * fs);
            for (int i = 0; i < length; ++i)
                in.right[(size_t) i] = (float) std::sin (2.0 * kPi * 60.0 * i / fs);
            const auto g = gainCurve (finish (in, fs, 6.0, -1.0).left, 0.2f, 6.0);
            return settledAfter (g, length) / fs;
        };
        const double afterTransient = overload (0.01), afterSustained = overload (2.0);
        EXPECT_LT (afterTransient, 0.06) << fs;
        EXPECT_GT (afterSustained, 1.6 * afterTransient) << fs;
        EXPECT_LT (afterSustained, 0.15) << fs; // slower, not slow enough to pump
    }
}

// The most and the mean reduction over the programme: a full-scale sine at a
// -1 dBTP ceiling comes down 1 dB on every sample; the same for half the
// programme and nothing for the other half averages half of it (and a little
// for the release).
TEST (FinishingLimiter, ReportsItsLargestAndAverageReduction)
{
    const double fs = 48000.0;
    FinishingLimiter limiter;
    finish (dualMono (sine (997.0, fs, 48000, 1.0)), fs, 0.0, -1.0, 512, &limiter);
    EXPECT_NEAR (limiter.maxReductionDb(), 1.0, 0.01);
    EXPECT_NEAR (limiter.averageReductionDb(), 1.0, 0.01);

    auto halfOver = sine (997.0, fs, 96000, 1.0);
    for (size_t i = 48000; i < halfOver.size(); ++i)
        halfOver[i] *= 0.5f;
    finish (dualMono (halfOver), fs, 0.0, -1.0, 512, &limiter);
    EXPECT_NEAR (limiter.maxReductionDb(), 1.0, 0.01);
    EXPECT_NEAR (limiter.averageReductionDb(), 0.51, 0.01);
}

// NaN and infinite samples are taken as silence: the output stays finite and
// under the ceiling, and is what the same programme with zeros there gives.
TEST (FinishingLimiter, NonFiniteSamplesAreSilence)
{
    const double fs = 48000.0;
    StereoSignal damaged { clippedNoise (20000, 5), clippedNoise (20000, 6) }, zeroed = damaged;
    for (size_t i = 5000; i < 5100; ++i)
    {
        damaged.left[i] = std::numeric_limits<float>::quiet_NaN();
        damaged.right[i + 3000] = i % 2 == 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        zeroed.left[i] = 0.0f;
        zeroed.right[i + 3000] = 0.0f;
    }
    const auto out = finish (damaged, fs, 6.0, -1.0);
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
    EXPECT_EQ (largestDifference (out, finish (zeroed, fs, 6.0, -1.0)).largest, 0.0);
    EXPECT_LE (projectTruePeak (out), fromDb (-1.0));
}

// prepare sizes everything: process allocates nothing, and reset starts the
// limiter again as a fresh one.
TEST (FinishingLimiter, ProcessAllocatesNothingAndResetStartsAgain)
{
    const double fs = 48000.0;
    const StereoSignal in { clippedNoise (24000, 7), clippedNoise (24000, 8) };
    FinishingLimiter limiter;
    limiter.settings = { 6.0, -1.0 };
    limiter.prepare (fs, 512);
    auto first = in;
    {
        ScopedAllocationCounter counter;
        processInPlace (limiter, first, 512);
        EXPECT_EQ (counter.allocations(), 0u);
    }
    limiter.reset();
    auto second = in;
    processInPlace (limiter, second, 512);
    EXPECT_EQ (largestDifference (first, second).largest, 0.0);
}
