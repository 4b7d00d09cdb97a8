#include "core/CaptureBuffer.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
constexpr float kSilencePeak = 1.0e-4f; // -80 dBFS
}

void CaptureBuffer::prepare (double sampleRate)
{
    const int samples = (int) (kMaxSeconds * sampleRate);
    left.assign ((size_t) samples, 0.0f);
    right.assign ((size_t) samples, 0.0f);
    capacity = samples;
    restart();
}

void CaptureBuffer::restart() noexcept
{
    pos = 0;
    full = false;
}

void CaptureBuffer::append (const float* l, const float* r, int n) noexcept
{
    // Acquire: a restart after the message thread copied the last recording out
    // must be seen before this thread writes over it.
    if (full.load (std::memory_order_acquire) || n <= 0)
        return;

    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::max (std::abs (l[i]), std::abs (r[i])));
    if (peak <= kSilencePeak)
        return;

    const int at = pos.load (std::memory_order_relaxed);
    const int m = std::min (n, capacity.load (std::memory_order_relaxed) - at);
    std::copy (l, l + m, left.begin() + at);
    std::copy (r, r + m, right.begin() + at);
    pos.store (at + m, std::memory_order_release);
    if (at + m >= capacity.load (std::memory_order_relaxed))
        full.store (true, std::memory_order_release);
}

} // namespace vl
