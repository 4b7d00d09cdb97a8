#include "dsp/CompEnvelope.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using vl::dsp::CompEnvelope;

TEST (CompEnvelope, GainComputerNumbers)
{
    // threshold -20 dB, ratio 4:1 (slope 0.75); expected values worked by hand.
    struct Case
    {
        double knee, level, reduction;
    };
    const Case cases[] = {
        { 0.0, -30.0, 0.0 },
        { 0.0, -20.0, 0.0 },
        { 0.0, -19.0, 0.75 },
        { 0.0, -10.0, 7.5 },
        { 12.0, -26.0, 0.0 },
        { 12.0, -20.0, 1.125 },
        { 12.0, -17.0, 2.53125 },
        { 12.0, -14.0, 4.5 },
        { 12.0, -10.0, 7.5 },
        { 12.0, -27.0, 0.0 },
        { 6.0, -20.0, 0.5625 },
    };
    CompEnvelope env;
    env.threshold = -20.0;
    env.setRatio (4.0);
    EXPECT_DOUBLE_EQ (env.slope, 0.75);
    for (const auto& c : cases)
    {
        env.knee = c.knee;
        EXPECT_NEAR (env.gainReduction (c.level), c.reduction, 1.0e-12) << "knee " << c.knee << " level " << c.level;
    }

    // Knee 12 at the threshold is slope * 12 / 8 for any ratio; ratios below 1 act as 1.
    for (double ratio : { 1.5, 2.0, 10.0 })
    {
        const double slope = 1.0 - 1.0 / ratio;
        EXPECT_NEAR (CompEnvelope::gainReduction (-20.0, -20.0, slope, 12.0), 1.5 * slope, 1.0e-12);
    }
    env.setRatio (0.5);
    EXPECT_EQ (env.slope, 0.0);
}

TEST (CompEnvelope, KneeJoinsTheLinesContinuously)
{
    for (double knee : { 3.0, 12.0 })
        for (double edge : { -knee / 2, knee / 2 })
        {
            const double inside
                = CompEnvelope::gainReduction (-20.0 + edge - 1.0e-9 * (edge > 0 ? 1 : -1), -20.0, 0.6, knee);
            const double outside
                = CompEnvelope::gainReduction (-20.0 + edge + 1.0e-9 * (edge > 0 ? 1 : -1), -20.0, 0.6, knee);
            EXPECT_NEAR (inside, outside, 1.0e-8);
        }
}

// A sine of peak amplitude A reads 20 log10 A once the RMS detector has settled,
// and the reduction settles at the static law for that level, at every rate.
TEST (CompEnvelope, SteadySineReading)
{
    const double kPi = 3.14159265358979323846;
    for (double fs : vl::test::kTestRates)
        for (double amplitude : { 0.1, 0.5 })
        {
            CompEnvelope env;
            env.threshold = -30.0;
            env.knee = 6.0;
            env.setRatio (3.0);
            env.setTimes (fs, 5.0, 100.0, false, 10.0);
            double reduction = 0.0, minLevel = 1.0e9, maxLevel = -1.0e9;
            const int n = (int)fs; // 1 s: many time constants
            for (int i = 0; i < n; ++i)
            {
                const double x = amplitude * std::sin (2 * kPi * 997.0 * i / fs);
                reduction = env.process (x, -x);
                if (i > n / 2)
                {
                    const double level = 10.0 * std::log10 (2.0 * env.ms);
                    minLevel = std::min (minLevel, level);
                    maxLevel = std::max (maxLevel, level);
                }
            }
            const double expectedDb = 20.0 * std::log10 (amplitude);
            // 10 ms RMS window over a 997 Hz sine: the mean square ripples by
            // about 1/(2 pi 2f tau) = 0.8 %, under 0.04 dB.
            EXPECT_NEAR (minLevel, expectedDb, 0.05);
            EXPECT_NEAR (maxLevel, expectedDb, 0.05);
            EXPECT_NEAR (reduction, env.gainReduction (expectedDb), 0.05);
        }
}

} // namespace
