/*
 * Drives a processor's LISTEN cycle from the test's own thread: audio goes in block by block, and
 * a manual timer tick stands in for the running timer. A cycle starts a capture, plays demo audio
 * into it, ends the capture and then ticks until the state is idle, because the worker's result is
 * applied on a tick. Around that path the tests check what a change of genre, style, mode or
 * recipe does with and without a stored analysis, and which results may land after a newer request
 * or a restored session. The last tests stop the worker partway, to look at its locking and at
 * destroying the processor while it works.
 */
#include "plugin/VorlaneProcessor.h"
#include "support/AllocationCounter.h"
#include "tools/DemoTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{

// Shared by the demo track, the processor and the conversion from seconds to samples, so that
// seconds played and seconds captured can be compared directly.
constexpr double kRate = 48000.0;

// A prepared processor, audio fed in host blocks, the timer driven by hand.
class ListenTest : public ::testing::Test
{
protected:
    ListenTest()
    {
        processor.setPlayConfigDetails (2, 2, kRate, 512);
        processor.prepareToPlay (kRate, 512);
    }

    // Feeds audio without ticking the timer, so a test decides for itself when a full capture is
    // handed over. A gain of 0 gives silence while the position in the track still moves on. Five
    // seconds are 240000 samples: 468 blocks of 512 and a last one of 384.
    void play (double seconds, float gain = 1.0f)
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        const int total = (int) (seconds * kRate);
        for (int done = 0; done < total; done += 512)
        {
            const int n = std::min (512, total - done);
            // Shrinks the block for a short last round; the final argument lets the buffer keep
            // its allocation. Old content need not survive, since the copy below fills all n
            // samples of both channels.
            block.setSize (2, n, false, false, true);
            // The modulus keeps the start at least 513 samples before the end of the track, so a
            // block of up to 512 samples cannot read past it, and long plays wrap round to the
            // beginning.
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, track.getReadPointer (ch, (position + done) % (track.getNumSamples() - 512)), n, gain);
            processor.processBlock (block, midi);
        }
        // Carried over between calls, so two plays in a row continue through the track instead of
        // repeating its opening.
        position += total;
    }

    // Ticks the timer until the worker has finished and its result is applied.
    bool waitUntilIdle (int timeoutMs = 20000)
    {
        // Unsigned subtraction of the millisecond counter gives the right elapsed time even if the
        // counter wraps during the wait.
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
        {
            // Ticks before looking at the state, since without a tick a finished result would not
            // be applied. A processor that is already idle returns true after this one tick, so
            // callers must have set work going first.
            processor.runTimerTick();
            if (processor.getCaptureState() == VorlaneProcessor::kIdle)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    }

    // Built on the first call and shared by the tests of this fixture: gtest makes a new fixture
    // object for each test, and a function-local static spares them from generating 24 seconds of
    // audio again.
    static const juce::AudioBuffer<float>& demoTrack()
    {
        static const auto demo = vl::cli::makeDemoTrack (kRate, 24.0);
        return demo;
    }

    const juce::AudioBuffer<float>& track = demoTrack();
    int position = 0;
    VorlaneProcessor processor;
};

// Five seconds fall short of the six an analysis needs, so ending the capture must go straight to
// idle within the call. The tick afterwards gives a wrongly started analysis the chance to show
// up.
TEST_F (ListenTest, PressingAgainBeforeSixSecondsCancels)
{
    processor.startListen (false);
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing);
    play (5.0);
    // The tolerance of 0.02 s is 960 samples, a little under two host blocks.
    EXPECT_NEAR (processor.getCapturedSeconds(), 5.0, 0.02);
    processor.finishCapture();
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kIdle);
    processor.runTimerTick();
    EXPECT_FALSE (processor.hasAnalysis());
}

TEST_F (ListenTest, PressingAgainAfterSevenSecondsAnalysesThem)
{
    const auto versionBefore = processor.getNotesVersion();
    // Both values are set before LISTEN starts and read again once the chain is applied, so a
    // build that wrote its own INPUT or MODE would show.
    processor.setParameterPlain ("in", 1.5f);
    processor.setParameterPlain ("mode", 1.0f);
    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (processor.hasAnalysis());
    EXPECT_NEAR (processor.getAnalysis().seconds, 7.0, 0.02);
    EXPECT_GT (processor.getNotesVersion(), versionBefore);

    // LISTEN never changes INPUT or MODE; the meters restart.
    const auto params = processor.getCurrentParamSet();
    EXPECT_FLOAT_EQ (params.in, 1.5f);
    EXPECT_EQ (params.mode, 1);
    // -100 is the reading of a meter that has measured nothing. No audio is played after the
    // result is applied, so the restarted meter has had nothing to fill it.
    EXPECT_EQ (processor.getMeters().inputLoudness.integrated(), -100.0f);
    const auto notes = processor.getNotes();
    EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [] (const vl::Note& n) { return n.text.startsWith ("SELF-MASTER: output"); }))
        << "built for the MODE the host set";
}

// Checks both limits of what counts as captured: 3 s of silence add nothing, and 21 s of audio
// after it stop at 20.
TEST_F (ListenTest, SilenceIsSkippedAndTwentySecondsHandOverAtOnce)
{
    processor.startListen (false);
    play (3.0, 0.0f);
    EXPECT_EQ (processor.getCapturedSeconds(), 0.0);
    play (21.0);
    // The tolerance is smaller than one sample (about 0.00002 s at 48 kHz), so the capture must
    // stop on the exact sample and not at the end of a block.
    EXPECT_NEAR (processor.getCapturedSeconds(), 20.0, 1.0e-6);
    // A full capture needs no call to finishCapture: a single tick has to hand it over.
    processor.runTimerTick();
    EXPECT_NE (processor.getCaptureState(), VorlaneProcessor::kCapturing) << "handed over within one tick";
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_NEAR (processor.getAnalysis().seconds, 20.0, 0.02);
}

// Learning a reference uses the same capture, finish and wait as LISTEN, but its result goes to
// the reference and must leave the LISTEN analysis empty.
TEST_F (ListenTest, LearnReferenceSetsUseRefAndLeadsTheNotes)
{
    processor.startLearnReference();
    EXPECT_TRUE (processor.isLearningReference());
    play (8.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (processor.getChainSettings().useRef);
    EXPECT_TRUE (processor.getNotes().front().text.startsWith ("Reference learned from 8.0 s"));
    EXPECT_FALSE (processor.hasAnalysis()) << "a reference is not a LISTEN analysis";
}

TEST_F (ListenTest, RecipesWithoutAnalysisLeaveOneWaitingNote)
{
    // Counts exact matches instead of looking for one, so a second recipe that added the same note
    // again would give 2 and fail.
    auto countWaiting = [this] {
        int count = 0;
        for (const auto& n : processor.getNotes())
            count += n.text == "Recipes take effect when LISTEN builds the chain." ? 1 : 0;
        return count;
    };
    processor.setRecipe (vl::kLoudAndDense, true);
    processor.setRecipe (vl::kWarmth, true);
    EXPECT_EQ (countWaiting(), 1);
    processor.setRecipe (vl::kKeepDynamics, true);
    EXPECT_FALSE (processor.getChainSettings().hasRecipe (vl::kLoudAndDense)) << "Keep dynamics excludes Loud and dense";
    processor.setRecipe (vl::kKeepDynamics, false);
    processor.setRecipe (vl::kWarmth, false);
    // Loud and dense is not switched off by any call here, so reaching 0 also relies on Keep
    // dynamics having cleared it for good, not merely hidden it.
    EXPECT_EQ (processor.getChainSettings().recipes, 0);
    EXPECT_EQ (countWaiting(), 0);
}

TEST_F (ListenTest, ChoicesRebuildFromTheStoredAnalysisOrOfferTheStartingChain)
{
    processor.setStyle (2);
    EXPECT_TRUE (processor.getHeadline().startsWith ("Starting chain for House / Punchy")) << "no analysis yet";

    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (processor.getHeadline().startsWith ("Tailored for House / Punchy"));

    processor.setGenre (2);
    // Read before any tick: the setter itself must enter the building state, or the wait below
    // would return at once with the old headline.
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kBuilding);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (processor.getHeadline().startsWith ("Tailored for Techno / Punchy"));
    EXPECT_EQ (processor.getChainOrder(), vl::defaultChainOrder());
}

// Each setter with the value it already holds. A recipe already on stays on.
struct SameChoice
{
    // Printed with a failed check, to tell which entry of a list broke it.
    const char* what;
    // Gets the processor as an argument, so an entry can read the value held at the moment it
    // runs.
    std::function<void (VorlaneProcessor&)> set;
};

// The entries hold only under certain conditions: genre must be 0 (0 - 9 = -9 clamps back to 0,
// but a held 2 would give -7 and change to 0), More punch must be on, Warmth off, and no reference
// learned. The test using this list must keep to them.
const std::vector<SameChoice>& sameChoices()
{
    static const std::vector<SameChoice> cases {
        { "genre", [] (VorlaneProcessor& p) { p.setGenre (p.getChainSettings().genre); } },
        { "genre out of range, clamped to the one held", [] (VorlaneProcessor& p) { p.setGenre (p.getChainSettings().genre - 9); } },
        { "style", [] (VorlaneProcessor& p) { p.setStyle (p.getChainSettings().style); } },
        { "intensity", [] (VorlaneProcessor& p) { p.setIntensity (p.getChainSettings().intensity); } },
        { "mode", [] (VorlaneProcessor& p) { p.setMode (p.getCurrentParamSet().mode); } },
        { "target", [] (VorlaneProcessor& p) { p.setUseRef (p.getChainSettings().useRef); } },
        { "the reference without one learned", [] (VorlaneProcessor& p) { p.setUseRef (true); } },
        { "a recipe already off", [] (VorlaneProcessor& p) { p.setRecipe (vl::kWarmth, false); } },
        { "a recipe already on", [] (VorlaneProcessor& p) { p.setRecipe (vl::kMorePunch, true); } },
    };
    return cases;
}

// A control that did not change never touches the user's hand edits: no
// rebuild, no new notes, and a fit asked for is still asked for.
TEST_F (ListenTest, ChoicesSetToWhatTheyHoldKeepHandEditsAndTheFit)
{
    // Needed by the entry that sets a recipe already on; without it that entry would be a real
    // change.
    processor.setRecipe (vl::kMorePunch, true);
    const auto checkEachKeepsThem = [this] (const char* when) {
        const bool fit = processor.isFitPending();
        for (const auto& c : sameChoices())
        {
            // Written anew for each entry, as markers that a rebuild would overwrite. The notes
            // version and the state are read after these edits, so that the comparison covers the
            // setter alone.
            processor.setParameterPlain ("eq_b1_g", 5.5f);
            processor.setParameterPlain ("eq_ls_g", 6.5f);
            const auto version = processor.getNotesVersion();
            const auto state = processor.getCaptureState();
            c.set (processor);
            const auto params = processor.getCurrentParamSet();
            EXPECT_FLOAT_EQ (params.eq_b1_g, 5.5f) << c.what << ", " << when;
            EXPECT_FLOAT_EQ (params.eq_ls_g, 6.5f) << c.what << ", " << when;
            EXPECT_EQ (processor.getNotesVersion(), version) << c.what << ", " << when;
            EXPECT_EQ (processor.getCaptureState(), state) << c.what << ", " << when;
            EXPECT_EQ (processor.isFitPending(), fit) << c.what << ", " << when;
        }
    };

    checkEachKeepsThem ("before any LISTEN");
    processor.startListen (true);
    ASSERT_TRUE (processor.isFitPending());
    checkEachKeepsThem ("capturing for a fit, before any LISTEN");
    processor.finishCapture(); // nothing captured: cancelled

    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    checkEachKeepsThem ("after a LISTEN");

    // Runs the same entries with an analysis stored and a fit pending, the case in which a
    // needless rebuild has most to lose. No audio is played, so ending this capture cancels it.
    processor.startListen (true);
    checkEachKeepsThem ("capturing for a fit, after a LISTEN");
    processor.finishCapture();

    // Real changes still rebuild from the analysis.
    const std::vector<SameChoice> changes {
        { "genre", [] (VorlaneProcessor& p) { p.setGenre (2); } },
        { "style", [] (VorlaneProcessor& p) { p.setStyle (3); } },
        { "intensity", [] (VorlaneProcessor& p) { p.setIntensity (0); } },
        { "mode", [] (VorlaneProcessor& p) { p.setMode (1); } },
        { "recipe", [] (VorlaneProcessor& p) { p.setRecipe (vl::kMorePunch, false); } },
    };
    for (const auto& c : changes)
    {
        c.set (processor);
        EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kBuilding) << c.what;
        // Waiting here makes the next change start from idle, so that its building state cannot be
        // left over from the change before.
        ASSERT_TRUE (waitUntilIdle()) << c.what;
    }
}

// MODE with no analysis only sets the parameter: a starting chain would replace
// the user's settings. With an analysis it rebuilds; either way it drops a fit.
TEST_F (ListenTest, ModeRebuildsOnlyFromAnAnalysisAndDropsAFit)
{
    // A hand edit that a starting chain would replace; it must survive the change of MODE below.
    processor.setParameterPlain ("eq_b1_g", 5.5f);
    const auto version = processor.getNotesVersion();
    const auto headline = processor.getHeadline();
    processor.startListen (true);
    ASSERT_TRUE (processor.isFitPending());
    processor.setMode (1);
    EXPECT_EQ (processor.getCurrentParamSet().mode, 1);
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().eq_b1_g, 5.5f);
    EXPECT_FALSE (processor.isFitPending());
    EXPECT_EQ (processor.getNotesVersion(), version);
    EXPECT_EQ (processor.getHeadline(), headline);
    // Dropping the fit must not end the capture: it goes on as an ordinary LISTEN.
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing);
    processor.finishCapture();

    // Matches the start of a note only, so figures later in its text do not matter. The notes are
    // fetched on each call and so belong to the latest build.
    const auto noted = [this] (const char* start) {
        const auto notes = processor.getNotes();
        return std::any_of (notes.begin(), notes.end(), [start] (const vl::Note& n) { return n.text.startsWith (start); });
    };
    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (noted ("SELF-MASTER: output")) << "LISTEN builds for the MODE set before it";

    // Asks for a fit from the stored analysis, without a new capture. MODE is changed before any
    // tick, so the request is still pending when it has to be dropped.
    processor.fitToLastListen();
    ASSERT_TRUE (processor.isFitPending());
    processor.setMode (0);
    EXPECT_FALSE (processor.isFitPending());
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kBuilding);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_FALSE (noted ("Fitted ")) << "MODE asked for a fresh build";
    EXPECT_TRUE (noted ("HAND-OFF: output"));
}

TEST_F (ListenTest, FitKeepsTheOrderAndNamesALoadedBasis)
{
    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());

    // The numbers 0 to 8 with 0 and 3 exchanged. Each module must appear once, and the order has
    // to come back unchanged after the fit.
    const vl::ChainOrder reordered { 3, 1, 2, 0, 4, 5, 6, 7, 8 };
    processor.requestChainOrder (reordered);
    vl::ChainAmounts amounts;
    amounts.known = true;
    amounts.bc = 2.5f;
    // Makes the current settings the starting point of the next fit, under a name that the fit's
    // note must repeat.
    processor.setBasis (processor.getCurrentParamSet(), reordered, amounts, "Snapshot B");

    // True asks for a fit, so the capture that follows adapts the basis set above instead of
    // building a new chain.
    processor.startListen (true);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    const auto notes = processor.getNotes();
    EXPECT_TRUE (std::any_of (notes.begin(), notes.end(), [] (const vl::Note& n) {
        return n.text.startsWith ("Fitted Snapshot B to this track") && n.text.endsWith ("working at.");
    }));
    EXPECT_EQ (processor.getChainOrder(), reordered);
}

// Genre then style changed quickly: the first build's result lands while the
// second is pending. Only the latest may end the build, and no result may end
// the capture that starts after it.
TEST_F (ListenTest, OnlyTheLatestBuildEndsTheStateAndNoResultEndsACapture)
{
    processor.startListen (false);
    play (6.5);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());

    processor.setGenre (2);
    std::this_thread::sleep_for (std::chrono::milliseconds (50)); // the first build is running
    processor.setStyle (0);
    ASSERT_TRUE (waitUntilIdle());
    // Compares the whole headline: a result of the first build alone would carry the new genre
    // with the old style.
    EXPECT_EQ (processor.getHeadline(), "Tailored for Techno / Clean / Normal") << "Idle only with the latest result";

    processor.startListen (false);
    // Three seconds stay below the six an analysis needs and the 20 that hand over by themselves,
    // so the capture has no reason of its own to end during the ticks below.
    play (3.0);
    // Long enough for any build still running to land.
    const auto start = juce::Time::getMillisecondCounter();
    // Ticks for up to two seconds, since a late result can only land on a tick, and leaves early
    // if the state changes.
    while (processor.getCaptureState() == VorlaneProcessor::kCapturing
           && juce::Time::getMillisecondCounter() - start < 2000)
    {
        processor.runTimerTick();
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    ASSERT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing) << "a result ended the capture";
    play (4.5);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    // 3.0 s and 4.5 s add up to 7.5 s only if both plays went into one unbroken capture.
    EXPECT_NEAR (processor.getAnalysis().seconds, 7.5, 0.02);
    EXPECT_EQ (processor.getHeadline(), "Tailored for Techno / Clean / Normal");
}

// A session the host restores while LISTEN is still at work wins: neither the
// analysis nor the build of the capture it replaced may land on top of it.
TEST_F (ListenTest, ARestoredSessionIsNotOverwrittenByWorkInFlight)
{
    // A second processor that has never listened, so its saved state holds no analysis; the output
    // of -4 marks the restored settings.
    VorlaneProcessor saved;
    saved.setParameterPlain ("out", -4.0f);
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    // The pass that restores during the analysis has to come first: the other one may leave a
    // finished analysis behind, and hasAnalysis could then no longer be expected to be false.
    for (const bool duringBuild : { false, true })
    {
        processor.startListen (false);
        play (20.0);
        processor.runTimerTick(); // hands the capture over: the worker analyses
        // Waits without ticking, so the step from analysing to building must come from the worker
        // itself.
        if (duringBuild)
            while (processor.getCaptureState() == VorlaneProcessor::kAnalysing)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kIdle) << "during build: " << duringBuild;

        std::this_thread::sleep_for (std::chrono::milliseconds (1500)); // the worker finishes what it was doing
        // These ticks are what would apply a stale result; without them the checks below would
        // pass whatever the worker had left.
        for (int tick = 0; tick < 10; ++tick)
            processor.runTimerTick();
        EXPECT_EQ (processor.getHeadline(), "Vorlane") << "during build: " << duringBuild;
        if (! duringBuild) // a finished analysis stays: the saved session held none to replace it
        {
            EXPECT_FALSE (processor.hasAnalysis());
        }
        EXPECT_FLOAT_EQ (processor.getCurrentParamSet().out, -4.0f) << "during build: " << duringBuild;
    }
}

TEST_F (ListenTest, MetersRestartAgainAfterTheSwitchOver)
{
    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    play (3.0);
    // Shows that the meter has measured something since the first reset, so the -100 below must
    // come from the second one.
    EXPECT_GT (processor.getMeters().outputLoudness.integrated(), -100.0f);
    // 1600 ms is just over the 1.5 s delay, so the one tick that follows finds the second reset
    // due.
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));
    processor.runTimerTick();
    EXPECT_EQ (processor.getMeters().outputLoudness.integrated(), -100.0f) << "second reset 1.5 s after applying";
}

// A processor at `rate` whose LISTEN capture of `audio` (20 s or more) has been
// handed to its worker.
std::unique_ptr<VorlaneProcessor> processorListeningTo (const juce::AudioBuffer<float>& audio, double rate)
{
    auto processor = std::make_unique<VorlaneProcessor>();
    processor->setPlayConfigDetails (2, 2, rate, 512);
    processor->prepareToPlay (rate, 512);
    processor->startListen (false);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // Feeds whole blocks until the state leaves capturing or the audio runs out. Unlike play(), it
    // ticks after each block, so a full capture is handed over at once and the caller gets the
    // processor while its worker is busy.
    for (int i = 0; i + 512 <= audio.getNumSamples() && processor->getCaptureState() == VorlaneProcessor::kCapturing;
         i += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, audio, ch, i, 512);
        processor->processBlock (block, midi);
        processor->runTimerTick();
    }
    return processor;
}

TEST_F (ListenTest, DestroyingDuringABuildIsSafe)
{
    auto other = processorListeningTo (track, kRate);
    // Confirms that the capture was handed over; otherwise the processor would be destroyed with
    // nothing in progress.
    EXPECT_NE (other->getCaptureState(), VorlaneProcessor::kCapturing);
    other.reset();
}

// The worker takes its copies under the lock the face reads through every 33 ms:
// stopped at its first large allocation of a rebuild (the size of one channel of
// the kept recording), it must not be holding that lock.
TEST_F (ListenTest, ARebuildCopiesNoRecordingUnderTheLock)
{
    processor.startListen (false);
    // The length must match the one in the gate's threshold below.
    play (6.5);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (processor.hasKeptAudio());

    // 6.5 s at 48 kHz are 312000 samples, or 1248000 bytes of float for one channel. The gate is
    // set up after the first build has finished, so it cannot catch an allocation of that build.
    vl::test::LargeAllocationGate gate ((size_t) (6.5 * kRate) * sizeof (float));
    processor.setGenre (2); // the worker rebuilds with the kept recording
    ASSERT_TRUE (gate.waitUntilHolding (20000)) << "the rebuild made no allocation as large as the recording";

    std::atomic<bool> read { false };
    // Reads on its own thread: if the lock were held, this call would block, and the test thread
    // must stay free to time out and release the gate.
    std::thread face ([&] {
        (void) processor.getChainSettings();
        read = true;
    });
    for (int waited = 0; waited < 5000 && ! read; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_TRUE (read) << "the face waited on the lock while the worker allocated a recording's worth";
    // Must come before the join. If the worker did hold the lock, the reading thread could not
    // finish until the worker went on, and joining first would hang the test instead of failing
    // it.
    gate.release();
    face.join();
    ASSERT_TRUE (waitUntilIdle());
}

// A long build (20 s at 96 kHz) stops when the processor goes: the host must
// not wait for it, and the worker must not be killed.
TEST (ListenShutdown, DestroyingMidBuildReturnsWithinOneSecond)
{
    constexpr double kHighRate = 96000.0;
    auto processor = processorListeningTo (vl::cli::makeDemoTrack (kHighRate, 21.0), kHighRate);
    const auto waitStart = juce::Time::getMillisecondCounter();
    // No ticks are needed here: the capture has been handed over, and the worker moves on to
    // building by itself.
    while (processor->getCaptureState() != VorlaneProcessor::kBuilding
           && juce::Time::getMillisecondCounter() - waitStart < 20000)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (processor->getCaptureState(), VorlaneProcessor::kBuilding);
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // well into the renders

    const auto before = juce::Time::getMillisecondCounterHiRes();
    // Runs the destructor on this thread, so the time measured includes any wait for the worker to
    // stop.
    processor.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);
}

} // namespace
