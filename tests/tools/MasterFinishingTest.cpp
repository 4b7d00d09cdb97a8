#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"
#include "tools/Measurement.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

// `vorlane master` finishing a self-master, judged on the file it writes: its
// whole-file loudness on the target, its true peak under the ceiling after the
// delivery's rate and dither, the report's finishing settings, and a note
// where the target took heavy limiting.
namespace
{

using namespace vl::cli;

struct FinishRun
{
    const char* options; // the finishing and delivery options, as typed
    double lufs, ceilingDb;
    double sampleRate;   // of the input
    bool heavy;          // expects the heavy-limiting note
    const char* name = ""; // the report's target name
};

using FinishCase = vl::test::NamedCase<FinishRun>;

class MasterFinishing : public ::testing::TestWithParam<FinishCase>
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile ("vorlane-finishing");
};

TEST_P (MasterFinishing, LandsOnTheTargetUnderTheCeilingAsWritten)
{
    const auto& c = GetParam().data;
    const auto input = folder.getChildFile ("input.wav"), report = folder.getChildFile ("report.json");
    const bool flac = juce::String (c.options).contains ("flac");
    const auto output = folder.getChildFile (flac ? "mastered.flac" : "mastered.wav");
    juce::String error;
    ASSERT_TRUE (writeAudioFile (input, makeDemoTrack (c.sampleRate, 16.0), c.sampleRate, FileFormat::wav, SampleBits::int24, error))
        << error;

    juce::StringArray arguments { VORLANE_EXECUTABLE, "master", input.getFullPathName(), output.getFullPathName(), "--mode",
                                  "self-master", "--report", report.getFullPathName() };
    arguments.addTokens (c.options, " ", "");
    juce::ChildProcess vorlane;
    ASSERT_TRUE (vorlane.start (arguments));
    const auto printed = vorlane.readAllProcessOutput();
    ASSERT_TRUE (vorlane.waitForProcessToFinish (120000));
    ASSERT_EQ (vorlane.getExitCode(), 0u) << printed;

    vl::ProgrammeMeasurement m;
    ASSERT_TRUE (measureFile (output, m, error)) << error;
    EXPECT_NEAR (m.lufsIntegrated, c.lufs, 0.1) << printed;
    EXPECT_LE (m.truePeakDb, c.ceilingDb) << printed;

    const auto json = juce::JSON::parse (report);
    const auto finishing = json["finishing"];
    ASSERT_TRUE (finishing.isObject()) << report.loadFileAsString();
    EXPECT_EQ ((double) finishing["lufs"], c.lufs);
    EXPECT_EQ ((double) finishing["ceilingDb"], c.ceilingDb);
    EXPECT_EQ (finishing["target"].toString(), c.name);
    EXPECT_GT ((double) finishing["gainDb"], 0.0); // the self-master sits under every target here
    EXPECT_LE ((double) finishing["limiterCeilingDb"], c.ceilingDb);
    const double largest = finishing["maxReductionDb"], average = finishing["averageReductionDb"];
    EXPECT_GE (largest, average);
    EXPECT_GE (average, 0.0);
    EXPECT_EQ ((bool) finishing["heavy"], c.heavy);
    // The written file's measurement in the report is the file's.
    EXPECT_NEAR ((double) json["measured"]["lufsIntegrated"], m.lufsIntegrated, 1.0e-4);

    const juce::String heavyNote = "took heavy limiting: up to ";
    EXPECT_EQ (printed.contains (heavyNote), c.heavy) << printed;
    bool noted = false;
    for (const auto& note : *json["notes"].getArray())
        noted = noted || note["text"].toString().contains (heavyNote);
    EXPECT_EQ (noted, c.heavy);
    if (c.heavy)
    {
        // The gentler target it names is one the limiter would reach without working hard.
        EXPECT_LT ((double) finishing["gentleLufs"], c.lufs);
        EXPECT_TRUE (printed.contains ("A target of " + juce::String ((double) finishing["gentleLufs"], 1) + " LUFS would not need it."))
            << printed;
        EXPECT_TRUE (largest > 4.0 || c.ceilingDb - m.lufsIntegrated < 7.0) << largest;
    }
    else
    {
        EXPECT_LE (largest, 4.0);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Targets, MasterFinishing,
    ::testing::Values (FinishCase { "Streaming48k", { "--target streaming", -14.0, -1.0, 48000.0, false, "streaming" } },
                       FinishCase { "Numbers44kTo48k16Bit", { "--loudness -12.5 --ceiling -1.5 --rate 48000 --bits 16", -12.5, -1.5, 44100.0, false } },
                       FinishCase { "CeilingOnly96kFlac", { "--ceiling -2 --format flac", -14.0, -2.0, 96000.0, false } },
                       FinishCase { "HeavyTo44k16Bit", { "--loudness -7 --rate 44100 --bits 16", -7.0, -1.0, 48000.0, true } }),
    vl::test::CaseName());

} // namespace
