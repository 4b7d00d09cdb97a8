#include "dsp/Avx2.h"
#include "dsp/FastMath.h"
#include "dsp/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Levels from 1e-24 (the detectors' floor) to 1e6, off any grid, and lengths that
// leave the vector loops remainders of every size.
std::vector<double> powers (int n)
{
    std::vector<double> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = std::pow (10.0, -24.0 + 30.0 * (i + 0.37) / n);
    return x;
}

constexpr int kLengths[] = { 1, 3, 7, 64, 513 };

// The loops, as built and in their AVX2 build, give FastMath's own values bit for bit:
// a module's output may not depend on the processor it runs on.
TEST (VectorMath, PowersToDbIsPowerToDbOnEitherBuild)
{
    for (bool avx2 : { false, true })
    {
        if (avx2 && ! vl::dsp::cpuHasAvx2())
            continue;
        for (int n : kLengths)
        {
            auto x = powers (n);
            const auto in = x;
            vl::dsp::powersToDb (x.data(), n, avx2);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (x[(size_t) i], vl::dsp::powerToDb (in[(size_t) i])) << "n " << n << " at " << i << (avx2 ? " (AVX2)" : "");
        }
    }
}

TEST (VectorMath, ExponentialsAreExpBoundedOnEitherBuild)
{
    constexpr double kScale = 0.11512925464970228; // dB to nepers, as the gain loops use it
    for (bool avx2 : { false, true })
    {
        if (avx2 && ! vl::dsp::cpuHasAvx2())
            continue;
        for (int n : kLengths)
        {
            std::vector<double> x ((size_t) n);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] = -60.0 + 84.0 * (i + 0.29) / n; // -60 .. +24 dB
            if (n > 1)
                x[1] = 0.0; // exactly 1: a band at 0 dB passes unchanged
            const auto in = x;
            vl::dsp::exponentials (x.data(), n, kScale, avx2);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (x[(size_t) i], vl::dsp::expBounded (in[(size_t) i] * kScale)) << "n " << n << " at " << i << (avx2 ? " (AVX2)" : "");
            if (n > 1)
            {
                EXPECT_EQ (x[1], 1.0);
            }
        }
    }
}

} // namespace
