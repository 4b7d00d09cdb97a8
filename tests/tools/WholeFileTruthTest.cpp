#include "core/PeakTargets.h"
#include "core/TruePeakMeter.h"
#include "tools/DemoTrack.h"
#include "tools/Mastering.h"

#include "support/ToolRuns.h"

#include <gtest/gtest.h>

#include <cmath>

// LISTEN hears 20 s; `master` holds the mode's peak promise on the whole file
// as written. The track here is 6 dB louder in its last 10 s, which the
// listened window (from 0 s) never reaches.
namespace
{

using namespace vl::cli;

AudioFile louderAtTheEnd()
{
    AudioFile file;
    file.sampleRate = 48000.0;
    file.audio = makeDemoTrack (file.sampleRate, 30.0);
    const int louderFrom = (int) (20.0 * file.sampleRate);
    file.audio.applyGain (0, louderFrom, 0.5f);
    return file;
}

vl::test::Mastered master (const AudioFile& file, int mode, bool asPlugin, const Delivery& delivery = {},
                           const MasterHooks& hooks = {})
{
    MasterOptions options;
    options.mode = mode;
    options.listenFromSeconds = 0.0;
    options.asPlugin = asPlugin;
    options.delivery = delivery;
    return vl::test::masterInMemory (file, options, nullptr, hooks);
}

float livePeakDb (const juce::AudioBuffer<float>& audio)
{
    vl::TruePeakMeter meter;
    meter.process (audio.getReadPointer (0), audio.getReadPointer (1), audio.getNumSamples());
    return vl::TruePeakMeter::toDb (meter.peak.load());
}

bool hasWholeFileNote (const MasterOutcome& outcome)
{
    for (const auto& note : outcome.notes)
        if (note.module == -1 && note.text.startsWith ("The whole file peaks at"))
            return true;
    return false;
}

TEST (WholeFileTruth, OutputIsLoweredUntilTheWholeFileKeepsThePromise)
{
    const auto file = louderAtTheEnd();
    const float target = vl::peakTargetDbtp (0);

    const auto [plugin, pluginOutput] = master (file, 0, true);
    ASSERT_TRUE (plugin.built);
    EXPECT_GT (plugin.measured.truePeakDb, target + 3.0f); // what the plug-in alone would deliver
    EXPECT_EQ (plugin.outputLoweredDb, 0.0f);
    EXPECT_FALSE (hasWholeFileNote (plugin));

    const auto [truth, truthOutput] = master (file, 0, false);
    ASSERT_TRUE (truth.built);
    EXPECT_NEAR (truth.measured.truePeakDb, target, 0.05f);
    EXPECT_NEAR (livePeakDb (truthOutput.audio), target, 0.05f); // the file as written, measured apart
    EXPECT_NEAR (truth.outputLoweredDb, plugin.measured.truePeakDb - target, 0.05f);
    EXPECT_FLOAT_EQ (truth.parameters.out, plugin.parameters.out - truth.outputLoweredDb);
    EXPECT_TRUE (hasWholeFileNote (truth));

    // Only OUTPUT moved: the result is the plug-in's, scaled.
    const float gain = juce::Decibels::decibelsToGain (-truth.outputLoweredDb);
    ASSERT_EQ (truthOutput.audio.getNumSamples(), file.audio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < file.audio.getNumSamples(); i += 101)
            ASSERT_NEAR (truthOutput.audio.getSample (ch, i), pluginOutput.audio.getSample (ch, i) * gain, 2.0e-7f) << ch << " " << i;
}

// A lower OUTPUT is delivered from the first render's spooled output, or, when
// the processor's render is watched (the overview picture), by rendering
// again: the same file either way, resampled and dithered.
TEST (WholeFileTruth, SpoolAndSecondRenderDeliverTheSameFile)
{
    Delivery delivery;
    delivery.bits = SampleBits::int16;
    delivery.sampleRate = 44100.0;
    int renders = 0;
    MasterHooks watched;
    watched.renderStarts = [&renders] { ++renders; };
    watched.afterEachBlock = [] {};

    const auto spooled = master (louderAtTheEnd(), 1, false, delivery);
    const auto rendered = master (louderAtTheEnd(), 1, false, delivery, watched);
    ASSERT_TRUE (spooled.outcome.built && rendered.outcome.built);
    EXPECT_GT (spooled.outcome.outputLoweredDb, 0.1f);
    EXPECT_EQ (rendered.outcome.outputLoweredDb, spooled.outcome.outputLoweredDb);
    EXPECT_GE (renders, 2);
    ASSERT_EQ (rendered.output.audio.getNumSamples(), spooled.output.audio.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < spooled.output.audio.getNumSamples(); ++i)
            ASSERT_EQ (rendered.output.audio.getSample (ch, i), spooled.output.audio.getSample (ch, i)) << ch << " " << i;
}

// SELF-MASTER delivered at 44.1 kHz in 16 bits: the promise holds after the
// resampler and the dither, on the samples that are written.
TEST (WholeFileTruth, HoldsOnTheDeliveredSamples)
{
    Delivery delivery;
    delivery.bits = SampleBits::int16;
    delivery.sampleRate = 44100.0;
    const auto [truth, output] = master (louderAtTheEnd(), 1, false, delivery);
    ASSERT_TRUE (truth.built);
    EXPECT_EQ (truth.outputRate, 44100.0);
    EXPECT_EQ (output.sampleRate, 44100.0);
    EXPECT_EQ (output.audio.getNumSamples(), (int) std::lround (30.0 * 44100.0));
    EXPECT_LE (livePeakDb (output.audio), vl::peakTargetDbtp (1) + 0.05f);
    EXPECT_GE (livePeakDb (output.audio), vl::peakTargetDbtp (1) - 0.1f);
    EXPECT_GT (truth.outputLoweredDb, 0.1f); // the clipper shaves part of the louder end
}

} // namespace
