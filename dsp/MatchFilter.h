#pragma once

#include "dsp/FftConvolver.h"
#include "dsp/MatchCurve.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace vl::dsp
{

// A MatchCurve as two linear-phase FIRs, one on mid (L + R) / 2 and one on side
// (L - R) / 2, run by FFT convolution over a mono or stereo stream. Linear phase
// keeps mid and side in phase with each other, so where their gains differ the
// image is not smeared, and both share one exact latency; the price, pre-ringing,
// stays far under the music for curves as smooth as a match's. The same curve and
// rate give the same filters, and the same input the same output, bit for bit
// however it is chunked. Offline only: it allocates.
class MatchFilter
{
public:
    using Sink = std::function<void (const float* const* channels, int numSamples)>;

    // Designs both filters for sampleRate (mono: the mid filter alone). Allocates.
    MatchFilter (const MatchCurve& curve, double sampleRate, int numChannels);

    // FIR length at a rate: the power of two at or above 1.2 s, minus one (65535
    // taps at 44.1 and 48 kHz), fine enough to follow sixth-of-an-octave detail
    // within 0.2 dB from 40 Hz up.
    static int firTaps (double sampleRate) noexcept;

    // Samples by which process() delays its input: the FIR's half length plus
    // the convolver's block.
    int latency() const noexcept { return latencySamples; }

    const std::vector<float>& taps (bool ofSide) const noexcept { return ofSide ? sideTaps : midTaps; }

    // n samples of each channel in, n out, delayed by latency(); in and out may
    // be the same arrays.
    void process (const float* const* in, float* const* out, int n) noexcept;

    // The stream with the latency taken out: push() hands `sink` the output
    // that lines up with the input so far, finish() (once, after the last
    // push) the rest, so the sink gets exactly as many samples as were pushed,
    // the first and last included.
    void push (const float* const* in, int n, const Sink& sink);
    void finish (const Sink& sink);

private:
    void processChunk (const float* const* in, int n) noexcept;
    void emit (int n, const Sink& sink);

    static constexpr int kChunk = 4096;

    int numChannels;
    std::vector<float> midTaps, sideTaps;
    FftConvolver midConvolver, sideConvolver;
    int latencySamples;

    std::vector<float> mid, side;
    std::array<std::vector<float>, 2> out;
    int64_t skipLeft; // leading outputs that are still the filters' delay
};

} // namespace vl::dsp
