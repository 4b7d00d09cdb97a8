#pragma once

#include <atomic>
#include <vector>

namespace vl
{

// LISTEN's recording: up to 20 s of non-silent input after the input gain.
// The audio thread appends; the message thread reads only once `full` is set.
class CaptureBuffer
{
public:
    static constexpr double kMaxSeconds = 20.0;

    // Message thread, audio stopped: sizes the buffers for 20 s. Allocates.
    void prepare (double sampleRate);

    // Message thread: empties the buffer for a new recording.
    void restart() noexcept;

    // Audio thread: appends the chunk unless it is silent (peak <= -80 dBFS) or the buffer is full.
    void append (const float* left, const float* right, int n) noexcept;

    int length() const noexcept { return capacity.load(); }
    int position() const noexcept { return pos.load(); }
    bool isFull() const noexcept { return full.load(); }
    // Message thread: ends the recording early; the samples so far are kept.
    void markFull() noexcept { full.store (true); }

    const std::vector<float>& leftSamples() const noexcept { return left; }
    const std::vector<float>& rightSamples() const noexcept { return right; }

private:
    std::vector<float> left, right;
    std::atomic<int> capacity { 0 }, pos { 0 };
    std::atomic<bool> full { false };
};

} // namespace vl
