#include "core/CorrelationMeter.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using vl::CorrelationMeter;

struct Stereo
{
    std::vector<float> left, right;
};

TEST (CorrelationMeter, StartsNeutral)
{
    CorrelationMeter meter;
    EXPECT_EQ (meter.correlation.load(), 1.0f);
    EXPECT_EQ (meter.sideToMid.load(), -60.0f);
    meter.prepare (48000.0);
    EXPECT_EQ (meter.correlation.load(), 1.0f);
    EXPECT_EQ (meter.sideToMid.load(), 0.0f);
}

// Identical channels: correlation 1 and side power at its 1e-14 floor; opposite
// channels: correlation -1 and no mid, which reads -60. Independent noises:
// correlation near 0 and side equal to mid (0 dB). A channel at 1/3 the level of
// the other: correlation 1 and side/mid = ((1 - 1/3) / (1 + 1/3))^2 = -9.54 dB.
TEST (CorrelationMeter, ReadsKnownChannelRelations)
{
    for (double fs : vl::test::kTestRates)
    {
        const int n = (int) (2.0 * fs); // > 6 time constants of 300 ms
        const auto a = vl::test::whiteNoise (n, 0.5, 1);
        const auto b = vl::test::whiteNoise (n, 0.5, 2);
        std::vector<float> minusA (a), thirdA (a);
        for (auto& s : minusA)
            s = -s;
        for (auto& s : thirdA)
            s /= 3.0f;

        struct Case
        {
            const char* name;
            const std::vector<float>& left;
            const std::vector<float>& right;
            double correlation, sideToMidDb, sideTolerance;
        };
        const double identicalSideDb = 10.0 * std::log10 (1.0e-14 / (0.5 * 0.5 / 3.0)); // mid power = var(a)
        const Case cases[] = {
            { "identical", a, a, 1.0, identicalSideDb, 0.5 },
            { "opposite", a, minusA, -1.0, -60.0, 0.0 },
            { "independent", a, b, 0.0, 0.0, 0.5 },
            { "one third", a, thirdA, 1.0, 20.0 * std::log10 (0.5), 0.05 },
        };
        for (const auto& c : cases)
        {
            CorrelationMeter meter;
            meter.prepare (fs);
            meter.process (c.left.data(), c.right.data(), n);
            // 300 ms of white noise leaves a statistical spread of a few hundredths.
            EXPECT_NEAR (meter.correlation.load(), c.correlation, c.correlation == 0.0 ? 0.1 : 1.0e-5) << c.name << " " << fs;
            EXPECT_NEAR (meter.sideToMid.load(), c.sideToMidDb, c.sideTolerance) << c.name << " " << fs;
        }
    }
}

// The window is 300 ms at every rate: a switch from identical to opposite
// channels crosses correlation 0 after 0.3 ln 2 s.
TEST (CorrelationMeter, TimeConstantDoesNotMoveWithTheRate)
{
    for (double fs : vl::test::kTestRates)
    {
        const auto tone = vl::test::sine (1000.0, fs, (int) (2.0 * fs), 0.5);
        std::vector<float> right (tone);
        for (size_t i = (size_t) fs; i < right.size(); ++i)
            right[i] = -right[i];

        CorrelationMeter meter;
        meter.prepare (fs);
        meter.process (tone.data(), right.data(), (int) fs);
        const int crossing = (int) std::lround (0.3 * std::log (2.0) * fs);
        meter.process (tone.data() + (int) fs, right.data() + (int) fs, crossing - (int) (0.01 * fs));
        EXPECT_GT (meter.correlation.load(), 0.0f) << fs;
        meter.process (tone.data(), right.data() + (int) fs, (int) (0.02 * fs));
        EXPECT_LT (meter.correlation.load(), 0.0f) << fs;
    }
}

TEST (CorrelationMeter, ProcessDoesNotAllocate)
{
    CorrelationMeter meter;
    meter.prepare (48000.0);
    const auto x = vl::test::whiteNoise (4096, 0.5);
    vl::test::ScopedAllocationCounter counter;
    meter.process (x.data(), x.data(), 4096);
    meter.process (x.data(), x.data(), 0);
    EXPECT_EQ (counter.allocations(), 0u);
}

} // namespace
