/*
 * Checks how a processor stores and recalls whole chains as snapshots, and how it learns each
 * slot's loudness to play the slots equally loud. Learning takes two things that the tests supply
 * by hand: audio through processBlock and a call of updateSnapshotMatch, which stands for a timer
 * tick. playAndTick joins them in that order, so the tests control exactly how much sound lies
 * between two ticks. The loudness tests build on earlier steps within the same test, so their
 * order matters.
 */
#include "plugin/ChainTree.h"
#include "plugin/VorlaneProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace
{

constexpr double kRate = 48000.0;
// A valid order holds each index from 0 to 8 once.
const vl::ChainOrder kReversed { 8, 7, 6, 5, 4, 3, 2, 1, 0 };

// Stereo in and out; this has to run before the first processBlock.
void prepare (VorlaneProcessor& p)
{
    p.setPlayConfigDetails (2, 2, kRate, 512);
    p.prepareToPlay (kRate, 512);
}

// Noise of peak `gain` for `seconds`, then one timer tick.
void playAndTick (VorlaneProcessor& p, double seconds, float gain = 0.3f)
{
    // processBlock works in place, so the block is filled anew on each pass.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Runs whole blocks only: 0.1 s is 4800 samples, which takes 10 blocks or 5120 samples, about
    // 0.107 s.
    for (int done = 0; done < (int) (seconds * kRate); done += 512)
    {
        // Seeded by position, so blocks within a call differ while every call plays the same noise
        // again.
        const auto x = vl::test::whiteNoise (512, gain, (unsigned) done);
        block.copyFrom (0, 0, x.data(), 512);
        block.copyFrom (1, 0, x.data(), 512);
        p.processBlock (block, midi);
    }
    // One tick per call, however long the audio; many ticks need many short calls.
    p.updateSnapshotMatch();
}

class SnapshotsTest : public ::testing::Test
{
protected:
    SnapshotsTest() { prepare (processor); }

    // The :: is needed because this member hides the free function of the same name.
    void playAndTick (double seconds, float gain = 0.3f) { ::playAndTick (processor, seconds, gain); }

    VorlaneProcessor processor;
};

TEST_F (SnapshotsTest, StoreRecallAndClearAWholeChain)
{
    processor.setStyle (3); // builds the starting chain, in the default order
    processor.setParameterPlain ("eq_on", 1.0f);
    processor.setParameterPlain ("bc_thr", -21.5f);
    // Has to follow setStyle, which would put the default order back.
    processor.requestChainOrder (kReversed);
    const auto stored = processor.getCurrentParamSet();
    const auto headline = processor.getHeadline();
    processor.storeSnapshot (1);
    EXPECT_EQ (processor.getActiveSnapshot(), 1);
    EXPECT_TRUE (processor.getSnapshot (1).used);
    EXPECT_EQ (processor.getSnapshot (1).tree["label"].toString(), processor.getSnapshot (1).label);

    // Another style, threshold and active slot, so that recalling slot 1 has something to undo.
    processor.setStyle (0);
    processor.setParameterPlain ("bc_thr", -5.0f);
    processor.storeSnapshot (0);
    processor.recallSnapshot (1);

    EXPECT_EQ (processor.getCurrentParamSet(), stored);
    EXPECT_EQ (processor.getChainOrder(), kReversed);
    EXPECT_EQ (processor.getChainSettings().style, 3);
    EXPECT_EQ (processor.getHeadline(), headline);
    EXPECT_EQ (processor.getActiveSnapshot(), 1);
    // Slots are numbered from 0 and named from A, so slot 1 is B.
    EXPECT_EQ (processor.getBasis().name, "snapshot B");
    EXPECT_EQ (processor.getBasis().fingerprint, vl::fingerprint (stored));

    const auto version = processor.getNotesVersion();
    processor.clearSnapshot (1);
    EXPECT_FALSE (processor.getSnapshot (1).used);
    EXPECT_EQ (processor.getActiveSnapshot(), -1);
    EXPECT_GT (processor.getNotesVersion(), version);

    // Empty or nonexistent slots do nothing.
    const auto before = processor.getCurrentParamSet();
    // Slot 1 was just cleared and 3 was not stored; -1 and 4 lie outside the slots.
    for (int slot : { 1, 3, -1, 4 })
        processor.recallSnapshot (slot);
    processor.storeSnapshot (4);
    processor.clearSnapshot (-1);
    EXPECT_EQ (processor.getCurrentParamSet(), before);
    EXPECT_EQ (processor.getActiveSnapshot(), -1);
}

TEST (SnapshotLabel, TimeThenTheHeadlineAfterFor)
{
    // juce::Time counts months from 0, so 2 is March; only the hour and minute reach the label.
    const juce::Time at (2025, 2, 9, 14, 5);
    EXPECT_EQ (vl::snapshotLabel (at, "Tailored for House / Warm / Normal"), "14:05  House / Warm / Normal");
    EXPECT_EQ (vl::snapshotLabel (at, "Fitted for for Techno"), "14:05  for Techno") << "the first \"for \"";
    // Without "for " in the headline only the time and its two spaces remain.
    EXPECT_EQ (vl::snapshotLabel (at, "Vorlane"), "14:05  ");
}

TEST_F (SnapshotsTest, AnInvalidStoredOrderRecallsTheDefaultOrder)
{
    // Starts from a reversed order, so the default found afterwards must have been set by applying
    // the tree.
    processor.requestChainOrder (kReversed);
    auto tree = processor.makeSnapshotTree();
    // Nine entries, but 0 appears twice and 8 is missing, so checking the count or the range alone
    // would accept it.
    tree.setProperty ("order", "0,0,1,2,3,4,5,6,7", nullptr);
    processor.applyChainTree (tree, "test");
    EXPECT_EQ (processor.getChainOrder(), vl::defaultChainOrder());
}

TEST_F (SnapshotsTest, RecallingResetsTheMeters)
{
    processor.storeSnapshot (0);
    playAndTick (2.0);
    // -100 is the reading of a meter that has measured nothing; without this check the test could
    // pass with no audio measured.
    ASSERT_GT (processor.getMeters().outputLoudness.integrated(), -100.0f);
    processor.recallSnapshot (0);
    EXPECT_EQ (processor.getMeters().outputLoudness.integrated(), -100.0f);
}

// The level of each slot is learned only while it plays, after 3.5 s, with
// COMPARE off and music above -50 LUFS; two or more slots give a trim. The level
// is COMPARE's match: the output's loudness against the input's, here set by OUTPUT.
TEST_F (SnapshotsTest, LoudnessMatchFollowsItsGates)
{
    // Returns a copy, so each call reads the slot as it is now.
    auto slot = [this] (int i) { return processor.getSnapshot (i); };

    processor.setParameterPlain ("out", -2.0f);
    processor.storeSnapshot (0);
    playAndTick (3.0);
    EXPECT_FALSE (slot (0).matchMeasured) << "within 3.5 s";
    playAndTick (1.0);
    ASSERT_TRUE (slot (0).matchMeasured);
    EXPECT_NEAR (slot (0).matchDb, -2.0f, 0.01f) << "output minus input loudness";
    // The first measurement is taken over as it is; smoothing starts with the next one.
    EXPECT_EQ (slot (0).matchDb, processor.getCompareMatchDb());
    EXPECT_EQ (processor.getSnapshotTrimDb(), 0.0f) << "one slot: no trim";

    // Changes OUTPUT without storing, so slot 0 stays active and goes on learning from the louder
    // sound.
    processor.setParameterPlain ("out", -1.0f);
    const float learned = slot (0).matchDb;
    playAndTick (0.1);
    const float d = processor.getCompareMatchDb();
    ASSERT_GT (d, learned + 0.01f) << "the louder output reaches the match";
    // Each later tick closes a twentieth of the gap: from -2 dB with a match of -1.9 dB, the level
    // becomes -1.995 dB.
    EXPECT_FLOAT_EQ (slot (0).matchDb, learned + (d - learned) * 0.05f) << "smoothed";

    const float smoothed = slot (0).matchDb;
    processor.updateSnapshotMatch();
    EXPECT_EQ (slot (0).matchDb, smoothed) << "no audio since the last tick";

    processor.setCompare (true);
    playAndTick (0.1);
    EXPECT_EQ (slot (0).matchDb, smoothed) << "COMPARE on";
    processor.setCompare (false);

    processor.setParameterPlain ("out", 4.0f);
    processor.storeSnapshot (2);
    // Two calls, so the second tick comes after 3.5 s and only the loudness gate can hold it back.
    // A peak of 0.0005 is about -66 dB, which OUTPUT raises to about -62.
    playAndTick (3.0, 0.0005f);
    playAndTick (1.0, 0.0005f);
    EXPECT_FALSE (slot (2).matchMeasured) << "below -50 LUFS";
    EXPECT_EQ (processor.getSnapshotTrimDb(), 0.0f) << "slot C not measured yet";
    playAndTick (4.0);
    ASSERT_TRUE (slot (2).matchMeasured);
    EXPECT_NEAR (slot (2).matchDb, 4.0f, 0.01f);
    // The trim is the first used slot's level minus the active slot's, here about -2 - 4 = -6 dB.
    EXPECT_FLOAT_EQ (processor.getSnapshotTrimDb(), slot (0).matchDb - slot (2).matchDb);

    processor.recallSnapshot (0);
    processor.updateSnapshotMatch();
    EXPECT_EQ (processor.getSnapshotTrimDb(), 0.0f) << "the first used slot against itself";

    processor.recallSnapshot (2);
    processor.setParameterPlain ("out", 24.0f);
    // Many ticks are needed because learning waits 3.5 s after the recall and then moves by a
    // twentieth of the gap each time. Unclamped, the trim would end near -2 - 24 = -26 dB.
    for (int i = 0; i < 200; ++i)
        playAndTick (0.1);
    EXPECT_EQ (processor.getSnapshotTrimDb(), -18.0f) << "clamped";
}

// A session restored into an instance that has played for a while at OUTPUT
// +12 dB: its slots learn their levels from the restored chain only, 3.5 s after
// the restore as after a recall, and the trim is the restored slots' own from
// the first block on. Sessions keep no levels, so they are learned afresh.
TEST_F (SnapshotsTest, ARestoredSessionLearnsItsLevelsFromItsOwnChain)
{
    constexpr float kLevelTolerance = 0.05f; // dB
    // Stores its slots without playing, so A is meant for -6 dB and B for 0 dB, with B active as
    // the last one stored.
    VorlaneProcessor source;
    prepare (source);
    source.setParameterPlain ("out", -6.0f);
    source.storeSnapshot (0);
    source.setParameterPlain ("out", 0.0f);
    source.storeSnapshot (1);
    juce::MemoryBlock session;
    source.getStateInformation (session);

    // Gives this instance levels of its own, A at 0 dB and B at +12 dB, so its trim of -12 dB is
    // easy to tell from the session's -6 dB should anything survive the restore.
    processor.storeSnapshot (0);
    playAndTick (4.0);
    processor.setParameterPlain ("out", 12.0f);
    processor.storeSnapshot (1);
    playAndTick (4.0);
    ASSERT_NEAR (processor.getSnapshotTrimDb(), -12.0f, kLevelTolerance) << "this instance's own trim";

    processor.setStateInformation (session.getData(), (int) session.getSize());
    ASSERT_EQ (processor.getActiveSnapshot(), 1);
    EXPECT_EQ (processor.getSnapshotTrimDb(), 0.0f) << "no restored slot has a level yet";

    auto b = [this] { return processor.getSnapshot (1); };
    // The sample count is taken as a starting mark, so time is measured from the restore and not
    // from the start of the test.
    const auto restoredAt = processor.getSamplesProcessed();
    auto played = [&] { return (double) (processor.getSamplesProcessed() - restoredAt) / kRate; };
    // Each pass plays 5120 samples, so the loop stops after 32 passes at about 3.41 s, still short
    // of 3.5 s.
    while (played() < 3.4)
    {
        playAndTick (0.1);
        ASSERT_FALSE (b().matchMeasured) << "learnt " << b().matchDb << " dB " << played() << " s after the restore";
        ASSERT_EQ (processor.getSnapshotTrimDb(), 0.0f);
    }
    // Brings the total to about 4 s, past the gate.
    playAndTick (0.6);
    ASSERT_TRUE (b().matchMeasured);
    EXPECT_NEAR (b().matchDb, 0.0f, kLevelTolerance) << "slot B plays at OUTPUT 0 dB";

    // A has no level yet and needs its own 3.5 s of playing before a trim between the two is
    // possible.
    processor.recallSnapshot (0);
    playAndTick (4.0);
    EXPECT_NEAR (processor.getSnapshot (0).matchDb, -6.0f, kLevelTolerance);
    EXPECT_EQ (processor.getSnapshotTrimDb(), 0.0f) << "the first slot against itself";

    processor.recallSnapshot (1);
    // Read before any new audio or tick: both levels are known, so the trim is -6 - 0 = -6 dB
    // straight away.
    EXPECT_NEAR (processor.getSnapshotTrimDb(), -6.0f, kLevelTolerance) << "at once on recall";
    // 60 ticks cover about 6.4 s, so the trim is watched both before B starts learning again at
    // 3.5 s and after.
    for (int tick = 0; tick < 60; ++tick)
    {
        playAndTick (0.1);
        ASSERT_NEAR (processor.getSnapshotTrimDb(), -6.0f, kLevelTolerance) << "after " << tick + 1 << " ticks on B";
    }
}

} // namespace
