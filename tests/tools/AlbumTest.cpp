#include "core/ProgrammeMeter.h"
#include "tools/AlbumPlan.h"
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"
#include "tools/Measurement.h"

#include <gtest/gtest.h>

#include <algorithm>

// An album mastered as one release: the loudest track on the target, the
// others as far under it as their pre-masters are under the loudest (within
// the album's range), one ceiling, and the album's loudness measured as one
// programme of all its tracks end to end.
namespace
{

using namespace vl::cli;

TEST (AlbumPlan, KeepsThePreMastersDifferencesWithinTheRange)
{
    const std::vector<double> inputs { -23.0, -20.0, -20.0 - kAlbumRangeLu - 3.5, -100.0, -20.0 - kAlbumRangeLu + 0.25 };
    const auto plan = planAlbum (inputs, -14.0);
    ASSERT_EQ (plan.size(), inputs.size());
    EXPECT_DOUBLE_EQ (plan[0].targetLufs, -17.0);
    EXPECT_DOUBLE_EQ (plan[1].targetLufs, -14.0); // the loudest, wherever it is
    EXPECT_DOUBLE_EQ (plan[2].targetLufs, -14.0 - kAlbumRangeLu);
    EXPECT_TRUE (plan[2].raised);
    EXPECT_DOUBLE_EQ (plan[3].targetLufs, -14.0); // nothing to measure: it is not what sets the album
    EXPECT_DOUBLE_EQ (plan[4].targetLufs, -14.0 - kAlbumRangeLu + 0.25);
    for (size_t i : { 0u, 1u, 3u, 4u })
        EXPECT_FALSE (plan[i].raised) << i;
    for (size_t i = 0; i < plan.size(); ++i)
        EXPECT_EQ (plan[i].inputLufs, inputs[i]);

    // A quiet album is brought up as a whole; a single track is the loudest.
    const auto quiet = planAlbum ({ -30.0, -33.0 }, -9.0);
    EXPECT_DOUBLE_EQ (quiet[0].targetLufs, -9.0);
    EXPECT_DOUBLE_EQ (quiet[1].targetLufs, -12.0);
    EXPECT_DOUBLE_EQ (planAlbum ({ -18.3 }, -14.0)[0].targetLufs, -14.0);
}

struct Run
{
    juce::String printed;
    juce::uint32 exitCode = 0;
};

Run runVorlane (const juce::StringArray& arguments)
{
    juce::StringArray all { VORLANE_EXECUTABLE };
    all.addArray (arguments);
    juce::ChildProcess vorlane;
    Run run;
    if (! vorlane.start (all, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { "cannot start vorlane", 255 };
    run.printed = vorlane.readAllProcessOutput();
    vorlane.waitForProcessToFinish (300000);
    run.exitCode = vorlane.getExitCode();
    return run;
}

class Album : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, double rate, double seconds, float gainDb)
    {
        auto audio = makeDemoTrack (rate, seconds);
        audio.applyGain (juce::Decibels::decibelsToGain (gainDb));
        const auto file = folder.getChildFile (name);
        juce::String error;
        EXPECT_TRUE (writeAudioFile (file, audio, rate, FileFormat::wav, SampleBits::int24, error)) << error;
        return file;
    }

    juce::File folder = juce::File::createTempFile ("vorlane-album");
};

TEST_F (Album, MastersTheReleaseAsOneLoudnessPlan)
{
    // Three pre-masters 0, 4 and 10 dB under the first: the third lies past the
    // album's range and comes up to its bottom. Different lengths, so that the
    // album's loudness is not an average of its tracks'.
    const juce::Array<juce::File> inputs { write ("one.wav", 48000.0, 14.0, 0.0f), write ("two.wav", 48000.0, 10.0, -4.0f),
                                           write ("three.wav", 48000.0, 8.0, -10.0f) };
    const double target = -12.0, ceiling = -1.5;
    std::vector<double> inputLufs, expected;
    for (const auto& f : inputs)
    {
        vl::ProgrammeMeasurement m;
        juce::String error;
        ASSERT_TRUE (measureFile (f, m, error)) << error;
        inputLufs.push_back (m.lufsIntegrated);
    }
    const double loudest = *std::max_element (inputLufs.begin(), inputLufs.end());
    for (double l : inputLufs)
        expected.push_back (std::max (target - kAlbumRangeLu, target - (loudest - l)));

    const auto out = folder.getChildFile ("album");
    juce::StringArray arguments { "master" };
    for (const auto& f : inputs)
        arguments.add (f.getFullPathName());
    arguments.addArray ({ "--out-dir", out.getFullPathName(), "--album", "--mode", "self-master", "--loudness", "-12", "--ceiling",
                          "-1.5", "-j", "2" });
    const auto run = runVorlane (arguments);
    ASSERT_EQ (run.exitCode, 0u) << run.printed;

    // Each track on its planned loudness, under the one ceiling, as written.
    const auto album = juce::JSON::parse (out.getChildFile ("album.json"));
    ASSERT_TRUE (album.isObject()) << run.printed;
    EXPECT_EQ ((double) album["lufs"], target);
    EXPECT_EQ ((double) album["ceilingDb"], ceiling);
    EXPECT_EQ ((double) album["rangeLu"], kAlbumRangeLu);
    const auto* tracks = album["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    ASSERT_EQ (tracks->size(), 3);
    vl::ProgrammeMeter concatenation (48000.0, 2);
    for (int i = 0; i < 3; ++i)
    {
        const auto& t = (*tracks)[i];
        const auto written = out.getChildFile (inputs[i].getFileName());
        EXPECT_EQ (t["output"].toString(), written.getFullPathName());
        EXPECT_NEAR ((double) t["inputLufs"], inputLufs[(size_t) i], 1.0e-3) << i;
        EXPECT_NEAR ((double) t["targetLufs"], expected[(size_t) i], 1.0e-3) << i;
        EXPECT_EQ ((bool) t["raised"], i == 2);

        AudioFile file;
        juce::String error;
        ASSERT_TRUE (readAudioFile (written, file, error)) << error;
        const auto m = measureAudio (file.audio, file.sampleRate);
        EXPECT_NEAR (m.lufsIntegrated, expected[(size_t) i], 0.1) << i;
        EXPECT_LE (m.truePeakDb, ceiling) << i;
        EXPECT_NEAR ((double) t["measured"]["lufsIntegrated"], m.lufsIntegrated, 1.0e-3) << i;
        EXPECT_NEAR ((double) t["measured"]["loudnessRange"], m.loudnessRange, 1.0e-3) << i;
        EXPECT_NEAR ((double) t["measured"]["truePeakDb"], m.truePeakDb, 1.0e-3) << i;
        EXPECT_GE ((double) t["maxReductionDb"], (double) t["averageReductionDb"]);
        EXPECT_TRUE (t.hasProperty ("gainDb"));
        concatenation.process (file.audio.getArrayOfReadPointers(), file.audio.getNumSamples());
        // The printed table has a row for the track with its loudness.
        EXPECT_TRUE (run.printed.contains (inputs[i].getFileName())) << run.printed;
    }

    // The album as one programme: its tracks end to end, gated as a whole.
    const auto whole = concatenation.measurement();
    EXPECT_NEAR ((double) album["album"]["lufsIntegrated"], whole.lufsIntegrated, 1.0e-3);
    EXPECT_NEAR ((double) album["album"]["loudnessRange"], whole.loudnessRange, 1.0e-3);
    EXPECT_NEAR ((double) album["album"]["seconds"], 32.0, 1.0e-6);
    EXPECT_TRUE (run.printed.contains ("album: " + juce::String (whole.lufsIntegrated, 1) + " LUFS integrated")) << run.printed;

    // Nothing in the folder but the release and its album.json.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 4);
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

TEST_F (Album, NeedsOneRateForTheRelease)
{
    const auto a = write ("a.wav", 44100.0, 7.0, 0.0f), b = write ("b.wav", 48000.0, 7.0, 0.0f);
    const auto out = folder.getChildFile ("album");
    const auto run = runVorlane ({ "master", a.getFullPathName(), b.getFullPathName(), "--out-dir", out.getFullPathName(), "--album",
                                   "--mode", "self-master" });
    EXPECT_NE (run.exitCode, 0u);
    EXPECT_EQ (run.printed.trimEnd(),
               "vorlane: error: the album's tracks are at 44100 and 48000 Hz: add --rate HZ to deliver them at one rate");
    EXPECT_FALSE (out.exists());
}

} // namespace
