#include "analysis/TempoEstimate.h"

#include "support/NamedCase.h"
#include "support/Signals.h"
#include "tools/DemoTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The tempo of synthetic drum loops whose tempo is known, within 0.5 BPM at
// 44.1, 48 and 96 kHz. Octaves: of two readings an octave apart the one within
// 80-160 BPM, when the loop holds it well enough; otherwise the stronger.
namespace
{

using vl::test::BeatPattern;

struct Loop
{
    double bpm;
    BeatPattern pattern;
    double expectedBpm;
};

using LoopCase = vl::test::NamedCase<Loop>;

class TempoOfALoop : public ::testing::TestWithParam<LoopCase> {};

constexpr double kToleranceBpm = 0.5;
constexpr double kSeconds = 30.0;

TEST_P (TempoOfALoop, IsFoundAtEveryRate)
{
    const auto& c = GetParam().data;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto loop = vl::test::beatLoop (c.bpm, rate, kSeconds, c.pattern);
        const auto estimate = vl::estimateTempo (loop.data(), loop.data(), (int) loop.size(), rate);
        EXPECT_TRUE (estimate.found) << rate;
        EXPECT_NEAR (estimate.bpm, c.expectedBpm, kToleranceBpm) << rate;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Loops, TempoOfALoop,
    ::testing::Values (LoopCase { "fourOnTheFloor", { 124.0, { 0x1111u }, 124.0 } },
                       LoopCase { "offBeatHats", { 128.0, { 0x1111u, 0x4444u }, 128.0 } },
                       LoopCase { "swungSixteenths", { 100.0, { 0x1111u, 0xffffu, 0x1010u, 0.33 }, 100.0 } },
                       LoopCase { "halfTimeBreakdown", { 135.0, { 0x1111u, 0x4444u, 0x1010u, 0.0, 10.0, 18.0 }, 135.0 } },
                       LoopCase { "breakBetweenWholeNumbers", { 140.5, { 0x0401u, 0x5555u, 0x1010u }, 140.5 } },
                       // A kick alone at 70 BPM: nothing between its beats, so no 140.
                       LoopCase { "slowKickAlone", { 70.0, { 0x1111u }, 70.0 } },
                       // A fast break: the half tempo holds as strongly and lies within 80-160.
                       LoopCase { "fastBreakReadsHalf", { 174.0, { 0x0401u, 0x5555u, 0x1010u }, 87.0 } }),
    vl::test::CaseName());

// A fuller track: kick on the beat, bass on the off-beats, sixteenth hats
// from side to side and pads. Everything lands on a sixteenth grid, so 2/3 of
// the tempo (three eighths) lines up almost as well as the beat.
TEST (TempoEstimate, FindsTheDemoTracksTempo)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto demo = vl::cli::makeDemoTrack (rate, kSeconds);
        const auto estimate = vl::estimateTempo (demo.getReadPointer (0), demo.getReadPointer (1), demo.getNumSamples(), rate);
        EXPECT_TRUE (estimate.found) << rate;
        EXPECT_NEAR (estimate.bpm, 124.0, kToleranceBpm) << rate;
    }
}

// No steady beat: the fallback, said to be one, never a guess and never NaN.
TEST (TempoEstimate, FallsBackWithoutASteadyBeat)
{
    constexpr double rate = 48000.0;
    const int n = (int) (kSeconds * rate);
    std::vector<float> drone = vl::test::sine (110.0, rate, n, 0.3);
    const auto fifth = vl::test::sine (165.0, rate, n, 0.2);
    for (int i = 0; i < n; ++i)
        drone[(size_t) i] += fifth[(size_t) i] * (float) (0.5 + 0.5 * std::sin (0.3 * i / rate));

    const std::vector<std::pair<const char*, std::vector<float>>> cases {
        { "silence", std::vector<float> ((size_t) n, 0.0f) },
        { "white noise", vl::test::whiteNoise (n, 0.3) },
        { "pink noise", vl::test::pinkNoise (n, rate, 1.0e-6) },
        { "a drone", drone },
        { "one second of beats", vl::test::beatLoop (124.0, rate, 1.0, {}) },
        { "nothing", {} },
    };
    for (const auto& [name, audio] : cases)
    {
        const auto estimate = vl::estimateTempo (audio.data(), audio.data(), (int) audio.size(), rate);
        EXPECT_FALSE (estimate.found) << name << ": " << estimate.bpm;
        EXPECT_EQ (estimate.bpm, vl::kFallbackBpm) << name;
    }
}

// Non-finite samples count as silence: the beat around them is still found.
TEST (TempoEstimate, NonFiniteSamplesDoNotSpoilIt)
{
    constexpr double rate = 44100.0;
    auto loop = vl::test::beatLoop (126.0, rate, kSeconds, { 0x1111u, 0x4444u });
    std::fill (loop.begin() + (long) (5 * rate), loop.begin() + (long) (6 * rate), std::numeric_limits<float>::quiet_NaN());
    loop[(size_t) (12 * rate)] = std::numeric_limits<float>::infinity();
    const auto estimate = vl::estimateTempo (loop.data(), loop.data(), (int) loop.size(), rate);
    EXPECT_TRUE (estimate.found);
    EXPECT_NEAR (estimate.bpm, 126.0, kToleranceBpm);
}

// Left and right are mixed: a kick only on the left and hats only on the right
// are one loop.
TEST (TempoEstimate, ReadsBothChannels)
{
    constexpr double rate = 48000.0;
    const auto kicks = vl::test::beatLoop (132.0, rate, kSeconds, { 0x1111u });
    const auto hats = vl::test::beatLoop (132.0, rate, kSeconds, { 0u, 0x4444u });
    const auto estimate = vl::estimateTempo (kicks.data(), hats.data(), (int) kicks.size(), rate);
    EXPECT_TRUE (estimate.found);
    EXPECT_NEAR (estimate.bpm, 132.0, kToleranceBpm);
}

} // namespace
