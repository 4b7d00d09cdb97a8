#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vl::dsp
{

// Integer-delay ring used for latency alignment and look-ahead.
// Sized in prepare(); push() never allocates.
class DelayLine
{
public:
    void prepare (int delaySamples)
    {
        delay = delaySamples > 0 ? delaySamples : 0;
        ring.assign ((std::size_t) (delay + 1), 0.0f);
        writePos = 0;
    }

    void clear() noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
        writePos = 0;
    }

    int getDelay() const noexcept { return delay; }

    // Stores x and returns the sample written `delay` pushes ago.
    float push (float x) noexcept
    {
        if (delay == 0)
            return x;

        const int size = (int) ring.size();
        ring[(std::size_t) writePos] = x;
        int readPos = writePos - delay;
        if (readPos < 0)
            readPos += size;
        const float y = ring[(std::size_t) readPos];
        writePos = writePos + 1 == size ? 0 : writePos + 1;
        return y;
    }

    void process (const float* in, float* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = push (in[i]);
    }

private:
    std::vector<float> ring = std::vector<float> (1, 0.0f);
    int delay = 0;
    int writePos = 0;
};

} // namespace vl::dsp
