/*
 * Pulls a whole programme through the finishing limiter in blocks and hands the result to a sink,
 * with the limiter's delay removed. The output therefore starts at position 0 and is as long as
 * the source: 10000 samples at a latency of 100 make 10100 limiter samples, of which the first 100
 * are dropped.
 */
#include "core/FinishingRender.h"

#include <vector>

namespace vl
{

namespace
{
constexpr int kChunk = 4096;
}

LimiterReduction renderFinished (ProgrammeSource& source, const dsp::LimiterSettings& settings, const FinishedChunk& sink)
{
    dsp::FinishingLimiter limiter;
    limiter.settings = settings;
    limiter.prepare (source.sampleRate(), kChunk);
    const int latency = limiter.getLatency();
    const int channels = source.numChannels();

    std::vector<float> left ((size_t) kChunk), right ((size_t) kChunk);
    float* const buffers[2] = { left.data(), right.data() };

    source.rewind();
    int64_t position = 0;
    int toSkip = latency; // the first outputs are the look-ahead filling up
    int flush = latency;  // silence after the end carries the last samples out
    while (true)
    {
        int n = source.read (buffers, kChunk);
        // The source is asked again after each flush block, so it must keep returning 0 once it
        // has ended.
        if (n == 0)
        {
            if (flush == 0)
                break;
            n = std::min (flush, kChunk);
            std::fill (left.begin(), left.begin() + n, 0.0f);
            std::fill (right.begin(), right.begin() + n, 0.0f);
            flush -= n;
        }
        else if (channels == 1)
        {
            // The limiter takes two channels, so mono feeds both.
            std::copy (left.begin(), left.begin() + n, right.begin());
        }

        limiter.process (left.data(), right.data(), n);
        // A latency above 4096 is skipped over several blocks.
        const int skipped = std::min (toSkip, n);
        toSkip -= skipped;
        if (skipped < n)
        {
            // These pointers lead into buffers the next pass overwrites, so the sink must use or
            // copy the samples before it returns.
            const float* const chunk[2] = { left.data() + skipped, right.data() + skipped };
            sink (chunk, channels, position, n - skipped);
            position += n - skipped;
        }
    }
    return { limiter.maxReductionDb(), limiter.averageReductionDb() };
}

} // namespace vl
