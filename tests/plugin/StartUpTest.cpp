#include "plugin/VorlaneProcessor.h"
#include "support/Signals.h"
#include "support/ToolRuns.h"
#include "tools/DemoTrack.h"
#include "tools/Mastering.h"

#include <gtest/gtest.h>

#include <cmath>

// A render plays the values that are set when it is prepared from its first
// sample: no module glides in from whatever it held before.
namespace
{

struct StartCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool balance; // compare the channels' ratio rather than each channel's peak
};

void PrintTo (const StartCase& c, std::ostream* os) { *os << c.name; }

class StartsOnTheSetValues : public ::testing::TestWithParam<std::tuple<StartCase, double>> {};

// A 1 kHz sine repeats exactly after one second at any of these rates, so the
// first 10 ms after the latency must peak as the same 10 ms one second later.
// (Peaks, not samples: filters that start from silence, as the oversamplers do,
// ring differently for their first samples. The stereo module's mid all-passes
// overshoot both channels alike as they start, so balance is their ratio.)
TEST_P (StartsOnTheSetValues, FirstTenMillisecondsPeakAsTheSteadyState)
{
    const auto& [c, rate] = GetParam();
    VorlaneProcessor processor;
    processor.setParameterPlain ("mode", 1.0f);
    for (const auto& [id, value] : c.settings)
        processor.setParameterPlain (id, value);
    processor.setPlayConfigDetails (2, 2, rate, 512);
    processor.prepareToPlay (rate, 512);
    const int latency = processor.getLatencySamples();
    const int second = (int) rate;

    const auto x = vl::test::sine (1000.0, rate, latency + 2 * second, 0.5);
    juce::AudioBuffer<float> out (2, (int) x.size());
    juce::MidiBuffer midi;
    for (int start = 0; start < (int) x.size(); start += 512)
    {
        const int n = std::min (512, (int) x.size() - start);
        juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, n);
        block.copyFrom (0, 0, x.data() + start, n);
        block.copyFrom (1, 0, x.data() + start, n);
        processor.processBlock (block, midi);
    }

    const int tenMs = (int) (0.010 * rate);
    const auto peakDb = [&] (int ch, int from) { return vl::test::toDb (vl::test::peak (out.getReadPointer (ch) + latency + from, tenMs)); };
    if (c.balance)
    {
        EXPECT_NEAR (peakDb (0, 0) - peakDb (1, 0), peakDb (0, second) - peakDb (1, second), 0.05) << c.name;
        return;
    }
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (peakDb (ch, 0), peakDb (ch, second), 0.05) << c.name << " channel " << ch;
}

INSTANTIATE_TEST_SUITE_P (
    Modules, StartsOnTheSetValues,
    ::testing::Combine (
        ::testing::Values (StartCase { "clipper ceiling", { { "cl_on", 1.0f }, { "cl_ceil", -12.0f } }, false },
                           StartCase { "bus comp makeup", { { "bc_on", 1.0f }, { "bc_thr", 0.0f }, { "bc_knee", 0.0f }, { "bc_mk", 12.0f } }, false },
                           StartCase { "stereo balance", { { "st_on", 1.0f }, { "st_bal", 30.0f } }, true }),
        ::testing::Values (44100.0, 48000.0, 96000.0)),
    [] (const auto& test) {
        auto name = std::string (std::get<0> (test.param).name) + "_" + std::to_string ((int) std::get<1> (test.param));
        std::replace (name.begin(), name.end(), ' ', '_');
        return name;
    });

// The whole user path at 96 kHz on a loop that opens on a kick: LISTEN builds a
// self-master, then the offline render of the file must keep the promised peak
// from its first hit on.
TEST (StartUp, SelfMasterOfATrackThatOpensOnAKickKeepsItsPeak)
{
    // The demo loop from its fifth beat: the file's first samples are a kick's
    // attack (the loop's own start is faded in).
    constexpr double rate = 96000.0;
    const auto loop = vl::cli::makeDemoTrack (rate, 12.0);
    const int skip = (int) std::ceil (4.0 * 60.0 / 124.0 * rate);
    vl::cli::AudioFile file { juce::AudioBuffer<float> (2, loop.getNumSamples() - skip), rate };
    for (int ch = 0; ch < 2; ++ch)
        file.audio.copyFrom (ch, 0, loop, ch, skip, file.audio.getNumSamples());
    vl::cli::MasterOptions options;
    options.mode = 1;
    options.listenFromSeconds = 2.0;
    const auto mastered = vl::test::masterInMemory (file, options);
    ASSERT_TRUE (mastered.outcome.built);
    EXPECT_NEAR (mastered.outcome.measured.truePeakDb, -3.0f, 0.3f);
}

} // namespace
