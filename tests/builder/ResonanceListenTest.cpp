#include "analysis/AnalyseTrack.h"
#include "analysis/ChainSettings.h"
#include "builder/BuildChain.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// What LISTEN decides about the resonance suppressor and harsh-burst bands on noise
// and on noise with resonances of known height, from the analysis of the audio (no
// capture: these decisions read only the analysis).
namespace vl::test
{

namespace
{

constexpr double kFs = 48000.0;
constexpr double kPinkDensity = 1.0e-6; // power per Hz at 1 kHz

// Stereo pink or white noise, 8 s, with steady tones heightDb above the noise in their
// third-octave band.
ListenRequest noiseWith (bool white, const std::vector<std::pair<double, double>>& tones)
{
    const int n = (int) (8.0 * kFs);
    ListenRequest r;
    r.left = white ? whiteNoise (n, 0.1, 81) : pinkNoise (n, kFs, kPinkDensity, 81);
    r.right = white ? whiteNoise (n, 0.1, 82) : pinkNoise (n, kFs, kPinkDensity, 82);
    r.sampleRate = kFs;
    r.hostBpm = 124.0f;
    const double bandPower = kPinkDensity * 1000.0 * std::log (std::pow (2.0, 1.0 / 3.0));
    for (const auto& [freqHz, heightDb] : tones)
    {
        const auto tone = sine (freqHz, kFs, n, std::sqrt (2.0 * bandPower * std::pow (10.0, heightDb / 10.0)));
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            r.left[i] += tone[i];
            r.right[i] += tone[i];
        }
    }
    return r;
}

ChainSettings settingsFor (int genre, int intensity)
{
    ChainSettings cs;
    cs.genre = genre;
    cs.intensity = intensity;
    return cs;
}

bool hasHarshBand (const BuildResult& r)
{
    return std::any_of (r.notes.begin(), r.notes.end(), [] (const Note& n) { return n.module == 1 && n.text.contains ("Harsh bursts"); });
}

TEST (ResonanceListen, NoiseGetsNoSuppressorAndNoHarshBand)
{
    for (bool white : { false, true })
    {
        const auto a = analyseTrack (noiseWith (white, {}), false);
        ASSERT_EQ (a.valid, 1);
        for (int genre = 0; genre < 9; ++genre)
            for (int intensity : { 1, 2 })
            {
                const auto r = buildChain (a, nullptr, settingsFor (genre, intensity));
                EXPECT_FALSE (r.values.rs_on) << (white ? "white" : "pink") << ", genre " << genre << ", intensity " << intensity;
                EXPECT_FALSE (hasHarshBand (r)) << (white ? "white" : "pink") << ", genre " << genre << ", intensity " << intensity;
            }
    }
}

TEST (ResonanceListen, TwoSteadyResonancesSwitchItOnOverTheirRangeWithADepthThatFollowsTheirHeight)
{
    // House (genre 0) works on resonances from 200 Hz to 10 kHz or so; the two sit well inside.
    double previousDepth = 0.0;
    for (double height : { 8.0, 14.0, 20.0 })
    {
        const auto a = analyseTrack (noiseWith (false, { { 800.0, height }, { 3150.0, height } }), false);
        const auto r = buildChain (a, nullptr, settingsFor (0, 1));
        const auto at = ::testing::Message() << "height " << height;
        ASSERT_TRUE (r.values.rs_on) << at;
        EXPECT_LE (r.values.rs_lo, 800.0f) << at;
        EXPECT_GE (r.values.rs_lo, 800.0f / 1.6f) << at;
        EXPECT_GE (r.values.rs_hi, 3150.0f) << at;
        EXPECT_LE (r.values.rs_hi, 3150.0f * 1.6f) << at;
        EXPECT_LT (r.values.rs_depth, 9.0f) << at << ": below the cap";
        EXPECT_GT (r.values.rs_depth, previousDepth) << at << ": higher resonances, more depth";
        EXPECT_FALSE (hasHarshBand (r)) << at << ": a steady resonance is no burst";
        previousDepth = r.values.rs_depth;
    }
}

} // namespace

} // namespace vl::test
