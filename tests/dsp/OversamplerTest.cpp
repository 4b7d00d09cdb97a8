/*
 * Runs identical stereo noise through two oversamplers and compares them at the high rate and
 * again back at the base rate, then checks that a run after a reset repeats the first one exactly.
 * Processing is in place: processUp reads the caller's buffers, upChannel exposes the high-rate
 * samples for editing, and processDown writes the result back over the input. So each path needs
 * its own copy of the signal, and up must come before down for every block.
 */
#include "dsp/Oversampler.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using namespace vl::test;

// The block-FIR oversampler must be the framework's oversampler with the same stages,
// sample for sample: same factor and latency, upsampled signal and, after a nonlinear
// step between the two directions, the downsampled signal. Only the order of the
// float additions differs, so they agree to a few float roundings (2e-6 at full scale).
TEST (Oversampler, MatchesTheFrameworkOversampler)
{
    for (double fs : kTestRates)
    {
        auto reference = vl::dsp::makeOversampler (fs, 512);
        vl::dsp::Oversampler fast;
        fast.prepare (fs, 512);
        EXPECT_EQ (fast.getFactor(), (int) reference->getOversamplingFactor()) << fs;
        EXPECT_EQ (fast.getLatency(), vl::dsp::oversamplerLatency (*reference)) << fs;
        EXPECT_EQ (fast.getFactor(), fs <= 50000.0 ? 4 : 2);
        EXPECT_EQ (fast.getBlockSize(), 512);

        const int n = 6000;
        auto l = whiteNoise (n, 1.0, 1), r = whiteNoise (n, 1.0, 2);
        auto refL = l, refR = l;
        refR = r;
        double worstUp = 0.0, worstDown = 0.0;
        int offset = 0;
        // Sizes change between calls so that filter state must carry across uneven block edges.
        // Three rounds of all seven take 3 * 1481 = 4443 samples, within n.
        for (int block : { 1, 7, 512, 100, 333, 512, 16 })
        {
            for (int rep = 0; rep < 3 && offset + block <= n; ++rep, offset += block)
            {
                // The block only points into refL and refR, so processSamplesDown below overwrites
                // them.
                float* refIo[2] = { refL.data() + offset, refR.data() + offset };
                juce::dsp::AudioBlock<float> refBlock (refIo, 2, (size_t) block);
                auto up = reference->processSamplesUp (refBlock);
                fast.processUp (l.data() + offset, r.data() + offset, block);
                for (int ch = 0; ch < 2; ++ch)
                {
                    float* a = up.getChannelPointer ((size_t) ch);
                    float* b = fast.upChannel (ch);
                    for (int i = 0; i < block * fast.getFactor(); ++i)
                    {
                        worstUp = std::max (worstUp, (double) std::abs (a[i] - b[i]));
                        // The difference is taken before shaping. Writing back in place makes the
                        // down pass filter the new harmonics.
                        a[i] = std::tanh (2.0f * a[i]);
                        b[i] = std::tanh (2.0f * b[i]);
                    }
                }
                reference->processSamplesDown (refBlock);
                fast.processDown (l.data() + offset, r.data() + offset, block);
                for (int i = offset; i < offset + block; ++i)
                    worstDown = std::max ({ worstDown, (double) std::abs (l[(size_t) i] - refL[(size_t) i]),
                                            (double) std::abs (r[(size_t) i] - refR[(size_t) i]) });
            }
        }
        EXPECT_LT (worstUp, 2e-6) << fs;
        EXPECT_LT (worstDown, 2e-6) << fs;
        EXPECT_GT (offset, 1500);
    }
}

TEST (Oversampler, ResetClearsAllStateAndProcessDoesNotAllocate)
{
    vl::dsp::Oversampler os;
    os.prepare (44100.0, 512);
    auto x = whiteNoise (512, 1.0, 3), y = x;
    std::vector<float> first (x.size()), second (x.size());
    {
        // Counts only the two calls; prepare and the noise buffers have already allocated.
        ScopedAllocationCounter counter;
        os.processUp (x.data(), y.data(), 512);
        os.processDown (x.data(), y.data(), 512);
        EXPECT_EQ (counter.allocations(), 0u);
    }
    first = x;
    os.reset();
    // The first run overwrote x, so the same seed rebuilds its input.
    x = whiteNoise (512, 1.0, 3);
    y = x;
    os.processUp (x.data(), y.data(), 512);
    os.processDown (x.data(), y.data(), 512);
    // Exact equality: leftover filter history would alter the opening samples.
    EXPECT_EQ (x, first);
}

} // namespace
