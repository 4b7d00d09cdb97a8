#include "builder/ChainSolver.h"

#include <gtest/gtest.h>

#include <cmath>

// The estimates' dB-to-linear conversions: exact where levels live, and still a
// level (finite, not negative, in order) where a damaged record's extremes add up.
namespace vl::solver
{

TEST (LevelMath, PowerAndAmplitudeOfLevels)
{
    for (double db : { -200.0, -60.0, -0.5, 0.0, 3.0, 20.0, 200.0 })
    {
        EXPECT_NEAR (powerOf (db) / std::pow (10.0, db / 10.0), 1.0, 1.0e-14) << db;
        EXPECT_NEAR (amplitudeOf (db) / std::pow (10.0, db / 20.0), 1.0, 1.0e-14) << db;
    }
    double previousPower = 0.0, previousAmplitude = 0.0;
    for (double db : { -1.0e6, -5000.0, -3100.0, -1000.0, 1000.0, 3100.0, 5000.0, 1.0e6 })
    {
        const double p = powerOf (db), a = amplitudeOf (db);
        EXPECT_TRUE (std::isfinite (p) && p >= previousPower) << db << ": " << p;
        EXPECT_TRUE (std::isfinite (a) && a >= previousAmplitude) << db << ": " << a;
        previousPower = p;
        previousAmplitude = a;
    }
}

} // namespace vl::solver
