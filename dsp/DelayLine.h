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

    // The same as n pushes; in and out may be the same buffer. The ring holds delay + 1
    // samples, so the sample due out is always the one just after the write
    // position: runs up to the ring's end are plain copies, which vectorise.
    void process (const float* in, float* out, int n) noexcept
    {
        if (delay == 0)
        {
            if (in != out)
                std::copy (in, in + n, out);
            return;
        }

        const int size = (int) ring.size();
        float* r = ring.data();
        for (int i = 0; i < n;)
        {
            const int readPos = writePos + 1 == size ? 0 : writePos + 1;
            const int run = std::min (n - i, size - std::max (writePos, readPos));
            for (int j = 0; j < run; ++j)
            {
                const float x = in[i + j];
                out[i + j] = r[readPos + j]; // read ahead of the write: still the old sample
                r[writePos + j] = x;
            }
            writePos = (writePos + run) % size;
            i += run;
        }
    }

private:
    std::vector<float> ring = std::vector<float> (1, 0.0f);
    int delay = 0;
    int writePos = 0;
};

} // namespace vl::dsp
