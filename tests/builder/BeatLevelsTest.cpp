#include "builder/BeatLevels.h"

#include "dsp/CompEnvelope.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

// The modelled beat the estimates solve thresholds on, against the compressor's
// static law where its smoothing has nothing to do.
namespace vl::solver
{

namespace
{
std::array<float, 21> ramp (float quietest, float loudest)
{
    std::array<float, 21> t {};
    for (int i = 0; i < 21; ++i)
        t[(size_t)i] = quietest + (loudest - quietest) * (float)i / 20.0f;
    return t;
}

double meanPower (const BeatLevels& b)
{
    double sum = 0.0;
    for (float db : b.db)
        sum += std::pow (10.0, db / 10.0);
    return sum / (double)b.db.size ();
}
} // namespace

TEST (BeatLevels, AveragesTheGivenPowerWhateverTheShape)
{
    const auto table = ramp (-40.0f, -3.0f);
    for (double depth : { 0.0, 0.6 })
        for (double rms : { 0.002, 0.015 })
        {
            const auto b = BeatLevels::fromEnvelope (table.data (), 0.5, depth, 110.0, rms, 0.01);
            EXPECT_EQ (b.db.size (), 500u);
            EXPECT_NEAR (meanPower (b), 0.01, 1.0e-6) << depth << " " << rms;
            EXPECT_GT (b.db.front (), b.db.back () + 20.0f) << "loudest on the beat";
        }
}

// A steady level: the settled reduction is the static law's, 7.5 dB for 10 dB
// over the threshold at 4:1, and the threshold for 3 dB sits 4 dB under the level.
TEST (BeatLevels, SteadyLevelGetsTheStaticLaw)
{
    const auto table = ramp (-10.0f, -10.0f);
    const auto b = BeatLevels::fromEnvelope (table.data (), 0.48, 0.0, 100.0, 0.002, 0.1); // -10 dB throughout
    CompressorLaw law;
    law.thresholdDb = -20.0;
    law.ratio = 4.0;
    law.attackMs = 10.0;
    law.releaseMs = 300.0;
    EXPECT_NEAR (beatReduction (b, law), 7.5, 0.01);
    law.rangeDb = 3.0;
    EXPECT_NEAR (beatReduction (b, law), 3.0, 0.01);
    law.rangeDb = 1.0e9;
    EXPECT_NEAR (thresholdFor (b, law, 3.0, -60.0, 0.0, 0.01), -14.0, 0.05);
}

// Instant attack and release follow the level step by step: the beat's average
// is the static law's average over its levels. A slow release holds the hit.
TEST (BeatLevels, SmoothingOnlyHoldsTheHit)
{
    const auto table = ramp (-40.0f, 0.0f);
    const auto b = BeatLevels::fromEnvelope (table.data (), 0.5, 0.0, 100.0, 0.002, 0.05);
    CompressorLaw law;
    law.thresholdDb = -15.0;
    law.ratio = 2.0;
    law.kneeDb = 6.0;
    law.attackMs = 1.0e-3;
    law.releaseMs = 1.0e-3;
    double staticSum = 0.0;
    for (float db : b.db)
        staticSum += dsp::CompEnvelope::gainReduction (db, law.thresholdDb, 0.5, law.kneeDb);
    std::vector<float> perStep;
    EXPECT_NEAR (beatReduction (b, law, &perStep), staticSum / (double)b.db.size (), 1.0e-3);
    ASSERT_EQ (perStep.size (), b.db.size ());
    EXPECT_NEAR (std::accumulate (perStep.begin (), perStep.end (), 0.0) / (double)perStep.size (),
        staticSum / (double)b.db.size (), 1.0e-3);

    law.attackMs = 10.0;
    law.releaseMs = 400.0;
    EXPECT_GT (beatReduction (b, law), 1.3 * staticSum / (double)b.db.size ());
}

} // namespace vl::solver
