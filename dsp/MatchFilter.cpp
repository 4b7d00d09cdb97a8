/*
 * Filters a stream through mid and side FIRs in chunks of at most kChunk samples. The constructor
 * designs the taps and sizes the buffers; processChunk() then serves both process(), which returns
 * the delayed output as it is, and push() with finish(), where emit() first drops the delay.
 * Signal history and skipLeft carry on between calls and are not rewound here, so an instance
 * serves one stream by one of these two routes.
 */
#include "dsp/MatchFilter.h"

#include "dsp/LinearPhaseFir.h"
#include "dsp/PowerOfTwo.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
std::vector<float> design (const MatchCurve& curve, bool side, double sampleRate)
{
    return designLinearPhaseFir ([&] (double hz) { return curve.gainDbAt (side, hz); }, sampleRate,
                                 MatchFilter::firTaps (sampleRate));
}
} // namespace

int MatchFilter::firTaps (double sampleRate) noexcept
{
    // At 96 kHz, 1.2 s is 115200 samples, giving 2^17 - 1 = 131071 taps. The count is odd, as the
    // design needs for its centre tap.
    return (1 << orderAtLeast (1.2 * sampleRate)) - 1;
}

// Members initialise in the header's declaration order, which must keep numChannels before the
// taps, the taps before the convolvers and those before latencySamples. Mono's single side tap is
// a placeholder: processChunk() returns before using it.
MatchFilter::MatchFilter (const MatchCurve& curve, double sampleRate, int channels)
    : numChannels (std::clamp (channels, 1, 2)),
      midTaps (design (curve, false, sampleRate)),
      sideTaps (numChannels == 2 ? design (curve, true, sampleRate) : std::vector<float> { 1.0f }),
      midConvolver (midTaps),
      sideConvolver (sideTaps),
      latencySamples ((int) midTaps.size() / 2 + midConvolver.blockLatency()),
      mid ((size_t) kChunk),
      side ((size_t) kChunk),
      skipLeft (latencySamples)
{
    for (auto& o : out)
        o.resize ((size_t) kChunk);
}

void MatchFilter::process (const float* const* in, float* const* result, int n) noexcept
{
    for (int start = 0; start < n; start += kChunk)
    {
        const int run = std::min (kChunk, n - start);
        // For mono the index is 0 again, so in[1] is not read.
        const float* chunk[2] = { in[0] + start, in[numChannels - 1] + start };
        processChunk (chunk, run);
        for (int ch = 0; ch < numChannels; ++ch)
            std::copy_n (out[(size_t) ch].data(), run, result[ch] + start);
    }
}

// In: in[0], in[1] (the same for mono). Out: out[0], out[1]. A non-finite
// sample goes in as silence: through the transforms it would spoil a whole block.
void MatchFilter::processChunk (const float* const* in, int n) noexcept
{
    const auto clean = [] (float x) { return std::isfinite (x) ? x : 0.0f; };
    if (numChannels == 1)
    {
        for (int i = 0; i < n; ++i)
            mid[(size_t) i] = clean (in[0][i]);
        midConvolver.process (mid.data(), out[0].data(), n);
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float l = clean (in[0][i]), r = clean (in[1][i]);
        mid[(size_t) i] = 0.5f * (l + r);
        side[(size_t) i] = 0.5f * (l - r);
    }
    midConvolver.process (mid.data(), mid.data(), n);
    sideConvolver.process (side.data(), side.data(), n);
    for (int i = 0; i < n; ++i)
    {
        out[0][(size_t) i] = mid[(size_t) i] + side[(size_t) i];
        out[1][(size_t) i] = mid[(size_t) i] - side[(size_t) i];
    }
}

// Hands the sink the last n outputs of processChunk, less those still owed to the delay.
void MatchFilter::emit (int n, const Sink& sink)
{
    // With 5000 samples owed, a first chunk of 4096 is dropped whole without calling the sink; the
    // next drops 904 and hands on 3192.
    const int skip = (int) std::min<int64_t> (skipLeft, n);
    skipLeft -= skip;
    if (skip == n)
        return;
    const float* channels[2] = { out[0].data() + skip, out[1].data() + skip };
    sink (channels, n - skip);
}

void MatchFilter::push (const float* const* in, int n, const Sink& sink)
{
    for (int start = 0; start < n; start += kChunk)
    {
        const int run = std::min (kChunk, n - start);
        const float* chunk[2] = { in[0] + start, in[numChannels - 1] + start };
        processChunk (chunk, run);
        emit (run, sink);
    }
}

void MatchFilter::finish (const Sink& sink)
{
    // Feeding latencySamples zeros makes the total output the pushed count plus the latency, and
    // emit() has dropped exactly the latency by the end, even for a stream shorter than it.
    const std::vector<float> silence ((size_t) kChunk, 0.0f);
    const float* chunk[2] = { silence.data(), silence.data() };
    for (int64_t left = latencySamples; left > 0; left -= kChunk)
    {
        const int run = (int) std::min<int64_t> (kChunk, left);
        processChunk (chunk, run);
        emit (run, sink);
    }
}

} // namespace vl::dsp
