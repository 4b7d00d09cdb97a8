#include "core/PeakTargets.h"
#include "core/TruePeakMeter.h"
#include "tools/DemoTrack.h"
#include "tools/Mastering.h"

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

MasterOutcome master (const AudioFile& file, int mode, bool asPlugin, const Delivery& delivery = {})
{
    MasterOptions options;
    options.mode = mode;
    options.listenFromSeconds = 0.0;
    options.asPlugin = asPlugin;
    options.delivery = delivery;
    return masterTrack (file, options);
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

    const auto plugin = master (file, 0, true);
    ASSERT_TRUE (plugin.built);
    EXPECT_GT (plugin.measured.truePeakDb, target + 3.0f); // what the plug-in alone would deliver
    EXPECT_EQ (plugin.outputLoweredDb, 0.0f);
    EXPECT_FALSE (hasWholeFileNote (plugin));

    const auto truth = master (file, 0, false);
    ASSERT_TRUE (truth.built);
    EXPECT_NEAR (truth.measured.truePeakDb, target, 0.05f);
    EXPECT_NEAR (livePeakDb (truth.output), target, 0.05f); // the file as written, measured apart
    EXPECT_NEAR (truth.outputLoweredDb, plugin.measured.truePeakDb - target, 0.05f);
    EXPECT_FLOAT_EQ (truth.parameters.out, plugin.parameters.out - truth.outputLoweredDb);
    EXPECT_TRUE (hasWholeFileNote (truth));

    // Only OUTPUT moved: the result is the plug-in's, scaled.
    const float gain = juce::Decibels::decibelsToGain (-truth.outputLoweredDb);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < file.audio.getNumSamples(); i += 101)
            ASSERT_NEAR (truth.output.getSample (ch, i), plugin.output.getSample (ch, i) * gain, 2.0e-7f) << ch << " " << i;
}

// SELF-MASTER delivered at 44.1 kHz in 16 bits: the promise holds after the
// resampler and the dither, on the samples that are written.
TEST (WholeFileTruth, HoldsOnTheDeliveredSamples)
{
    Delivery delivery;
    delivery.bits = SampleBits::int16;
    delivery.sampleRate = 44100.0;
    const auto truth = master (louderAtTheEnd(), 1, false, delivery);
    ASSERT_TRUE (truth.built);
    EXPECT_EQ (truth.outputRate, 44100.0);
    EXPECT_EQ (truth.output.getNumSamples(), (int) std::lround (30.0 * 44100.0));
    EXPECT_LE (livePeakDb (truth.output), vl::peakTargetDbtp (1) + 0.05f);
    EXPECT_GE (livePeakDb (truth.output), vl::peakTargetDbtp (1) - 0.1f);
    EXPECT_GT (truth.outputLoweredDb, 0.1f); // the clipper shaves part of the louder end
}

} // namespace
