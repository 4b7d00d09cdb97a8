/*
 * Checks that the offline render path gives the samples it should, then that audio files,
 * parameter settings and chain orders survive being written or parsed. In the render tests, audio
 * goes from a BufferInput through renderChain into a stage: CollectStage keeps what arrives, and
 * OutputGainStage scales it and hands it to the stage it was built on. The references are the
 * input itself or a host-style loop over processBlock. Each test builds its own processors, so no
 * state carries over between them. Comparisons are exact wherever two paths should agree, with a
 * tolerance only where a gain or 24-bit rounding comes between them.
 */
#include "plugin/VorlaneProcessor.h"
#include "tools/AudioFiles.h"
#include "tools/Delivery.h"
#include "tools/DemoTrack.h"
#include "tools/OfflineRender.h"
#include "tools/ParamArguments.h"

#include "support/ToolRuns.h"

#include <gtest/gtest.h>

namespace
{

using namespace vl::cli;

// Every module off: the chain's output is the input, latency compensated, in
// any host block length, and OUTPUT scales it.
TEST (OfflineRender, OutputLinesUpWithTheInputSampleForSample)
{
    AudioFile file { makeDemoTrack (44100.0, 3.0), 44100.0 };
    BufferInput input (file);
    // 3 s at 44.1 kHz is 132300 samples, a multiple of neither 512 nor 1000, so the input does not
    // end on a block boundary at those sizes.
    for (int block : { 1, 512, 1000 })
    {
        VorlaneProcessor processor;
        // The only switch set here: the exact comparison below relies on the other modules being
        // off by default.
        processor.setParameterPlain ("rs_on", 0.0f);
        vl::test::CollectStage chainOutput (2), delivered (2);
        OutputGainStage gain (-6.0f, 2, delivered);
        RenderRun run;
        run.blockSize = block;
        juce::String error;
        ASSERT_TRUE (renderChain (processor, input, run, chainOutput, error)) << error;
        // The gain runs after the render, in blocks of its own size, so one render serves both the
        // exact check on the chain's output and the scaled check.
        ASSERT_TRUE (vl::test::pushInBlocks (gain, chainOutput.audio, 4096));
        ASSERT_TRUE (chainOutput.finished);
        ASSERT_EQ (chainOutput.audio.getNumSamples(), file.audio.getNumSamples());
        const float scale = juce::Decibels::decibelsToGain (-6.0f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < file.audio.getNumSamples(); i += 7)
            {
                ASSERT_EQ (chainOutput.audio.getSample (ch, i), file.audio.getSample (ch, i))
                    << "block " << block << " channel " << ch << " sample " << i;
                // The tolerance allows for float rounding in the multiplication; the unscaled
                // comparison above has none.
                ASSERT_NEAR (delivered.audio.getSample (ch, i), file.audio.getSample (ch, i) * scale, 1.0e-6f);
            }
    }
}

// What the tool delivers is the chain's output with OUTPUT applied after the
// render, on two threads with the chain's modules split between them. Every
// module on, against a host's plain render through processBlock with that
// OUTPUT from the start: the same samples bit for bit, mono and stereo, at
// OUTPUT values whose gain is not exact in float, in odd host blocks, and on
// one thread when a block observer watches the render.
struct FinalGainCase
{
    double sampleRate;
    int channels;
    int block;
    float outputDb;
    // Last and defaulted, so a case that lists four values runs without an observer.
    bool watched = false;
};

class FinalGain : public ::testing::TestWithParam<FinalGainCase> {};

// Both processors of a comparison must go through this, since one differing setting would break
// the bit-for-bit match.
void setEveryModuleOn (VorlaneProcessor& processor)
{
    for (const char* id : { "eq_on", "de_on", "de_1_on", "rs_on", "bc_on", "mb_on", "tr_on", "sa_on", "st_on", "cl_on" })
        processor.setParameterPlain (id, 1.0f);
    processor.setParameterPlain ("mode", 1.0f);
    processor.setParameterPlain ("bc_thr", -24.0f);
    processor.setParameterPlain ("tr_la", 40.0f);
    processor.setParameterPlain ("eq_b1_g", 4.0f);
    // A permutation of the nine positions 0 to 8, far from ascending, so the comparison also
    // covers a reordered chain.
    processor.requestChainOrder ({ 8, 3, 0, 6, 1, 7, 2, 5, 4 });
}

// A host's render: blocks into processBlock, the latency's worth of silence
// after the input, the first `latency` outputs dropped.
juce::AudioBuffer<float> plainRender (VorlaneProcessor& processor, const juce::AudioBuffer<float>& input, double rate, int block)
{
    const int channels = input.getNumChannels(), length = input.getNumSamples();
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (channels, channels, rate, block);
    processor.prepareToPlay (rate, block);
    // Read after prepareToPlay, because a JUCE processor may set its latency there.
    const int latency = processor.getLatencySamples();
    juce::AudioBuffer<float> output (channels, length), buffer (channels, block);
    juce::MidiBuffer midi;
    // Runs past the input by the latency so that the delayed tail comes out; the last block is cut
    // to what remains.
    for (int start = 0; start < length + latency; start += block)
    {
        const int n = std::min (block, length + latency - start);
        // Resized without keeping its contents or reallocating, so it must be cleared: whatever
        // the copy below doesn't fill has to be silence.
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        // Once start reaches length there is nothing to copy, and length - start would go
        // negative; a block straddling the end copies only the part that exists.
        for (int ch = 0; ch < channels; ++ch)
            if (start < length)
                buffer.copyFrom (ch, 0, input, ch, start, std::min (n, length - start));
        processor.processBlock (buffer, midi);
        // With a latency of 700 and blocks of 512, the first block writes nothing; in the second,
        // i starts at 188 and lands on output sample 512 + 188 - 700 = 0.
        for (int i = std::max (0, latency - start); i < n; ++i)
            for (int ch = 0; ch < channels; ++ch)
                output.setSample (ch, start + i - latency, buffer.getSample (ch, i));
    }
    return output;
}

TEST_P (FinalGain, IsARenderAtThatOutputBitForBit)
{
    const auto& c = GetParam();
    AudioFile file { makeDemoTrack (c.sampleRate, 6.0), c.sampleRate };
    // Keeps the existing samples, so a mono case plays the demo track's first channel.
    file.audio.setSize (c.channels, file.audio.getNumSamples(), true);

    VorlaneProcessor host;
    setEveryModuleOn (host);
    host.setParameterPlain ("out", c.outputDb);
    const auto expected = plainRender (host, file.audio, c.sampleRate, c.block);

    VorlaneProcessor tool;
    setEveryModuleOn (tool);
    tool.setParameterPlain ("out", -2.5f); // what the render itself plays at does not matter
    BufferInput input (file);
    vl::test::CollectStage delivered (c.channels);
    // OUTPUT as the processor reads it: set through the normalised range, a value may come back a float step away.
    OutputGainStage gain (outputGainDb (host), c.channels, delivered);
    RenderRun run;
    run.blockSize = c.block;
    // The hook does nothing; its being set is what makes the render a watched one.
    if (c.watched)
        run.afterEachBlock = [] {};
    juce::String error;
    ASSERT_TRUE (renderChain (tool, input, run, gain, error)) << error;

    ASSERT_EQ (delivered.audio.getNumSamples(), expected.getNumSamples());
    for (int ch = 0; ch < c.channels; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (delivered.audio.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

// The 0 dB case has a gain of exactly 1, so it compares the chain alone; the last case repeats a
// stereo 48 kHz setup with the observer set.
INSTANTIATE_TEST_SUITE_P (Cases, FinalGain,
                          ::testing::Values (FinalGainCase { 48000.0, 2, 512, -1.37f }, FinalGainCase { 44100.0, 2, 1000, 3.3f },
                                             FinalGainCase { 96000.0, 1, 512, -7.9f }, FinalGainCase { 48000.0, 1, 333, 0.0f },
                                             FinalGainCase { 48000.0, 2, 512, -0.4f, true }));

// Tests that call makeDemoTrack twice and compare the results rely on this repeatability.
TEST (OfflineRender, DemoTrackIsDeterministicAndHasHeadroom)
{
    const auto a = makeDemoTrack (48000.0, 4.0);
    const auto b = makeDemoTrack (48000.0, 4.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));
    // The louder channel's sample peak counts, about 0.708 of full scale.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (std::max (a.getMagnitude (0, 0, a.getNumSamples()), a.getMagnitude (1, 0, a.getNumSamples()))), -3.0f, 0.01f);
}

TEST (AudioFiles, WriteThenReadRoundTrips24BitAndFloat)
{
    // createTempFile only picks an unused name, so the directory still has to be created.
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
        // A tolerance of 0 makes the float file's comparison exact.
        const float tolerance = asFloat ? 0.0f : 1.0f / 8388608.0f; // one 24-bit step
        for (int i = 0; i < audio.getNumSamples(); i += 13)
            ASSERT_NEAR (read.audio.getSample (1, i), audio.getSample (1, i), tolerance) << i;
    }

    AudioFile read;
    juce::String error;
    EXPECT_FALSE (readAudioFile (dir.getChildFile ("missing.wav"), read, error));
    EXPECT_TRUE (error.contains ("no such file"));
    // The name ends in .wav but the content is plain text, so the refusal has to come from the
    // content and read differently from a missing file.
    dir.getChildFile ("text.wav").replaceWithText ("hello");
    EXPECT_FALSE (readAudioFile (dir.getChildFile ("text.wav"), read, error));
    EXPECT_TRUE (error.contains ("not a WAV"));
    dir.deleteRecursively();
}

struct SettingCase
{
    const char* text;
    bool ok;
    // Compared, like warns, only when ok is true; refused cases fill both with placeholders.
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

// Out-of-range numbers are accepted at the nearest limit with a warning: bc_thr=-90 becomes -40
// and mode=5 becomes 1. A fraction for a choice, as in mode=0.5, is refused rather than rounded,
// and names match in any letter case.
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
    vl::ChainOrder order {};
    juce::String error;
    EXPECT_TRUE (parseOrder ("8,7,6,5,4,3,2,1,0", order, error));
    EXPECT_EQ (order[0], 8);
    EXPECT_FALSE (parseOrder ("0,1,2", order, error));
    // Nine entries, all in range, but 7 appears twice and 8 is absent, so a check of count and
    // range alone would let it through.
    EXPECT_FALSE (parseOrder ("0,1,2,3,4,5,6,7,7", order, error));
    EXPECT_FALSE (parseOrder ("0,1,2,3,4,5,6,7,x", order, error));
}

} // namespace
