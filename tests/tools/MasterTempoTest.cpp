#include "tools/AudioFiles.h"

#include "support/NamedCase.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

// `vorlane master` plays the file at its own tempo, as a host would give it:
// estimated from the file, or --bpm. A 135 BPM dub-techno loop gets the
// quarter-note release of 135 BPM (444 ms), not of a host's default 120 BPM
// (500 ms); without a steady beat the tempo falls back to 120 and says so.
namespace
{

struct TempoRun
{
    double loopBpm;     // 0: a drone without a beat
    const char* bpm;    // --bpm, or nullptr
    const char* heard;  // what the first note says
    const char* tempo;  // the note after it
    const char* release; // the bus compressor's note
};

using TempoCase = vl::test::NamedCase<TempoRun>;

class MasterTempo : public ::testing::TestWithParam<TempoCase> {};

juce::AudioBuffer<float> stereoOf (const std::vector<float>& mono)
{
    juce::AudioBuffer<float> audio (2, (int) mono.size());
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, mono.data(), (int) mono.size());
    return audio;
}

std::vector<float> drone (double rate, double seconds)
{
    auto tone = vl::test::sine (110.0, rate, (int) (rate * seconds), 0.3);
    const auto fifth = vl::test::sine (165.0, rate, (int) tone.size(), 0.2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] += fifth[i];
    return tone;
}

TEST_P (MasterTempo, NoteValueReleasesFollowTheFilesTempo)
{
    const auto& c = GetParam().data;
    constexpr double rate = 48000.0, seconds = 30.0;
    const auto folder = juce::File::createTempFile ("vorlane-tempo");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile ("loop.wav"), output = folder.getChildFile ("mastered.wav");
    const auto mono = c.loopBpm > 0.0 ? vl::test::beatLoop (c.loopBpm, rate, seconds, { 0x1111u, 0x4444u, 0x1010u }) : drone (rate, seconds);
    juce::String error;
    ASSERT_TRUE (vl::cli::writeAudioFile (input, stereoOf (mono), rate, vl::cli::FileFormat::wav, vl::cli::SampleBits::int24, error)) << error;

    juce::StringArray arguments { VORLANE_EXECUTABLE, "master", input.getFullPathName(), output.getFullPathName(), "--genre", "dub techno" };
    if (c.bpm != nullptr)
        arguments.addArray ({ "--bpm", c.bpm });
    juce::ChildProcess vorlane;
    ASSERT_TRUE (vorlane.start (arguments));
    const auto printed = vorlane.readAllProcessOutput();
    ASSERT_TRUE (vorlane.waitForProcessToFinish (120000));
    ASSERT_EQ (vorlane.getExitCode(), 0u) << printed;

    const auto notes = juce::StringArray::fromLines (printed);
    ASSERT_GT (notes.size(), 4) << printed;
    EXPECT_TRUE (notes[2].startsWith (juce::String ("- ") + c.heard)) << printed;
    EXPECT_EQ (notes[3], juce::String ("- ") + c.tempo) << printed;
    EXPECT_TRUE (printed.contains (c.release)) << printed;
    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (
    Runs, MasterTempo,
    ::testing::Values (TempoCase { "estimated", { 135.0, nullptr, "Heard 20.0 s at 135 BPM:",
                                                  "Tempo 135.0 BPM, estimated from the whole file (--bpm N sets it).",
                                                  "release 1/4 note (444 ms at 135 BPM)" } },
                       TempoCase { "given", { 135.0, "140", "Heard 20.0 s at 140 BPM:", "Tempo 140.0 BPM, as given.",
                                              "release 1/4 note (429 ms at 140 BPM)" } },
                       TempoCase { "noBeat", { 0.0, nullptr, "Heard 20.0 s at 120 BPM:",
                                               "No steady beat found in the file: tempo taken as 120.0 BPM (--bpm N sets it).",
                                               "release 1/4 note (500 ms at 120 BPM)" } }),
    vl::test::CaseName());

} // namespace
