#include "core/TruePeakMeter.h"
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// `vorlane master` as a user runs it, judged by what it promises: the file it
// writes peaks at the mode's target (-6 dBTP HAND-OFF, -3 dBTP SELF-MASTER),
// measured on the written file with the engine's true-peak meter, also when
// it is delivered at another rate and in 16 bits.
namespace
{

using namespace vl::cli;

struct MasterRun
{
    const char* mode;    // as typed on the command line
    double targetDbtp;
    double sampleRate;
    double deliveredRate = 0.0; // --rate, 0 for none
    const char* bits = "24";
};

using MasterCase = vl::test::NamedCase<MasterRun>;

class MasterCommand : public ::testing::TestWithParam<MasterCase> {};

float truePeakDb (const juce::AudioBuffer<float>& audio)
{
    vl::TruePeakMeter meter;
    meter.process (audio.getReadPointer (0), audio.getReadPointer (audio.getNumChannels() - 1), audio.getNumSamples());
    return vl::TruePeakMeter::toDb (meter.peak.load());
}

TEST_P (MasterCommand, WrittenFilePeaksAtTheModesTarget)
{
    const auto& c = GetParam().data;
    const auto folder = juce::File::createTempFile ("vorlane-master");
    ASSERT_TRUE (folder.createDirectory());
    const auto input = folder.getChildFile ("input.wav"), output = folder.getChildFile ("mastered.wav");
    juce::String error;
    ASSERT_TRUE (writeAudioFile (input, makeDemoTrack (c.sampleRate, 24.0), c.sampleRate, FileFormat::wav, SampleBits::int24, error)) << error;

    juce::StringArray arguments { VORLANE_EXECUTABLE, "master", input.getFullPathName(), output.getFullPathName(), "--mode", c.mode,
                                  "--bits", c.bits };
    if (c.deliveredRate > 0.0)
        arguments.addArray ({ "--rate", juce::String ((int) c.deliveredRate) });
    juce::ChildProcess vorlane;
    ASSERT_TRUE (vorlane.start (arguments));
    const auto printed = vorlane.readAllProcessOutput();
    ASSERT_TRUE (vorlane.waitForProcessToFinish (120000));
    ASSERT_EQ (vorlane.getExitCode(), 0u) << printed;

    AudioFile mastered;
    ASSERT_TRUE (readAudioFile (output, mastered, error)) << error;
    EXPECT_EQ (mastered.sampleRate, c.deliveredRate > 0.0 ? c.deliveredRate : c.sampleRate);
    EXPECT_EQ ((int) mastered.audio.getNumSamples(), (int) std::lround (24.0 * mastered.sampleRate));
    const double peak = truePeakDb (mastered.audio);
    EXPECT_NEAR (peak, c.targetDbtp, 0.3) << printed;
    EXPECT_LE (peak, c.targetDbtp + 0.05) << printed; // never above the promise

    // The printed measurement is the file's.
    const auto line = juce::StringArray::fromLines (printed).joinIntoString ("\n").fromFirstOccurrenceOf ("output:", false, false);
    const double shown = line.fromFirstOccurrenceOf ("LUFS integrated,", false, false).getDoubleValue();
    EXPECT_NEAR (shown, peak, 0.06) << printed;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 2) << "input and output, no temporary file left";

    folder.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P (
    Modes, MasterCommand,
    ::testing::Values (MasterCase { "HandOff48k", { "hand-off", -6.0, 48000.0 } },
                       MasterCase { "SelfMaster48k", { "self-master", -3.0, 48000.0 } },
                       MasterCase { "SelfMaster96k", { "SELF-MASTER", -3.0, 96000.0 } },
                       MasterCase { "SelfMaster48kAs44k16Bit", { "self-master", -3.0, 48000.0, 44100.0, "16" } }),
    vl::test::CaseName());

// Batches started at once on one machine (GNU parallel's jobs) share their
// --out-dir: whichever makes a folder on its path first, the others use it.
TEST (MasterBatch, BatchesStartedTogetherShareTheirFolder)
{
    const auto root = juce::File::createTempFile ("vorlane-batches");
    constexpr int kRounds = 20, kBatches = 6;
    for (int round = 0; round < kRounds; ++round)
    {
        const auto folder = root.getChildFile (juce::String (round)).getChildFile ("mastered").getChildFile ("techno");
        std::vector<std::unique_ptr<juce::ChildProcess>> batches;
        for (int b = 0; b < kBatches; ++b)
        {
            batches.push_back (std::make_unique<juce::ChildProcess>());
            ASSERT_TRUE (batches.back()->start ({ VORLANE_EXECUTABLE, "master", root.getChildFile ("missing.wav").getFullPathName(),
                                                  "--out-dir", folder.getFullPathName() }));
        }
        for (auto& batch : batches)
        {
            // Each gets past the folder to the missing input.
            const auto printed = batch->readAllProcessOutput();
            EXPECT_TRUE (printed.contains ("missing.wav: no such file")) << "round " << round << ": " << printed;
        }
        EXPECT_TRUE (folder.isDirectory());
    }
    root.deleteRecursively();
}

} // namespace
