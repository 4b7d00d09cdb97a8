#include "support/Signals.h"
#include "ui/ScreenAnalyser.h"
#include "ui/ScreenLayout.h"
#include "ui/ScreenOverview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using namespace vl::ui;
using vl::test::kTestRates;

constexpr int kN = ScreenAnalyser::kSize;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo sineOf (double hz, double fs, double amplitude, bool antiPhase = false)
{
    Stereo s { vl::test::sine (hz, fs, kN, amplitude), {} };
    s.right = s.left;
    if (antiPhase)
        for (auto& x : s.right)
            x = -x;
    return s;
}

// Pink noise (Paul Kellet's filter on white noise), the same in both channels.
Stereo pinkNoise (double gain, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    Stereo s { std::vector<float> ((size_t) kN), {} };
    for (int i = -20000; i < kN; ++i) // let the filter settle first
    {
        const double w = white (random);
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        if (i >= 0)
            s.left[(size_t) i] = (float) (pink * 0.05 * gain);
    }
    s.right = s.left;
    return s;
}

// A sine at a display band's centre reads its peak level in that band (bandPower
// is scaled for a sine of peak 1 at 0 dB), at every rate where the band is at
// least four bins wide (the window's main lobe).
TEST (ScreenAnalyser, SineReadsItsLevelInItsDisplayBand)
{
    ScreenAnalyser analyser;
    for (double fs : kTestRates)
        for (int k : { 60, 100, 140 })
        {
            const double hz = displayBandHz (k);
            if (hz * (std::pow (2.0, 1.0 / 24.0) - std::pow (2.0, -1.0 / 24.0)) < 4.0 * fs / kN)
                continue;
            RingSpectra spectra;
            const auto s = sineOf (hz, fs, 0.25);
            analyser.analyse (s.left.data(), s.right.data(), fs, spectra, {});
            EXPECT_NEAR (spectra.display[(size_t) k], 20.0 * std::log10 (0.25), 0.5) << hz << " Hz at " << fs;
            // Far from the tone only the window's sidelobes remain.
            EXPECT_LT (spectra.display[(size_t) (k - 40)], -60.0f) << hz << " Hz at " << fs;
        }
}

// A drop falls 0.6 dB per analysis; a rise shows at once.
TEST (ScreenAnalyser, DisplayBandsFallAtMostPointSixDbPerTick)
{
    const double fs = 48000.0;
    const int k = 100;
    ScreenAnalyser analyser;
    RingSpectra spectra;
    const auto loud = sineOf (displayBandHz (k), fs, 0.5), quiet = sineOf (displayBandHz (k), fs, 0.05);
    analyser.analyse (loud.left.data(), loud.right.data(), fs, spectra, {});
    const float peak = spectra.display[(size_t) k];
    for (int tick = 1; tick <= 10; ++tick)
    {
        analyser.analyse (quiet.left.data(), quiet.right.data(), fs, spectra, {});
        EXPECT_NEAR (spectra.display[(size_t) k], peak - 0.6f * (float) tick, 1.0e-4) << tick;
    }
    analyser.analyse (loud.left.data(), loud.right.data(), fs, spectra, {});
    EXPECT_FLOAT_EQ (spectra.display[(size_t) k], peak);
}

// The balance starts at the first reading, then moves towards each new one by
// 1 - e^(-1/90) in power: about 3 s of 33 ms ticks.
TEST (ScreenAnalyser, BalanceIsAMovingAverageOfPower)
{
    const double fs = 44100.0;
    const int band = 17; // 1 kHz
    ScreenAnalyser analyser;
    RingSpectra spectra;
    const auto loud = sineOf (1000.0, fs, 0.5), quiet = sineOf (1000.0, fs, 0.05);
    analyser.analyse (loud.left.data(), loud.right.data(), fs, spectra, { false, true, false });
    const double loudPower = std::pow (10.0, spectra.balance[band] / 10.0);
    EXPECT_NEAR (spectra.balance[band], 20.0 * std::log10 (0.5), 0.3);

    RingSpectra reference;
    analyser.analyse (quiet.left.data(), quiet.right.data(), fs, reference, { false, true, false });
    const double quietPower = std::pow (10.0, reference.balance[band] / 10.0);

    double expected = loudPower;
    const double step = 1.0 - std::exp (-1.0 / 90.0);
    for (int tick = 1; tick <= 90; ++tick)
    {
        analyser.analyse (quiet.left.data(), quiet.right.data(), fs, spectra, { false, true, true });
        expected += (quietPower - expected) * step;
    }
    EXPECT_NEAR (spectra.balance[band], 10.0 * std::log10 (expected), 1.0e-3);
    // After 90 ticks (one time constant) 1/e of the way is left.
    EXPECT_NEAR (expected - quietPower, (loudPower - quietPower) * std::exp (-1.0), (loudPower - quietPower) * 1.0e-3);
}

// Pink noise has equal power per third octave: its balance is flat across the
// bands of ten bins or more (from 250 Hz at 48 kHz; narrower ones take whole
// bins), and the overview's offset takes away its level, so a louder copy draws
// the same curve.
TEST (ScreenAnalyser, PinkNoiseBalanceIsFlatAndItsLevelIsOffsetAway)
{
    const double fs = 48000.0;
    ScreenAnalyser analyser;
    RingSpectra quiet, loud;
    for (unsigned seed = 1; seed <= 300; ++seed) // about 180 readings' worth of average
    {
        const auto a = pinkNoise (1.0, seed), b = pinkNoise (4.0, seed); // +12 dB
        analyser.analyse (a.left.data(), a.right.data(), fs, quiet, { false, true, seed > 1 });
        analyser.analyse (b.left.data(), b.right.data(), fs, loud, { false, true, seed > 1 });
    }
    const std::array<float, vl::kNumBands> target {};
    const float quietOffset = balanceOffset (quiet.balance, target), loudOffset = balanceOffset (loud.balance, target);
    EXPECT_NEAR (loudOffset - quietOffset, 20.0 * std::log10 (4.0), 1.0e-3);
    for (int b = 12; b < 30; ++b) // 250 Hz - 16 kHz
        EXPECT_NEAR (quiet.balance[(size_t) b] - quietOffset, 0.0, 0.5) << vl::kBandCentres[(size_t) b];
    for (int b = 0; b < vl::kNumBands; ++b)
        EXPECT_NEAR (loud.balance[(size_t) b] - loudOffset, quiet.balance[(size_t) b] - quietOffset, 1.0e-3);
}

// Side against mid: a side-only signal climbs towards the +10 dB clamp and a
// mono one stays at the -40 dB floor, 15 % of the way per analysis.
TEST (ScreenAnalyser, SideAgainstMidSmoothsTowardsTheClampedDifference)
{
    const double fs = 96000.0;
    const int k = 100;
    ScreenAnalyser analyser;
    RingSpectra side, mono;
    const auto antiPhase = sineOf (displayBandHz (k), fs, 0.3, true), same = sineOf (displayBandHz (k), fs, 0.3);
    analyser.analyse (antiPhase.left.data(), antiPhase.right.data(), fs, side, { true, false, false });
    EXPECT_NEAR (side.sideVsMid[(size_t) k], -40.0f + 50.0f * 0.15f, 1.0e-4);
    for (int i = 0; i < 60; ++i)
    {
        analyser.analyse (antiPhase.left.data(), antiPhase.right.data(), fs, side, { true, false, false });
        analyser.analyse (same.left.data(), same.right.data(), fs, mono, { true, false, false });
    }
    EXPECT_NEAR (side.sideVsMid[(size_t) k], 10.0f, 0.01f);
    EXPECT_FLOAT_EQ (mono.sideVsMid[(size_t) k], -40.0f);
    // Without the stereo page's part nothing moves.
    RingSpectra untouched;
    analyser.analyse (antiPhase.left.data(), antiPhase.right.data(), fs, untouched, {});
    EXPECT_FLOAT_EQ (untouched.sideVsMid[(size_t) k], -40.0f);
}

// At 48 kHz and above the 20 Hz band is narrower than one bin; it still reads
// the bin nearest its range instead of staying empty.
TEST (ScreenAnalyser, LowestBalanceBandIsNeverEmpty)
{
    for (double fs : kTestRates)
    {
        ScreenAnalyser analyser;
        RingSpectra spectra;
        const auto s = sineOf (22.0, fs, 0.5);
        analyser.analyse (s.left.data(), s.right.data(), fs, spectra, { false, true, false });
        EXPECT_GT (spectra.balance[0], -30.0f) << fs;
    }
}

} // namespace
