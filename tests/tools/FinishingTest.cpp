/*
 * Runs programmes through the delivery chain into a spool at the delivery rate, finishes them to a
 * loudness target and reads the written file back. Each route pairs an input rate with a delivery
 * rate and a bit depth. The spool must be filled before its reader feeds the finishing stage, and
 * the same reader then serves a second delivery from the plan's limiter settings. The checks cover
 * length, true peak by two measurements, loudness, and equality of both deliveries sample by
 * sample.
 */
#include "tools/ChainOutputSpool.h"
#include "tools/DemoTrack.h"
#include "tools/Finishing.h"
#include "tools/Measurement.h"

#include "support/ReferenceTruePeak.h"
#include "support/ToolRuns.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

// The finishing stage as the tool delivers it: the file as written, after the
// rate conversion and the 16-bit dither, lands on the loudness and keeps under
// the ceiling.
namespace
{

using namespace vl::cli;

struct Route
{
    double from, to;
    SampleBits bits;
    bool noise = false; // clipped noise instead of the demo track
};

// Clipped white noise: inter-sample peaks everywhere, content up to the Nyquist frequency.
juce::AudioBuffer<float> clippedNoise (double rate, double seconds)
{
    // The channels get different seeds, so their noise and their peaks do not coincide.
    juce::AudioBuffer<float> b (2, (int) (rate * seconds));
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto x = vl::test::whiteNoise (b.getNumSamples(), 0.5, (unsigned) ch + 1);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, std::clamp (x[(size_t) i], -0.3f, 0.3f));
    }
    return b;
}

// The destructor clears the folder even when a failed ASSERT leaves the test early.
struct TempFolder
{
    juce::File folder = juce::File::createTempFile ("vorlane-finishing");
    TempFolder() { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
};

// A pending file's samples as they were written.
juce::AudioBuffer<float> readBack (const PendingFile& file)
{
    // A failed read is not reported here; the test's check of the frame count catches it.
    AudioFile read;
    juce::String error;
    readAudioFile (file.getTemporary(), read, error);
    return read.audio;
}

std::string nameOf (const Route& r)
{
    return std::string (r.noise ? "noise " : "demo ") + std::to_string ((int) r.from) + " -> " + std::to_string ((int) r.to) + " Hz, "
         + std::to_string ((int) r.bits) + " bits";
}

TEST (Finishing, WrittenFileKeepsTheCeilingAfterResamplingAndDither)
{
    const vl::LoudnessTarget target { -9.0, -1.0 };
    // The reference meter returns a linear amplitude, so the ceiling is converted once: -1 dB is
    // about 0.891.
    const double ceiling = std::pow (10.0, target.ceilingDb / 20.0);
    for (const auto& route : { Route { 48000.0, 44100.0, SampleBits::int16 }, Route { 96000.0, 44100.0, SampleBits::int16 },
                               Route { 44100.0, 48000.0, SampleBits::int24 }, Route { 48000.0, 48000.0, SampleBits::int16 },
                               Route { 44100.0, 96000.0, SampleBits::float32 }, Route { 48000.0, 44100.0, SampleBits::int16, true },
                               Route { 96000.0, 48000.0, SampleBits::int16, true } })
    {
        const auto programme = route.noise ? clippedNoise (route.from, 3.0) : makeDemoTrack (route.from, 6.0);
        Delivery delivery;
        delivery.bits = route.bits;
        delivery.sampleRate = route.to;
        // Declared ahead of the tries and the spool so that it is destroyed after them, when they
        // are done with the files in the folder.
        TempFolder temp;
        OutputTries tries (temp.folder.getChildFile ("finished.wav"), delivery, route.to, 2);
        // The chain's output at the delivery rate, kept for the plan's passes.
        ChainOutputSpool spool (tries.getTarget(), 2, route.to);
        ProgrammeStages atDeliveryRate (delivery, { route.from, 2, programme.getNumSamples() }, 0.0f, nullptr, spool);
        // The whole programme goes in before the reader is made, since the finishing stage reads
        // it back from the spool.
        ASSERT_TRUE (vl::test::pushInBlocks (atDeliveryRate.input(), programme, 4096));
        ChainOutputSpool::Reader reader (spool);
        FinishedDelivery finished;
        juce::String error;
        ASSERT_TRUE (finishAndDeliver (reader, target, tries, finished, error)) << error;
        const auto out = readBack (*tries.written);

        // Resampling must keep the duration to the nearest frame: 6 s at 48000 Hz are 288000
        // frames and become 264600 at 44100 Hz.
        ASSERT_EQ (out.getNumSamples(), (int) std::lround (programme.getNumSamples() * route.to / route.from)) << nameOf (route);
        EXPECT_LE (finished.measured.truePeakDb, target.ceilingDb) << nameOf (route);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            EXPECT_LE (vl::test::referenceTruePeak (out.getReadPointer (ch), out.getNumSamples()), ceiling)
                << nameOf (route) << ", channel " << ch << " (16x reference)";
        // Loudness may miss by 0.02 either way, while the peak checks above allow nothing over the
        // ceiling.
        EXPECT_NEAR (finished.measured.lufsIntegrated, target.lufs, 0.02) << nameOf (route);
        EXPECT_EQ (finished.corrections, 0) << nameOf (route);
        // The plan's own settings deliver the same file again.
        vl::LimiterReduction reduction;
        // Exact equality below also requires the dither to repeat from one delivery to the next.
        ASSERT_TRUE (deliverFinished (reader, finished.plan.limiter, tries, reduction, error)) << error;
        const auto delivered = readBack (*tries.written);
        ASSERT_EQ (delivered.getNumSamples(), out.getNumSamples());
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (delivered.getSample (ch, i), out.getSample (ch, i)) << nameOf (route) << " at " << i;
    }
}

} // namespace
