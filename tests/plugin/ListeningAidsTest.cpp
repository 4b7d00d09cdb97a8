#include "core/ParamTable.h"
#include "plugin/VorlaneProcessor.h"
#include "support/GestureLog.h"
#include "support/NamedCase.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using vl::test::StereoSignal;

constexpr double kRate = 48000.0;

// The listening aids as the processor plays them: after the output meters, in
// real time only, never saved.
class ListeningAidsTest : public ::testing::Test
{
protected:
    // A chain that changes the sound, so that COMPARE and DELTA have something to show.
    static void configure (VorlaneProcessor& p)
    {
        for (const auto& [id, value] : { std::pair { "eq_on", 1.0f }, { "eq_b2_f", 1000.0f }, { "eq_b2_g", 9.0f },
                                         { "rs_on", 1.0f }, { "rs_depth", 12.0f }, { "out", -3.0f } })
            p.setParameterPlain (id, value);
    }

    static void prepare (VorlaneProcessor& p, bool offline)
    {
        p.setNonRealtime (offline);
        p.setRateAndBufferSizeDetails (kRate, 512);
        p.prepareToPlay (kRate, 512);
    }

    static void switchOnEveryAid (VorlaneProcessor& p)
    {
        for (auto set : { &VorlaneProcessor::setCompare, &VorlaneProcessor::setMono, &VorlaneProcessor::setSide,
                           &VorlaneProcessor::setSmall, &VorlaneProcessor::setLoud, &VorlaneProcessor::setDelta })
            (p.*set) (true);
        p.setBandSolo (3);
    }

    // Plays `x` in host blocks of 512 (bypassed by the host if asked).
    static StereoSignal play (VorlaneProcessor& p, StereoSignal x, bool hostBypass = false)
    {
        juce::MidiBuffer midi;
        for (size_t pos = 0; pos < x.left.size(); pos += 512)
        {
            const int n = (int) std::min<size_t> (512, x.left.size() - pos);
            float* channels[] = { x.left.data() + pos, x.right.data() + pos };
            juce::AudioBuffer<float> block (channels, 2, n);
            if (hostBypass)
                p.processBlockBypassed (block, midi);
            else
                p.processBlock (block, midi);
        }
        return x;
    }

    // Stereo music stand-in: noise with a tone, different in each channel.
    static StereoSignal music (double seconds, unsigned seed = 3)
    {
        const int n = (int) (seconds * kRate);
        StereoSignal x { vl::test::whiteNoise (n, 0.2, seed), vl::test::whiteNoise (n, 0.2, seed + 1) };
        const auto tone = vl::test::sine (1000.0, kRate, n, 0.2);
        for (int i = 0; i < n; ++i)
        {
            x.left[(size_t) i] += tone[(size_t) i];
            x.right[(size_t) i] += 0.5f * tone[(size_t) i];
        }
        return x;
    }

    // Tones whose every 100 ms is alike, so that the loudness readings hold still
    // and COMPARE's match settles exactly.
    static StereoSignal steadyTones (double seconds)
    {
        const int n = (int) (seconds * kRate);
        StereoSignal x { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        for (const auto& [f, a, b] : { std::tuple { 130.0, 0.1, 0.2 }, { 1000.0, 0.2, 0.1 }, { 4410.0, 0.05, 0.05 } })
        {
            const auto left = vl::test::sine (f, kRate, n, a), right = vl::test::sine (f, kRate, n, b, 1.0);
            for (int i = 0; i < n; ++i)
            {
                x.left[(size_t) i] += left[(size_t) i];
                x.right[(size_t) i] += right[(size_t) i];
            }
        }
        return x;
    }

    // Largest difference between the tail of y and the input `delay` samples earlier, scaled.
    static double tailError (const StereoSignal& y, const StereoSignal& x, int delay, double scale, int tail)
    {
        double worst = 0.0;
        for (size_t i = y.left.size() - (size_t) tail; i < y.left.size(); ++i)
        {
            worst = std::max (worst, std::abs (y.left[i] - scale * x.left[i - (size_t) delay]));
            worst = std::max (worst, std::abs (y.right[i] - scale * x.right[i - (size_t) delay]));
        }
        return worst;
    }

    // Snapshot A at OUTPUT -3 dB, then B at -9 dB, each played long enough to learn
    // its level: B plays 6 dB up, at A's loudness.
    void learnSnapshotTrim()
    {
        configure (processor);
        prepare (processor, false);
        processor.storeSnapshot (0);
        play (processor, music (4.0));
        processor.updateSnapshotMatch();
        processor.setParameterPlain ("out", -9.0f);
        processor.storeSnapshot (1);
        play (processor, music (4.0));
        processor.updateSnapshotMatch();
        ASSERT_NEAR (processor.getSnapshotTrimDb(), 6.0f, 0.05f);
    }

    VorlaneProcessor processor;
};

// Every aid on, with a snapshot trim in place: an offline render is the render
// with none, bit for bit; played in real time the aids are heard.
TEST_F (ListeningAidsTest, AnOfflineRenderPlaysNoAid)
{
    ASSERT_NO_FATAL_FAILURE (learnSnapshotTrim());
    switchOnEveryAid (processor);

    VorlaneProcessor plain;
    configure (plain);
    plain.setParameterPlain ("out", -9.0f);
    prepare (plain, true);
    const auto x = music (3.0, 11);
    const auto expected = play (plain, x);

    prepare (processor, true);
    const auto rendered = play (processor, x);
    EXPECT_EQ (rendered.left, expected.left);
    EXPECT_EQ (rendered.right, expected.right);

    prepare (processor, false);
    const auto heard = play (processor, x);
    const auto difference = vl::test::largestDifference (heard, expected);
    EXPECT_GT (difference.largest, 0.1) << "the aids are heard in real time";
}

// A host may switch to offline without preparing again: the very first offline
// block is already the plain render, whatever was heard a moment before. DELTA
// is left out: it plays through the modules after the suppressor, which hold the
// removed signal for their latency until a prepare.
TEST_F (ListeningAidsTest, GoingOfflineWithoutAPrepareDropsTheAidsAtOnce)
{
    struct Case
    {
        const char* name;
        void (*switchOn) (VorlaneProcessor&);
    };
    const Case cases[] = {
        { "COMPARE", [] (VorlaneProcessor& p) { p.setCompare (true); } },
        { "every aid but DELTA", [] (VorlaneProcessor& p) { switchOnEveryAid (p); p.setDelta (false); } },
    };
    for (const auto& c : cases)
    {
        VorlaneProcessor heard, plain;
        for (auto* p : { &heard, &plain })
        {
            configure (*p);
            prepare (*p, false);
        }
        c.switchOn (heard);
        const auto x = music (2.0);
        ASSERT_GT (vl::test::largestDifference (play (heard, x), play (plain, x)).largest, 0.1) << c.name << " is heard";

        heard.setNonRealtime (true);
        plain.setNonRealtime (true);
        const auto block = music (512.0 / kRate, 5);
        const auto rendered = play (heard, block), expected = play (plain, block);
        const auto difference = vl::test::largestDifference (rendered, expected);
        EXPECT_EQ (difference.largest, 0.0) << c.name << ", at sample " << difference.at;
    }
}

// The snapshot trim is heard in real time, on top of the processed output.
TEST_F (ListeningAidsTest, TheSnapshotTrimIsHeard)
{
    ASSERT_NO_FATAL_FAILURE (learnSnapshotTrim());
    prepare (processor, false);
    VorlaneProcessor plain;
    configure (plain);
    plain.setParameterPlain ("out", -9.0f);
    prepare (plain, false);

    const auto x = music (1.0, 11);
    const auto y = play (processor, x);
    const auto expected = play (plain, x);
    EXPECT_LT (vl::test::largestDifference (y.left, expected.left, vl::test::fromDb (processor.getSnapshotTrimDb())).largest, 1.0e-6);
}

// COMPARE plays the input before the chain, aligned with its latency, at the
// output's loudness; the meters still read the processed output.
TEST_F (ListeningAidsTest, CompareHearsTheAlignedInputAtTheOutputsLoudness)
{
    configure (processor);
    prepare (processor, false);
    processor.setCompare (true);
    const auto x = steadyTones (6.0);
    const auto y = play (processor, x);

    const auto& meters = processor.getMeters();
    const float matchDb = processor.getCompareMatchDb();
    EXPECT_NEAR (matchDb, meters.outputLoudness.shortTerm.load() - meters.inputLoudness.shortTerm.load(), 1.0e-4);
    // The loudest tone (1 kHz) gains the bell's 9 dB, loses the suppressor's 12 dB (a
    // steady tone alone stands far out of its surroundings) and OUTPUT's 3 dB.
    EXPECT_NEAR (matchDb, -6.0f, 1.5f);
    EXPECT_LT (tailError (y, x, processor.getLatencySamples(), vl::test::fromDb (matchDb), (int) kRate / 2), 1.0e-5);
}

// DELTA: with nothing to remove (depth 0) the resonance suppressor's removed
// signal is silence; DELTA off brings the music back.
TEST_F (ListeningAidsTest, DeltaPlaysWhatTheResonanceSuppressorRemoves)
{
    processor.setParameterPlain ("rs_on", 1.0f);
    processor.setParameterPlain ("rs_depth", 0.0f);
    prepare (processor, false);
    processor.setDelta (true);
    const auto x = music (2.0);
    const auto removed = play (processor, x);
    EXPECT_LT (vl::test::rms (removed.left.data() + (int) kRate, (int) kRate), 1.0e-5);

    processor.setDelta (false);
    const auto y = play (processor, x);
    EXPECT_LT (tailError (y, x, processor.getLatencySamples(), 1.0, (int) kRate), 1.0e-5);
}

// The host's bypass plays the input, whatever the user listens through.
TEST_F (ListeningAidsTest, HostBypassPlaysTheInputWhateverTheAids)
{
    prepare (processor, false);
    processor.setMono (true);
    processor.setLoud (true);
    const auto x = music (1.0);
    const auto y = play (processor, x, true);
    EXPECT_EQ (tailError (y, x, processor.getLatencySamples(), 1.0, (int) kRate / 2), 0.0);
}

TEST_F (ListeningAidsTest, AidsAreNeverSaved)
{
    juce::MemoryBlock without, with;
    processor.getStateInformation (without);
    switchOnEveryAid (processor);
    processor.getStateInformation (with);
    EXPECT_EQ (with, without);

    processor.switchOffListeningAids();
    EXPECT_FALSE (processor.isCompareOn() || processor.isMonoOn() || processor.isSideOn() || processor.isSmallOn()
                  || processor.isLoudOn() || processor.isDeltaOn());
    EXPECT_EQ (processor.getBandSolo(), 0);
}

//==============================================================================
// TRIM TO TARGET

struct Trim
{
    int mode;
    float outDb, inputPeakDb;
    bool shift;
    float expectedOutDb; // OUTPUT afterwards
    bool edits;
};
using TrimCase = vl::test::NamedCase<Trim>;

class TrimToTargetTest : public ListeningAidsTest, public ::testing::WithParamInterface<TrimCase>
{
};

TEST_P (TrimToTargetTest, SetsOutputFromTheTruePeakHoldAndResetsTheMeters)
{
    const auto& c = GetParam().data;
    processor.setParameterPlain ("mode", (float) c.mode);
    processor.setParameterPlain ("out", c.outDb);
    prepare (processor, false);
    // A 100 Hz sine: its true peak is its amplitude.
    const auto tone = vl::test::sine (100.0, kRate, (int) kRate, vl::test::fromDb (c.inputPeakDb));
    play (processor, { tone, tone });
    const auto& meters = processor.getMeters();
    ASSERT_NEAR (vl::TruePeakMeter::toDb (meters.outputTruePeak.peak.load()), c.inputPeakDb + c.outDb, 0.01);

    vl::test::GestureLog log;
    static_cast<juce::AudioProcessor&> (processor).addListener (&log);
    processor.trimToTarget (c.shift);
    static_cast<juce::AudioProcessor&> (processor).removeListener (&log);

    EXPECT_NEAR (processor.getCurrentParamSet().out, c.expectedOutDb, 0.01);
    EXPECT_EQ (log.joined(), c.edits ? vl::test::GestureLog::oneEdit (vl::findParameterIndex ("out")) : juce::String());
    EXPECT_EQ (meters.outputTruePeak.peak.load(), 0.0f);
    EXPECT_EQ (meters.inputTruePeak.peak.load(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TrimToTargetTest,
    ::testing::Values (TrimCase { "SelfMasterHoldAtMinusHalf", { 1, 0.0f, -0.5f, false, -2.5f, true } },
                       TrimCase { "HandOffHoldAtMinusHalf", { 0, 0.0f, -0.5f, false, -5.5f, true } },
                       TrimCase { "RaisesAQuietOutput", { 1, -10.0f, -20.0f, false, 17.0f, true } },
                       TrimCase { "ClampedAtPlus24", { 1, 20.0f, -40.0f, false, 24.0f, true } },
                       TrimCase { "ShiftOnlyResetsTheMeters", { 1, 0.0f, -0.5f, true, 0.0f, false } },
                       TrimCase { "NoSignalOnlyResetsTheMeters", { 1, -24.0f, -60.0f, false, -24.0f, false } }),
    vl::test::CaseName());

} // namespace
