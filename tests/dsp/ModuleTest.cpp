#include "dsp/Clipper.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// What the editor reads of a module while the audio thread writes it. Built
// with -DVORLANE_TSAN=ON this is the data-race check.
namespace
{

TEST (ReadoutHistory, NewestEntryReadWhileTheAudioThreadWrites)
{
    vl::dsp::Clipper clipper;
    clipper.settings.cl_ceil = -12.0f;
    clipper.prepare (48000.0, 512);
    const auto x = vl::test::sine (200.0, 48000.0, 512, 0.9);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        std::vector<float> left (512), right (512);
        for (int call = 0; call < 200; ++call)
        {
            std::copy (x.begin(), x.end(), left.begin());
            std::copy (x.begin(), x.end(), right.begin());
            clipper.process (left.data(), right.data(), 512);
        }
        running = false;
    });

    // As the editor's timer does: the write position, then the entry before it.
    const auto& history = clipper.shavedHistory;
    while (running.load())
    {
        const int next = history.writeIndex.load (std::memory_order_acquire);
        const int newest = (next + vl::dsp::ReadoutHistory::kSize - 1) % vl::dsp::ReadoutHistory::kSize;
        EXPECT_GE (history.values[(size_t) newest].load (std::memory_order_relaxed), 0.0f);
    }
    audio.join();
    // A -0.9 dBFS sine against a -12 dB ceiling shaves about 11 dB every entry.
    EXPECT_GT (history.values[0].load(), 10.0f);
}

} // namespace
