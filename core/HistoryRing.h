#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vl
{

// The last 32768 stereo samples for the editor's displays. The audio thread
// writes, the message thread copies without a lock; a copy may contain samples
// written during it. Allocates only at construction.
class HistoryRing
{
public:
    static constexpr int kSize = 32768;

    HistoryRing() : buffers (std::make_unique<Buffers>()) {}

    // Audio thread; never allocates or locks.
    void write (const float* left, const float* right, int numSamples) noexcept
    {
        uint32_t k = counter.load (std::memory_order_relaxed);
        for (int i = 0; i < numSamples; ++i, ++k)
        {
            const auto index = (size_t) (k % kSize);
            buffers->left[index].store (left[i], std::memory_order_relaxed);
            buffers->right[index].store (right[i], std::memory_order_relaxed);
        }
        counter.store (k, std::memory_order_release);
    }

    // Copies the n samples before the current write position, oldest first (n clamped to 0...32768).
    void readLatest (float* left, float* right, int numSamples) const noexcept
    {
        const int n = std::clamp (numSamples, 0, kSize);
        const uint32_t start = counter.load (std::memory_order_acquire) - (uint32_t) n;
        for (int i = 0; i < n; ++i)
        {
            const auto index = (size_t) ((start + (uint32_t) i) % kSize);
            left[i] = buffers->left[index].load (std::memory_order_relaxed);
            right[i] = buffers->right[index].load (std::memory_order_relaxed);
        }
    }

    // Samples written so far (wraps at 2^32, a multiple of the ring size).
    uint32_t writeCount() const noexcept { return counter.load (std::memory_order_relaxed); }

private:
    // Relaxed atomic floats compile to plain loads and stores; they keep the
    // lock-free hand-over well defined.
    static_assert (sizeof (std::atomic<float>) == sizeof (float));

    struct Buffers
    {
        alignas (32) std::atomic<float> left[kSize] {};
        alignas (32) std::atomic<float> right[kSize] {};
    };

    std::unique_ptr<Buffers> buffers;
    std::atomic<uint32_t> counter { 0 };
};

} // namespace vl
