#include "dsp/BusComp.h"
#include "dsp/DynEq.h"
#include "dsp/Multiband.h"

#include "support/NamedCase.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The three compressors have stereo-linked detectors: the louder channel sets the
// gain and both channels get it. A channel that is an exact quieter copy of the other
// must therefore come out as the same copy of the louder channel's output, and the
// louder channel's output must not depend on how quiet the other one is.
namespace
{

using vl::test::StereoSignal;

constexpr double kPi = 3.14159265358979323846;
// 1/16 (-24 dB): scaling by a power of two is exact in floating point, so a linked
// module gives the quiet channel exactly the scaled output of the loud one.
constexpr float kQuiet = 1.0f / 16.0f;

// Kick, bass note, a swelling mid tone and hiss, loud from the first sample, so
// every band of every module compresses and releases.
std::vector<float> programme (double fs, double seconds)
{
    const int n = (int) (seconds * fs);
    const auto hiss = vl::test::whiteNoise (n, 0.08, 7);
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        const double beat = std::fmod (t, 0.25);
        const double kick = 0.45 * std::exp (-beat / 0.06) * std::sin (2.0 * kPi * (50.0 + 80.0 * std::exp (-beat / 0.02)) * beat);
        const double bass = 0.2 * std::sin (2.0 * kPi * 90.0 * t);
        const double swell = 0.25 * (0.5 - 0.5 * std::cos (2.0 * kPi * 1.5 * t)) * std::sin (2.0 * kPi * 1200.0 * t);
        const double top = (beat < 0.05 ? 1.0 : 0.2) * hiss[(size_t) i];
        x[(size_t) i] = (float) (kick + bass + swell + top);
    }
    return x;
}

using ModuleFactory = std::function<std::unique_ptr<vl::dsp::Module> (double fs)>;

using LinkCase = vl::test::NamedCase<ModuleFactory>;

std::unique_ptr<vl::dsp::Module> busComp (double fs, int releaseMode, int knee)
{
    auto m = std::make_unique<vl::dsp::BusComp>();
    m->settings.bc_thr = -30.0f;
    m->settings.bc_rat = 4.0f;
    m->settings.bc_att = 3.0f;
    m->settings.bc_relmode = releaseMode;
    m->settings.bc_knee = knee;
    m->settings.bc_mk = 6.0f;
    m->prepare (fs, 512);
    return m;
}

std::unique_ptr<vl::dsp::Module> multiband (double fs)
{
    auto m = std::make_unique<vl::dsp::Multiband>();
    m->settings.low = { -32.0f, 4.0f, 5.0f, 120.0f, 2.0f };
    m->settings.mid = { -35.0f, 3.0f, 3.0f, 100.0f, 0.0f };
    m->settings.high = { -40.0f, 6.0f, 0.5f, 60.0f, -1.0f };
    m->prepare (fs, 512);
    return m;
}

// A bell, a low shelf and a high shelf, all on both channels; cutting and boosting.
std::unique_ptr<vl::dsp::Module> dynEq (double fs)
{
    auto m = std::make_unique<vl::dsp::DynEq>();
    m->settings.bands[0] = { true, vl::dsp::dynBell, 1200.0f, 2.0f, -40.0f, -12.0f, 2.0f, 80.0f, vl::dsp::stereoChannels };
    m->settings.bands[1] = { true, vl::dsp::dynLowShelf, 120.0f, 1.5f, -30.0f, -9.0f, 5.0f, 150.0f, vl::dsp::stereoChannels };
    m->settings.bands[2] = { true, vl::dsp::dynHighShelf, 6000.0f, 1.5f, -45.0f, 6.0f, 1.0f, 60.0f, vl::dsp::stereoChannels };
    m->prepare (fs, 512);
    return m;
}

class StereoLink : public ::testing::TestWithParam<LinkCase> {};

StereoSignal run (const ModuleFactory& make, double fs, StereoSignal signal)
{
    auto module = make (fs);
    vl::test::processInPlace (*module, signal, 512);
    return signal;
}

TEST_P (StereoLink, LoudChannelSetsTheGainOfBoth)
{
    const auto& c = GetParam();
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const auto x = programme (fs, 1.0);
        std::vector<float> quiet (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            quiet[i] = kQuiet * x[i];

        const auto both = run (c.data, fs, { x, x });
        const double tolerance = 1.0e-6 * vl::test::peak (both.left.data(), (int) x.size());

        // Not vacuous: somewhere the compression moves the loud signal by a tenth of its peak.
        const double changed = vl::test::largestDifference (both.left, x).largest;
        ASSERT_GT (changed, 0.1 * vl::test::peak (x.data(), (int) x.size())) << c.name << " at " << fs;

        for (bool loudLeft : { true, false })
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) fs) + (loudLeft ? " Hz, loud left" : " Hz, loud right"));
            const auto out = loudLeft ? run (c.data, fs, { x, quiet }) : run (c.data, fs, { quiet, x });
            const auto& loudOut = loudLeft ? out.left : out.right;
            const auto& quietOut = loudLeft ? out.right : out.left;

            // The quiet channel gets the loud channel's gain, sample for sample ...
            EXPECT_LE (vl::test::largestDifference (quietOut, loudOut, kQuiet).largest, kQuiet * tolerance);
            // ... and that gain is the one the loud signal alone would get (the louder
            // channel drives the detector, not a mean of the two).
            EXPECT_LE (vl::test::largestDifference (loudOut, both.left).largest, tolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (
    Compressors, StereoLink,
    ::testing::Values (LinkCase { "BusCompAutoReleaseMediumKnee", [] (double fs) { return busComp (fs, 1, 1); } },
                       LinkCase { "BusCompNoteReleaseHardKnee", [] (double fs) { return busComp (fs, 3, 0); } },
                       LinkCase { "Multiband", multiband },
                       LinkCase { "DynamicEq", dynEq }),
    vl::test::CaseName());

// A hard-panned loud element over a quiet, unrelated other channel: the bus
// compressor's one gain multiplies both channels at every sample.
TEST (StereoLinkBusComp, UnrelatedQuietChannelGetsTheSameGainAtEverySample)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        const auto x = programme (fs, 1.0);
        const auto pad = vl::test::sine (310.0, fs, (int) x.size(), 0.03);
        const auto out = run ([] (double rate) { return busComp (rate, 1, 1); }, fs, { x, pad });

        int compared = 0;
        double smallestGain = 1.0e9, worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Gains read where both inputs are well above the float rounding of the outputs.
            if (std::abs (x[i]) < 1.0e-2f || std::abs (pad[i]) < 1.0e-2f)
                continue;
            const double gainLoud = out.left[i] / (double) x[i];
            const double gainQuiet = out.right[i] / (double) pad[i];
            worst = std::max (worst, std::abs (gainQuiet - gainLoud) / gainLoud);
            smallestGain = std::min (smallestGain, gainLoud);
            ++compared;
        }
        EXPECT_GT (compared, (int) x.size() / 4) << fs;
        EXPECT_LT (vl::test::toDb (smallestGain), 6.0 - 3.0) << "the loud channel is compressed (makeup +6 dB)";
        EXPECT_LE (worst, 1.0e-5) << fs;
    }
}

} // namespace
