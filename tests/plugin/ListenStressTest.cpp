#include "plugin/VorlaneProcessor.h"
#include "tools/DemoTrack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The whole LISTEN cycle again and again while audio runs on its own thread, as
// in a host: start, capture, analyse, build, apply, rebuild, reorder. Built with
// -DVORLANE_TSAN=ON this is the thread-safety check.
namespace
{

constexpr double kRate = 48000.0;

bool tickUntilIdle (VorlaneProcessor& p, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (juce::Time::getMillisecondCounter() - start < (juce::uint32) timeoutMs)
    {
        p.runTimerTick();
        if (p.getCaptureState() == VorlaneProcessor::kIdle)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}

TEST (ListenStress, RepeatedCyclesWhileAudioRuns)
{
    const auto track = vl::cli::makeDemoTrack (kRate, 12.0);
    VorlaneProcessor processor;
    processor.setPlayConfigDetails (2, 2, kRate, 512);
    processor.prepareToPlay (kRate, 512);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    // Joined on every way out, a failed assertion included.
    struct Joiner
    {
        std::atomic<bool>& running;
        std::thread thread;
        ~Joiner()
        {
            running = false;
            thread.join();
        }
    } audio { running, std::thread ([&] {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        int pos = 0;
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, track, ch, pos, 512);
            processor.processBlock (block, midi);
            pos = (pos + 512) % (track.getNumSamples() - 512);
            ++blocks;
            // About ten times real time: the capture fills quickly, the worker still races it.
            std::this_thread::sleep_for (std::chrono::microseconds (1000));
        }
    }) };

    constexpr int kCycles = 4;
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        // A different length each cycle, so an analysis left from the cycle before cannot pass for this one.
        const double seconds = 6.5 + 0.5 * cycle;
        processor.startListen (cycle % 2 == 1);
        ASSERT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing) << "cycle " << cycle;
        const auto started = juce::Time::getMillisecondCounter();
        while (processor.getCapturedSeconds() < seconds && juce::Time::getMillisecondCounter() - started < 30000)
        {
            processor.runTimerTick();
            ASSERT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing) << "capture ended, cycle " << cycle;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        processor.finishCapture();
        ASSERT_TRUE (tickUntilIdle (processor, 60000)) << "cycle " << cycle;
        ASSERT_TRUE (processor.hasAnalysis());
        // Every capture is analysed, for the seconds it recorded (fixed once handed over).
        EXPECT_GE (processor.getCapturedSeconds(), seconds) << "cycle " << cycle;
        EXPECT_NEAR (processor.getAnalysis().seconds, processor.getCapturedSeconds(), 1.0e-3) << "cycle " << cycle;

        // Two quick changes, the second while the first build runs (as a user clicks).
        processor.setGenre (cycle * 2 % 9);
        for (int tick = 0; tick < 2 + cycle; ++tick)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            processor.runTimerTick();
        }
        processor.setRecipe (cycle % vl::kNumRecipes, true);
        processor.requestChainOrder (cycle % 2 == 0 ? vl::ChainOrder { 8, 7, 6, 5, 4, 3, 2, 1, 0 } : vl::defaultChainOrder());
        ASSERT_TRUE (tickUntilIdle (processor, 60000)) << "rebuild " << cycle;
        (void) processor.getNotes();
        (void) processor.getMeters().outputLoudness.integrated();
    }

    EXPECT_GT (blocks.load(), 100);
}

} // namespace
