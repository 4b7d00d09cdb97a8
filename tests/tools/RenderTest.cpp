/*
 * Tests the parts behind the command-line tools directly, without starting a process: the offline
 * renderer, the demo track, audio file reading and writing, and the parsing of settings and chain
 * orders. The demo track is the input of the render and file tests, and its repeatability and peak
 * level have a test of their own. The parsers are checked by their return value first, then by the
 * value, warning or error they leave behind.
 */
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"
#include "tools/OfflineRender.h"
#include "tools/ParamArguments.h"

#include <gtest/gtest.h>

namespace
{

using namespace vl::cli;

TEST (OfflineRender, OutputLinesUpWithTheInputSampleForSample)
{
    const auto input = makeDemoTrack (44100.0, 3.0);
    // Three seconds at 44100 Hz are 132300 samples, which leaves 204 over in blocks of 512 and 300
    // in blocks of 1000, so a short last block is covered too. Blocks of one sample are the
    // smallest possible.
    for (int block : { 1, 512, 1000 })
    {
        RenderOptions options;
        options.blockSize = block;
        // With these settings the chain should be a plain gain of about 0.501. A default that
        // alters the audio in another way, or a delay left in the output, breaks the comparison
        // below.
        options.settings = { { "out", -6.0f }, { "rs_on", 0.0f } };
        const auto output = renderOffline (input, 44100.0, options);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        const float gain = juce::Decibels::decibelsToGain (-6.0f);
        // Seven shares no factor with 512 or 1000, so the checked samples move through the block
        // instead of hitting the same offsets each time.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); i += 7)
                ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i) * gain, 1.0e-6f)
                    << "block " << block << " channel " << ch << " sample " << i;
    }
}

TEST (OfflineRender, DemoTrackIsDeterministicAndHasHeadroom)
{
    const auto a = makeDemoTrack (48000.0, 4.0);
    const auto b = makeDemoTrack (48000.0, 4.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    // The louder channel sets the peak, about 0.708 of full scale; this is the sample peak, not
    // the true peak.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (std::max (a.getMagnitude (0, 0, a.getNumSamples()), a.getMagnitude (1, 0, a.getNumSamples()))), -3.0f, 0.01f);
}

TEST (AudioFiles, WriteThenReadRoundTrips24BitAndFloat)
{
    const auto dir = juce::File::createTempFile ("vorlane-io");
    ASSERT_TRUE (dir.createDirectory());
    const auto audio = makeDemoTrack (96000.0, 0.5);
    for (bool asFloat : { false, true })
    {
        const auto file = dir.getChildFile (asFloat ? "f.wav" : "i.wav");
        juce::String error;
        ASSERT_TRUE (writeAudioFile (file, audio, 96000.0, FileFormat::wav, asFloat ? SampleBits::float32 : SampleBits::int24, error)) << error;
        AudioFile read;
        ASSERT_TRUE (readAudioFile (file, read, error)) << error;
        EXPECT_EQ (read.sampleRate, 96000.0);
        ASSERT_EQ (read.audio.getNumSamples(), audio.getNumSamples());
        // Float samples must come back unchanged, while 24-bit samples are rounded to the grid and
        // may differ by up to 1/8388608.
        const float tolerance = asFloat ? 0.0f : 1.0f / 8388608.0f; // one 24-bit step
        for (int i = 0; i < audio.getNumSamples(); i += 13)
            ASSERT_NEAR (read.audio.getSample (1, i), audio.getSample (1, i), tolerance) << i;
    }

    AudioFile read;
    juce::String error;
    EXPECT_FALSE (readAudioFile (dir.getChildFile ("missing.wav"), read, error));
    EXPECT_TRUE (error.contains ("no such file"));
    // The name ends in .wav but the content is plain text, so the reader has to judge the content.
    dir.getChildFile ("text.wav").replaceWithText ("hello");
    EXPECT_FALSE (readAudioFile (dir.getChildFile ("text.wav"), read, error));
    EXPECT_TRUE (error.contains ("not a WAV"));
    dir.deleteRecursively();
}

// One argument and what parseSetting should make of it; value and warns count only when ok is
// true.
struct SettingCase
{
    const char* text;
    bool ok;
    float value;
    bool warns;
};

class SettingArgument : public ::testing::TestWithParam<SettingCase> {};

TEST_P (SettingArgument, ParsesPlainValuesNamesAndSwitches)
{
    const auto& c = GetParam();
    ParameterSetting setting;
    juce::String error;
    EXPECT_EQ (parseSetting (c.text, setting, error), c.ok) << c.text << ": " << error;
    if (c.ok)
    {
        EXPECT_FLOAT_EQ (setting.value, c.value) << c.text;
        EXPECT_EQ (setting.warning.isNotEmpty(), c.warns) << c.text;
    }
    else
    {
        EXPECT_TRUE (error.isNotEmpty());
    }
}

// Choices are taken by name in either case or by number. Numbers out of range are clamped with a
// warning, as mode=5 becomes 1, but a fraction for a choice is refused rather than rounded. nan is
// refused as well, since it cannot be clamped to a range.
INSTANTIATE_TEST_SUITE_P (
    Cases, SettingArgument,
    ::testing::Values (SettingCase { "out=-6", true, -6.0f, false }, SettingCase { "eq_b1_f=2500", true, 2500.0f, false },
                       SettingCase { "mode=Self-master", true, 1.0f, false }, SettingCase { "mode=self-MASTER", true, 1.0f, false },
                       SettingCase { "mode=1", true, 1.0f, false }, SettingCase { "eq_on=on", true, 1.0f, false },
                       SettingCase { "eq_on=0", true, 0.0f, false }, SettingCase { "bc_thr=-90", true, -40.0f, true },
                       SettingCase { "mode=5", true, 1.0f, true }, SettingCase { "mode=0.5", false, 0.0f, false },
                       SettingCase { "out=abc", false, 0.0f, false }, SettingCase { "out=", false, 0.0f, false },
                       SettingCase { "out=nan", false, 0.0f, false }, SettingCase { "nope=1", false, 0.0f, false },
                       SettingCase { "out", false, 0.0f, false }, SettingCase { "eq_on=maybe", false, 0.0f, false }));

TEST (OrderArgument, NeedsAPermutation)
{
    // The order starts as all zeros, so the 8 in slot 0 can only come from the parser. The refused
    // lists are too short, repeat 7 in place of 8, or hold a letter.
    vl::ChainOrder order {};
    juce::String error;
    EXPECT_TRUE (parseOrder ("8,7,6,5,4,3,2,1,0", order, error));
    EXPECT_EQ (order[0], 8);
    EXPECT_FALSE (parseOrder ("0,1,2", order, error));
    EXPECT_FALSE (parseOrder ("0,1,2,3,4,5,6,7,7", order, error));
    EXPECT_FALSE (parseOrder ("0,1,2,3,4,5,6,7,x", order, error));
}

} // namespace
