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
