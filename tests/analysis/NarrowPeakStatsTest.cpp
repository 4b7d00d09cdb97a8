#include "analysis/AnalyseTrack.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The narrow-peak statistics on noise and on noise with resonances of known height
// (tone power over the noise power in the tone's third-octave band), and the
// long-term band levels at the bottom of the band grid.
namespace
{

constexpr double kPinkDensity = 1.0e-6; // power per Hz at 1 kHz
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };

struct Resonance
{
    double freqHz, heightDb;
};

vl::ListenRequest pinkWith (double fs, double seconds, const std::vector<Resonance>& resonances)
{
    const int n = (int) (seconds * fs);
    vl::ListenRequest r;
    r.left = vl::test::pinkNoise (n, fs, kPinkDensity, 71);
    r.right = vl::test::pinkNoise (n, fs, kPinkDensity, 72);
    r.sampleRate = fs;
    r.hostBpm = 124.0f;
    const double bandPower = kPinkDensity * 1000.0 * std::log (std::pow (2.0, 1.0 / 3.0));
    for (const auto& res : resonances)
    {
        const auto tone = vl::test::sine (res.freqHz, fs, n, std::sqrt (2.0 * bandPower * std::pow (10.0, res.heightDb / 10.0)));
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            r.left[i] += tone[i];
            r.right[i] += tone[i];
        }
    }
    return r;
}

vl::ListenRequest whiteNoise (double fs, double seconds)
{
    const int n = (int) (seconds * fs);
    vl::ListenRequest r;
    r.left = vl::test::whiteNoise (n, 0.1, 73);
    r.right = vl::test::whiteNoise (n, 0.1, 74);
    r.sampleRate = fs;
    r.hostBpm = 124.0f;
    return r;
}

// Bands the narrow-peak scan covers (150 Hz - 12 kHz).
bool scanned (int band) { return vl::kBandCentres[(size_t) band] >= 160.0f && vl::kBandCentres[(size_t) band] <= 10000.0f; }

TEST (NarrowPeakStats, NoiseReadsNearZero)
{
    for (double fs : kRates)
        for (bool white : { false, true })
        {
            const auto a = vl::analyseTrack (white ? whiteNoise (fs, 8.0) : pinkWith (fs, 8.0, {}), false);
            ASSERT_EQ (a.valid, 1);
            for (int b = 0; b < vl::kNumBands; ++b)
                if (scanned (b))
                {
                    EXPECT_LE (a.bandRingP90[b], 1.0f) << (white ? "white" : "pink") << " noise at " << fs << ", band " << vl::kBandCentres[(size_t) b];
                }
        }
}

TEST (NarrowPeakStats, ResonancesReadTheirHeightInTheirBandOnly)
{
    // The 90th percentile of a per-frame height sits a little above the height itself:
    // the noise beside the tone and in its surroundings varies from frame to frame.
    const int band800 = 16, band2500 = 21;
    auto expectHeight = [] (float measured, double height, const ::testing::Message& at) {
        EXPECT_GE (measured, height - 1.0) << at;
        EXPECT_LE (measured, height + 3.0) << at;
    };
    for (double fs : kRates)
        for (double height : { 8.0, 14.0, 20.0 })
        {
            const auto a = vl::analyseTrack (pinkWith (fs, 8.0, { { 800.0, height }, { 2500.0, height - 4.0 } }), false);
            const auto at = ::testing::Message() << fs << " Hz, height " << height;
            expectHeight (a.bandRingP90[band800], height, at);
            expectHeight (a.bandRingP90[band2500], height - 4.0, at);
            for (int b = 0; b < vl::kNumBands; ++b)
                if (scanned (b) && std::abs (b - band800) > 1 && std::abs (b - band2500) > 1)
                {
                    EXPECT_LE (a.bandRingP90[b], 1.0f) << at << ", band " << vl::kBandCentres[(size_t) b];
                }
        }
}

TEST (NarrowPeakStats, EveryBandHoldsAtLeastOneBin)
{
    // Pink noise puts the same power in every third-octave band from 20 Hz up; the
    // 20 Hz band is narrower than one bin of the long-term transform from 44.1 kHz up.
    for (double fs : kRates)
    {
        const auto a = vl::analyseTrack (pinkWith (fs, 4.0, {}), false);
        EXPECT_NEAR (a.bandLevel[0], a.bandLevel[2], 6.0) << fs;
    }
}

} // namespace
