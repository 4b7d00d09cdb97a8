#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace vl::dsp
{

// One processing stage of the chain. The processor owns one instance of each
// module; the chain solver makes private ones on its worker thread.
class Module
{
public:
    virtual ~Module() = default;

    // Derives every rate-dependent value and sizes every buffer, then calls reset().
    // May allocate; never runs concurrently with process() on the same instance.
    virtual void prepare (double sampleRate, int maxBlockSize) = 0;

    // Clears signal state and histories; the current settings become the glide start.
    virtual void reset() = 0;

    // Samples of delay the module adds; constant between two prepare() calls.
    virtual int getLatency() const { return 0; }

    // Processes n samples of both channels in place. Never allocates or locks.
    virtual void process (float* left, float* right, int numSamples) = 0;

    // One summary number for the editor, written by process() (see each module).
    std::atomic<float> readout { 0.0f };
};

// The "last 4 s" a module publishes: one value every 10 ms of audio.
struct ReadoutHistory
{
    static constexpr int kSize = 400;

    // Audio thread. The index is released after the value, so a reader that
    // acquires it finds the entry before it written.
    void push (float value) noexcept
    {
        const int index = writeIndex.load (std::memory_order_relaxed);
        values[(std::size_t) index].store (value, std::memory_order_relaxed);
        writeIndex.store ((index + 1) % kSize, std::memory_order_release);
    }

    // Zeroes the values; the write position stays where it is.
    void clear() noexcept
    {
        for (auto& v : values)
            v.store (0.0f, std::memory_order_relaxed);
    }

    std::array<std::atomic<float>, kSize> values {};
    std::atomic<int> writeIndex { 0 }; // where the next value goes; the editor reads it too
};

} // namespace vl::dsp
