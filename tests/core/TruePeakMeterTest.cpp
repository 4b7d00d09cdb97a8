#include "core/TruePeakMeter.h"
#include "support/AllocationCounter.h"
#include "support/EbuSignals.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// True peak per BS.1770 annex 2 and the EBU Tech 3341 true-peak cases 15-23,
// whose tolerance is +0.2 / -0.4 dB around the stated dBTP.
namespace
{

using vl::TruePeakMeter;

constexpr double kPi = 3.14159265358979323846;
constexpr double kOverTolerance = 0.2, kUnderTolerance = 0.4;

float measureDb (const std::vector<float>& x, int chunk = 512)
{
    TruePeakMeter meter;
    for (size_t pos = 0; pos < x.size(); pos += (size_t) chunk)
    {
        const int n = (int) std::min ((size_t) chunk, x.size() - pos);
        meter.process (x.data() + pos, x.data() + pos, n);
    }
    return TruePeakMeter::toDb (meter.peak.load());
}

// 3341-15...19: a sine at a fixed fraction of the sample rate, 1 s with 10 ms
// raised-cosine fades. The meter works in normalised frequency, so every rate
// must give the same figures.
struct SineCase
{
    const char* name;
    double cyclesPerSample, amplitude, phaseDegrees, expectedDb;
};

TEST (TruePeakMeterEbu, SineCases15To19AtEveryRate)
{
    const SineCase cases[] = {
        { "3341-15", 1.0 / 4.0, 0.50, 0.0, -6.0 },
        { "3341-16", 1.0 / 4.0, 0.50, 45.0, -6.0 },
        { "3341-17", 1.0 / 6.0, 0.50, 60.0, -6.0 },
        { "3341-18", 1.0 / 8.0, 0.50, 67.5, -6.0 },
        { "3341-19", 1.0 / 4.0, 1.41, 45.0, 3.0 },
    };
    for (double fs : vl::test::kTestRates)
        for (const auto& c : cases)
        {
            const float db = measureDb (vl::test::fadedSine (c.cyclesPerSample, c.amplitude, c.phaseDegrees, fs));
            EXPECT_LE (db, c.expectedDb + kOverTolerance) << c.name << " at " << fs;
            EXPECT_GE (db, c.expectedDb - kUnderTolerance) << c.name << " at " << fs;
        }
}

// 3341-20...23: an fs/6 sine at 0.50 with a band-limited fs/4 burst of peak 1.00
// inserted at four sub-sample offsets; 0 dBTP.
TEST (TruePeakMeterEbu, BurstCases20To23)
{
    const double offsets[] = { 0.0, 0.25, 0.5, 0.75 };
    for (int k = 0; k < 4; ++k)
    {
        const double centre = 2400.0 + offsets[k];
        const auto x = vl::test::burstAtOffset (offsets[k]);

        double truePeak = 0.0; // of the continuous signal, on a 1/256-sample grid
        for (double t = centre - 8.0; t < centre + 8.0; t += 1.0 / 256.0)
            truePeak = std::max (truePeak, std::abs (vl::test::burstSignal (t, centre)));
        ASSERT_NEAR (20.0 * std::log10 (truePeak), 0.0, 0.01);

        const float db = measureDb (x);
        EXPECT_LE (db, kOverTolerance) << "3341-" << 20 + k;
        EXPECT_GE (db, -kUnderTolerance) << "3341-" << 20 + k;
    }
}

// Each phase has unity gain at DC, so a settled constant reads as itself (the
// step into it overshoots, as any band-limited reconstruction does).
TEST (TruePeakMeter, ConstantReadsItsOwnLevel)
{
    const std::vector<float> x (256, -0.8f);
    TruePeakMeter meter;
    meter.process (x.data(), x.data(), 256);
    EXPECT_GT (meter.peak.load(), 0.85f);
    meter.reset();
    meter.process (x.data(), x.data(), 256);
    EXPECT_NEAR (meter.peak.load(), 0.8f, 1.0e-6f);
}

// Inter-sample overs: a full-scale fs/4 sine at 45 degrees has samples at 0.707
// but a true peak of 1.0 (+3 dB over the sample peak); the hold takes the larger
// channel and keeps the highest value until reset.
TEST (TruePeakMeter, HoldsTheHighestInterSamplePeakOfEitherChannel)
{
    const auto loud = vl::test::sine (12000.0, 48000.0, 4800, 1.0, kPi / 4.0);
    const std::vector<float> silent (4800, 0.0f);
    TruePeakMeter meter;
    meter.process (silent.data(), loud.data(), 4800);
    const float held = meter.peak.load();
    EXPECT_GT (held, 0.96f);
    EXPECT_LT (held, 1.02f);

    const auto quiet = vl::test::sine (1000.0, 48000.0, 4800, 0.1);
    meter.process (quiet.data(), quiet.data(), 4800);
    EXPECT_GE (meter.peak.load(), held);

    meter.reset();
    EXPECT_EQ (meter.peak.load(), 0.0f);
    meter.process (quiet.data() + 100, quiet.data() + 100, 4700);
    EXPECT_NEAR (meter.peak.load(), 0.1f, 0.001f);
    EXPECT_EQ (TruePeakMeter::toDb (0.0f), -240.0f);
}

// The interpolator against its definition: a 64-tap Kaiser (beta 8) sinc cut
// into four phases of 16, each normalised to unity DC gain, newest sample
// against tap 0, largest magnitude of any phase of either channel. Material with
// loud and quiet passages, so windows the meter may skip are exercised, and a
// hold reset in the middle.
TEST (TruePeakMeter, MatchesTheInterpolatorDefinition)
{
    auto besselI0 = [] (double x) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k)
        {
            term *= (x / 2.0) * (x / 2.0) / ((double) k * k);
            sum += term;
        }
        return sum;
    };
    double h[4][16];
    for (int p = 0; p < 4; ++p)
    {
        double sum = 0.0;
        for (int t = 0; t < 16; ++t)
        {
            const int k = 4 * t + p;
            const double x = 0.25 * (k - 31.5);
            const double r = 2.0 * k / 63.0 - 1.0;
            h[p][t] = std::sin (kPi * x) / (kPi * x) * besselI0 (8.0 * std::sqrt (1.0 - r * r)) / besselI0 (8.0);
            sum += h[p][t];
        }
        for (auto& v : h[p])
            v /= sum;
    }

    const int n = 20000, resetAt = 9000;
    auto l = vl::test::whiteNoise (n, 0.05, 31);
    auto r = vl::test::whiteNoise (n, 0.05, 32);
    for (int i = 3000; i < 3400; ++i)
        l[(size_t) i] *= 16.0f; // a loud burst on the left
    for (int i = 12000; i < 12100; ++i)
        r[(size_t) i] *= 8.0f; // a smaller one on the right, after the reset

    auto reference = [&] (int from, int to) {
        double best = 0.0;
        for (int i = from; i < to; ++i)
            for (int p = 0; p < 4; ++p)
            {
                double yl = 0.0, yr = 0.0;
                for (int t = 0; t < 16; ++t)
                    if (i - t >= 0)
                    {
                        yl += h[p][t] * l[(size_t) (i - t)];
                        yr += h[p][t] * r[(size_t) (i - t)];
                    }
                best = std::max ({ best, std::abs (yl), std::abs (yr) });
            }
        return best;
    };

    for (int chunk : { 1, 7, 512 })
    {
        TruePeakMeter meter;
        for (int pos = 0; pos < n; pos += chunk)
        {
            if (pos <= resetAt && pos + chunk > resetAt)
            {
                meter.process (l.data() + pos, r.data() + pos, resetAt - pos);
                EXPECT_NEAR (meter.peak.load(), reference (0, resetAt), 1.0e-6) << chunk;
                meter.reset();
                meter.process (l.data() + resetAt, r.data() + resetAt, pos + chunk - resetAt);
                continue;
            }
            meter.process (l.data() + pos, r.data() + pos, std::min (chunk, n - pos));
        }
        EXPECT_NEAR (meter.peak.load(), reference (resetAt, n), 1.0e-6) << chunk;
    }
}

TEST (TruePeakMeter, CallLengthDoesNotChangeThePeakAndNothingAllocates)
{
    auto x = vl::test::whiteNoise (20000, 0.5, 3);
    x[12345] = 0.99f;
    const float reference = measureDb (x, 512);
    for (int chunk : { 1, 7, 4096 })
        EXPECT_EQ (measureDb (x, chunk), reference) << chunk;

    TruePeakMeter meter;
    vl::test::ScopedAllocationCounter counter;
    meter.process (x.data(), x.data(), 512);
    meter.process (x.data(), x.data(), 0);
    meter.reset();
    EXPECT_EQ (counter.allocations(), 0u);
}

} // namespace
