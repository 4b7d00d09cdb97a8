#include "plugin/VorlaneProcessor.h"
#include "tools/DemoTrack.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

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

    void play (double seconds, float gain = 1.0f)
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        const int total = (int) (seconds * kRate);
        for (int done = 0; done < total; done += 512)
        {
            const int n = std::min (512, total - done);
            block.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, track.getReadPointer (ch, (position + done) % (track.getNumSamples() - 512)), n, gain);
            processor.processBlock (block, midi);
        }
        position += total;
    }

    // Ticks the timer until the worker has finished and its result is applied.
    bool waitUntilIdle (int timeoutMs = 20000)
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
        {
            processor.runTimerTick();
            if (processor.getCaptureState() == VorlaneProcessor::kIdle)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    }

    static const juce::AudioBuffer<float>& demoTrack()
    {
        static const auto demo = vl::cli::makeDemoTrack (kRate, 24.0);
        return demo;
    }

    const juce::AudioBuffer<float>& track = demoTrack();
    int position = 0;
    VorlaneProcessor processor;
};

TEST_F (ListenTest, PressingAgainBeforeSixSecondsCancels)
{
    processor.startListen (false);
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing);
    play (5.0);
    EXPECT_NEAR (processor.getCapturedSeconds(), 5.0, 0.02);
    processor.finishCapture();
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kIdle);
    processor.runTimerTick();
    EXPECT_FALSE (processor.hasAnalysis());
}

TEST_F (ListenTest, PressingAgainAfterSevenSecondsAnalysesThem)
{
    const auto versionBefore = processor.getNotesVersion();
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
    EXPECT_EQ (processor.getMeters().inputLoudness.integrated(), -100.0f);
}

TEST_F (ListenTest, SilenceIsSkippedAndTwentySecondsHandOverAtOnce)
{
    processor.startListen (false);
    play (3.0, 0.0f);
    EXPECT_EQ (processor.getCapturedSeconds(), 0.0);
    play (21.0);
    EXPECT_NEAR (processor.getCapturedSeconds(), 20.0, 1.0e-6);
    processor.runTimerTick();
    EXPECT_NE (processor.getCaptureState(), VorlaneProcessor::kCapturing) << "handed over within one tick";
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_NEAR (processor.getAnalysis().seconds, 20.0, 0.02);
}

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
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kBuilding);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_TRUE (processor.getHeadline().startsWith ("Tailored for Techno / Punchy"));
    EXPECT_EQ (processor.getChainOrder(), vl::defaultChainOrder());
}

TEST_F (ListenTest, FitKeepsTheOrderAndNamesALoadedBasis)
{
    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());

    const vl::ChainOrder reordered { 3, 1, 2, 0, 4, 5, 6, 7, 8 };
    processor.requestChainOrder (reordered);
    vl::ChainAmounts amounts;
    amounts.known = true;
    amounts.bc = 2.5f;
    processor.setBasis (processor.getCurrentParamSet(), reordered, amounts, "Snapshot B");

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

TEST_F (ListenTest, MetersRestartAgainAfterTheSwitchOver)
{
    processor.startListen (false);
    play (7.0);
    processor.finishCapture();
    ASSERT_TRUE (waitUntilIdle());
    play (3.0);
    EXPECT_GT (processor.getMeters().outputLoudness.integrated(), -100.0f);
    std::this_thread::sleep_for (std::chrono::milliseconds (1600));
    processor.runTimerTick();
    EXPECT_EQ (processor.getMeters().outputLoudness.integrated(), -100.0f) << "second reset 1.5 s after applying";
}

TEST_F (ListenTest, DestroyingDuringABuildIsSafe)
{
    auto other = std::make_unique<VorlaneProcessor>();
    other->setPlayConfigDetails (2, 2, kRate, 512);
    other->prepareToPlay (kRate, 512);
    other->startListen (false);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i + 512 < track.getNumSamples(); i += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, track, ch, i, 512);
        other->processBlock (block, midi);
    }
    other->runTimerTick(); // hands the capture to the worker
    EXPECT_NE (other->getCaptureState(), VorlaneProcessor::kCapturing);
    other.reset();
}

} // namespace
