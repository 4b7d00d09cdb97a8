#include "tools/AudioFiles.h"
#include "tools/Delivery.h"
#include "tools/DemoTrack.h"
#include "tools/Resampler.h"
#include "tools/SafeFiles.h"

#include "support/Signals.h"
#include "support/ToolRuns.h"

#include <gtest/gtest.h>

#include <cmath>

// What a self-master is delivered as: the resampler, the 16-bit dither, the
// integer files written exactly, and writes that never leave a broken file.
// The stages stream: any blocks give the same samples.
namespace
{

using namespace vl::cli;

constexpr double kPi = 3.14159265358979323846;

juce::AudioBuffer<float> stereoOf (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> b (2, (int) left.size());
    b.copyFrom (0, 0, left.data(), (int) left.size());
    b.copyFrom (1, 0, right.data(), (int) right.size());
    return b;
}

struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("vorlane-delivery");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// libsoxr keeps a tone's level and frequency, lines the result up with the
// input (a click stays where it was) and makes lround(n * out / in) samples.
TEST (Resampler, KeepsLevelPitchAndTiming)
{
    struct Case
    {
        double from, to;
    };
    for (const auto& c : { Case { 48000.0, 44100.0 }, Case { 44100.0, 96000.0 }, Case { 96000.0, 48000.0 } })
    {
        const int n = (int) c.from * 2;
        auto click = std::vector<float> ((size_t) n, 0.0f);
        click[(size_t) n / 2] = 1.0f;
        const auto input = stereoOf (vl::test::sine (1000.0, c.from, n, 0.5), click);

        vl::test::CollectStage collected (2);
        ResampleStage resampler (c.from, c.to, 2, n, collected);
        ASSERT_TRUE (vl::test::pushInBlocks (resampler, input, n));
        const auto& output = collected.audio;
        ASSERT_EQ (output.getNumSamples(), (int) std::lround (n * c.to / c.from));

        // Streamed in any blocks, the same samples.
        for (int block : { 7, 4096 })
        {
            vl::test::CollectStage streamed (2);
            ResampleStage again (c.from, c.to, 2, n, streamed);
            ASSERT_TRUE (vl::test::pushInBlocks (again, input, block));
            ASSERT_EQ (streamed.audio.getNumSamples(), output.getNumSamples());
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    ASSERT_EQ (streamed.audio.getSample (ch, i), output.getSample (ch, i)) << block << " " << ch << " " << i;
        }

        const int m = output.getNumSamples();
        const double amplitude = vl::test::toneAmplitude (output.getReadPointer (0, m / 4), m / 2, 1000.0, c.to);
        EXPECT_NEAR (20.0 * std::log10 (amplitude / 0.5), 0.0, 0.01) << c.from << " -> " << c.to;

        int peakAt = 0;
        for (int i = 0; i < m; ++i)
            if (std::abs (output.getSample (1, i)) > std::abs (output.getSample (1, peakAt)))
                peakAt = i;
        EXPECT_NEAR (peakAt, m / 2, 1) << c.from << " -> " << c.to;
    }
}

juce::AudioBuffer<float> quantised (const juce::AudioBuffer<float>& input, SampleBits bits, int block)
{
    vl::test::CollectStage collected (input.getNumChannels());
    QuantiseStage quantise (bits, input.getNumChannels(), collected);
    vl::test::pushInBlocks (quantise, input, block);
    return collected.audio;
}

// TPDF dither of one step: a tone of 0.4 steps, which plain rounding turns
// into silence, survives at its level in noise of a quarter step squared;
// every sample lies on the 16-bit grid within 1.5 steps of the input; the
// same audio is always delivered the same, in any blocks.
TEST (Delivery, SixteenBitsAreDitheredOntoTheGrid)
{
    const double step = 1.0 / 32768.0;
    const int n = 96000;
    const auto tone = vl::test::sine (1000.0, 48000.0, n, 0.4 * step);
    const auto input = stereoOf (tone, tone);

    auto a = quantised (input, SampleBits::int16, n);
    const auto b = quantised (input, SampleBits::int16, 333);

    double errorPower = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double q = a.getSample (0, i) / step;
        ASSERT_EQ (q, std::round (q)) << i;
        ASSERT_LE (std::abs (a.getSample (0, i) - input.getSample (0, i)), 1.5 * step) << i;
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
        errorPower += std::pow ((a.getSample (0, i) - input.getSample (0, i)) / step, 2.0);
    }
    EXPECT_NEAR (errorPower / n, 0.25, 0.02); // TPDF (1/6) plus rounding (1/12)
    const double level = vl::test::toneAmplitude (a.getReadPointer (0), n, 1000.0, 48000.0) / step;
    EXPECT_NEAR (level, 0.4, 0.05);
    double lr = 0.0, ll = 0.0, rr = 0.0; // each channel has noise of its own
    for (int i = 0; i < n; ++i)
    {
        const double l = a.getSample (0, i) - input.getSample (0, i), r = a.getSample (1, i) - input.getSample (1, i);
        lr += l * r, ll += l * l, rr += r * r;
    }
    EXPECT_LT (std::abs (lr) / std::sqrt (ll * rr), 0.05);

    // Without dither the same tone rounds to nothing: 24 bits need none.
    a = quantised (input, SampleBits::int24, 4096);
    const double step24 = step / 256.0;
    for (int i = 0; i < n; i += 7)
    {
        const double q = a.getSample (0, i) / step24;
        ASSERT_EQ (q, std::round (q)) << i;
        ASSERT_LE (std::abs (a.getSample (0, i) - input.getSample (0, i)), 0.5 * step24) << i;
    }
}

// Integer files hold exactly the delivered samples, positive and negative,
// in WAV and FLAC (JUCE's own float path moves positive FLAC samples a step).
TEST (AudioFiles, DeliveredSamplesAreWrittenExactly)
{
    TempFolder temp;
    const auto demo = makeDemoTrack (44100.0, 0.5);
    for (auto format : { FileFormat::wav, FileFormat::flac })
        for (auto bits : { SampleBits::int16, SampleBits::int24 })
        {
            Delivery d;
            d.format = format;
            d.bits = bits;
            const auto delivered = quantised (demo, bits, 4096);
            juce::String error;
            const auto file = temp.folder.getChildFile ("x" + d.extension());
            ASSERT_TRUE (writeAudioFile (file, delivered, 44100.0, format, bits, error)) << error;

            AudioFile read;
            ASSERT_TRUE (readAudioFile (file, read, error)) << error;
            ASSERT_EQ (read.audio.getNumSamples(), delivered.getNumSamples());
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < delivered.getNumSamples(); ++i)
                    ASSERT_EQ (read.audio.getSample (ch, i), delivered.getSample (ch, i))
                        << d.extension() << " " << (int) bits << " bits, channel " << ch << " sample " << i;
        }
}

// A FLAC file holds integers only: asked for float samples, the writer says so
// and leaves no file.
TEST (AudioFiles, FlacRefusesFloatSamples)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("x.flac");
    juce::String error;
    EXPECT_FALSE (writeAudioFile (file, makeDemoTrack (44100.0, 0.1), 44100.0, FileFormat::flac, SampleBits::float32, error));
    EXPECT_EQ (error, "cannot write x.flac: a FLAC file holds no 32-bit samples");
    EXPECT_FALSE (file.exists());
}

// A write that fails leaves the old file as it was and nothing beside it; one
// that succeeds replaces it whole.
TEST (SafeFiles, ReplaceOnlyWhenComplete)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("out.txt");
    ASSERT_TRUE (target.replaceWithText ("old"));

    juce::String error;
    EXPECT_FALSE (writeAtomically (target, error, [] (const juce::File& f) {
        f.replaceWithText ("half");
        return juce::String ("disk full");
    }));
    EXPECT_EQ (error, "disk full");
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    // The new file appears under its name only once it is complete.
    EXPECT_TRUE (writeAtomically (target, error, [&target] (const juce::File& f) {
        EXPECT_NE (f, target);
        EXPECT_EQ (f.getParentDirectory(), target.getParentDirectory());
        EXPECT_EQ (target.loadFileAsString(), "old");
        return f.replaceWithText ("new") ? juce::String() : juce::String ("cannot");
    }));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);

    EXPECT_FALSE (writeAtomically (temp.folder.getChildFile ("missing/out.txt"), error, [] (const juce::File&) { return juce::String(); }));
    EXPECT_TRUE (error.contains ("no such folder"));

}

// An output that reaches the input through a link, to the file or to a folder
// on its path, is the input; a copy is not.
TEST (SafeFiles, SeesTheInputThroughLinks)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("in.txt");
    ASSERT_TRUE (target.replaceWithText ("in"));
    const auto copy = temp.folder.getChildFile ("copy.txt");
    ASSERT_TRUE (target.copyFileTo (copy));
    ASSERT_TRUE (copy.setLastModificationTime (target.getLastModificationTime()));

    EXPECT_TRUE (isSameFile (target, temp.folder.getChildFile ("./in.txt")));
    EXPECT_FALSE (isSameFile (target, copy));
    EXPECT_FALSE (isSameFile (target, temp.folder.getChildFile ("other.txt")));

    const auto fileLink = temp.folder.getChildFile ("link.txt");
    const auto folderLink = temp.folder.getSiblingFile (temp.folder.getFileName() + "-link");
    if (! target.createSymbolicLink (fileLink, true) || ! temp.folder.createSymbolicLink (folderLink, true))
        GTEST_SKIP() << "this file system has no links";
    EXPECT_TRUE (isSameFile (target, fileLink));
    EXPECT_TRUE (isSameFile (target, folderLink.getChildFile ("in.txt")));
    EXPECT_TRUE (isSameFile (folderLink.getChildFile ("in.txt"), target));
    folderLink.deleteFile();
}

} // namespace
