#include "analysis/AnalyseTrack.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using vl::TrackAnalysis;

constexpr double kPi = 3.14159265358979323846;
constexpr int kBand1k = 17;

vl::ListenRequest capture (std::vector<float> left, std::vector<float> right, double fs)
{
    vl::ListenRequest r;
    r.left = std::move (left);
    r.right = std::move (right);
    r.sampleRate = fs;
    r.hostBpm = 128.0f;
    return r;
}

// Every float field of the record is finite.
void expectAllFinite (const TrackAnalysis& a)
{
    const auto* first = reinterpret_cast<const unsigned char*> (&a.seconds);
    const auto* end = reinterpret_cast<const unsigned char*> (&a) + sizeof (TrackAnalysis);
    for (const auto* p = first; p < end; p += sizeof (float))
    {
        if (p == reinterpret_cast<const unsigned char*> (&a.bassPeakCount))
            continue;
        float v;
        std::memcpy (&v, p, sizeof v);
        EXPECT_TRUE (std::isfinite (v)) << "at byte " << (p - reinterpret_cast<const unsigned char*> (&a));
    }
}

TEST (AnalyseTrack, NeedsAtLeastThreeSeconds)
{
    for (double fs : { 44100.0, 48000.0 })
    {
        const int minimum = (int) std::trunc (3.0 * fs);
        const auto noise = vl::test::whiteNoise (minimum, 0.3);
        const auto enough = vl::analyseTrack (capture (noise, noise, fs), true);
        EXPECT_EQ (enough.valid, 1) << fs;

        std::vector<float> shorter (noise.begin(), noise.end() - 1);
        const auto tooShort = vl::analyseTrack (capture (shorter, shorter, fs), true);
        EXPECT_EQ (tooShort.valid, 0) << fs;
        // The invalid record still says what it was made from and nothing else.
        EXPECT_EQ (tooShort.sampleRate, fs);
        EXPECT_FLOAT_EQ (tooShort.seconds, (float) ((minimum - 1) / fs));
        EXPECT_EQ (tooShort.hostBpm, 128.0f);
        EXPECT_EQ (tooShort.learnCapture, 1);
        EXPECT_EQ (tooShort.lufsIntegrated, -100.0f);
    }
}

TEST (AnalyseTrack, TransformSizesFollowTheRate)
{
    EXPECT_EQ (vl::longTermFftSize (96000.0), 16384);
    EXPECT_EQ (vl::shortFrameFftSize (96000.0), 8192);
    EXPECT_EQ (vl::longTermFftSize (60000.0), 8192);
    EXPECT_EQ (vl::shortFrameFftSize (60000.0), 4096);
    EXPECT_EQ (vl::longTermFftSize (60000.5), 16384);
    EXPECT_EQ (vl::longTermFftSize (44100.0), 8192);
}

// What the transform size changes: two bass notes 3 bins apart on the
// 16384-point grid (0.28 octave apart) are two peaks with that transform, but
// only 1.5 bins apart with the 8192-point one, where their lobes merge into one
// broad hump that does not stand 3 dB above its surroundings. 60 kHz must take
// the smaller transform, anything above it the larger.
TEST (AnalyseTrack, LargerTransformsAbove60kHzResolveCloseBassNotes)
{
    const std::pair<double, int> cases[] = { { 60000.0, 0 }, { 60001.0, 2 }, { 96000.0, 2 } };
    for (const auto& [fs, expectedPeaks] : cases)
    {
        const double binHz = fs / 16384.0;
        const int n = (int) (4.0 * fs);
        auto x = vl::test::whiteNoise (n, 1.0e-4, 9);
        for (int i = 0; i < n; ++i)
            x[(size_t) i] += (float) (0.3 * std::sin (2.0 * kPi * 14.0 * binHz * i / fs) + 0.3 * std::sin (2.0 * kPi * 17.0 * binHz * i / fs + 1.0));
        const auto a = vl::analyseTrack (capture (x, x, fs), false);
        ASSERT_EQ (a.valid, 1);
        EXPECT_EQ (a.bassPeakCount, expectedPeaks) << fs;
        // Short frames: the 20 Hz band (17.8-22.4 Hz) falls between two bins of a
        // 4096-point transform at 60 kHz (14.6 Hz apart); it is widened to reach one
        // and reads a level with either transform, never the floor.
        EXPECT_GT (a.bandP50[0], -200.0f) << fs;
    }
}

// A full-scale 1 kHz sine in both channels, at rates on both sides of the
// transform-size switch: 0 dBFS sample peak, the band reads 0 dB (bandPower's
// sine calibration), correlation 1, side power exactly zero so side-to-mid is
// at the 1e-24 floor, crest near 0 dB above 150 Hz, loudness 0 LUFS (+-0.1 for
// the 0.1 LU histogram and K-weighting at 1 kHz).
TEST (AnalyseTrack, FullScaleSine)
{
    for (double fs : { 48000.0, 60000.0, 96000.0 })
    {
        const auto tone = vl::test::sine (1000.0, fs, (int) (4.0 * fs), 1.0, kPi / 2.0);
        const auto a = vl::analyseTrack (capture (tone, tone, fs), false);
        ASSERT_EQ (a.valid, 1) << fs;
        EXPECT_EQ (a.learnCapture, 0);
        EXPECT_NEAR (a.samplePeakDb, 0.0, 1.0e-6) << fs;
        EXPECT_NEAR (a.truePeakDb, 0.0, 0.05) << fs;
        EXPECT_NEAR (a.lufsIntegrated, 0.0, 0.1) << fs;
        EXPECT_NEAR (a.maxMomentary, 0.0, 0.1) << fs;
        EXPECT_NEAR (a.plr, a.truePeakDb - a.lufsIntegrated, 1.0e-6);
        EXPECT_NEAR (a.loudnessRange, 0.0, 0.1) << fs;
        EXPECT_NEAR (a.bandLevel[kBand1k], 0.0, 0.05) << fs;
        EXPECT_NEAR (a.bandCorrelation[kBand1k], 1.0, 1.0e-6) << fs;
        EXPECT_LT (a.bandSideToMid[kBand1k], -200.0f) << fs;
        EXPECT_NEAR (a.highCrest, 0.0, 0.1) << fs;
        EXPECT_NEAR (a.bandP50[kBand1k], 0.0, 0.1) << fs; // short frames see the same steady tone
        EXPECT_LT (a.bandLevel[10], -60.0f) << fs;        // 200 Hz: only the window's leakage
        // The 2 ms follower of x^2 = 0.5 - 0.5 cos(2 pi 2000 t) settles at mean 0.5
        // with a ripple of 0.5 / |1 + j 2 pi 2000 0.002|, so every 10 ms maximum
        // reads 10 log10(1 + 1 / sqrt(1 + (8 pi)^2)) = +0.169 dB.
        const double ripplePeakDb = 10.0 * std::log10 (1.0 + 1.0 / std::sqrt (1.0 + 64.0 * kPi * kPi));
        EXPECT_NEAR (a.envelopeFull[20], ripplePeakDb, 0.01) << fs;
        EXPECT_NEAR (a.envelopeFull[5], ripplePeakDb, 0.01) << fs;
        EXPECT_NEAR (a.envelopeAbove100[20], ripplePeakDb, 0.01) << fs;
        expectAllFinite (a);
    }
}

// Identical channels: correlation 1 and side power exactly zero in every band;
// antiphase channels: correlation -1 and mid power at its floor.
TEST (AnalyseTrack, IdenticalAndAntiphaseChannels)
{
    const double fs = 44100.0;
    const auto noise = vl::test::whiteNoise ((int) (4.0 * fs), 0.5, 11);
    std::vector<float> inverted (noise);
    for (auto& s : inverted)
        s = -s;

    const auto same = vl::analyseTrack (capture (noise, noise, fs), false);
    const auto opposite = vl::analyseTrack (capture (noise, inverted, fs), false);
    ASSERT_EQ (same.valid, 1);
    ASSERT_EQ (opposite.valid, 1);
    for (int b = 1; b < vl::kNumBands; ++b) // band 0 (20 Hz) has no bin at this rate
    {
        EXPECT_NEAR (same.bandCorrelation[b], 1.0, 1.0e-6) << b;
        EXPECT_LT (same.bandSideToMid[b], -150.0f) << b;
        EXPECT_NEAR (opposite.bandCorrelation[b], -1.0, 1.0e-6) << b;
        EXPECT_GT (opposite.bandSideToMid[b], 150.0f) << b;
        EXPECT_NEAR (same.bandLevel[b], opposite.bandLevel[b], 1.0e-3) << b;
    }
    EXPECT_EQ (same.bandCorrelation[0], 1.0f); // empty range
}

// Bass-note peaks at 64 kHz, where the 16384-point transform puts bins 3.9 Hz
// apart, with tones centred on bins over a low noise floor. 117.2 Hz and 128.9 Hz
// are 0.14 octave apart: only the more prominent (the louder) is kept.
TEST (AnalyseTrack, BassPeaksKeepTheMoreProminentOfCloseNeighbours)
{
    const double fs = 64000.0, binHz = fs / 16384.0;
    const int n = (int) (8.0 * fs);
    auto make = [&] (const std::vector<std::pair<int, double>>& tones) {
        auto x = vl::test::whiteNoise (n, 1.0e-4, 5);
        for (const auto& [bin, amp] : tones)
            for (int i = 0; i < n; ++i)
                x[(size_t) i] += (float) (amp * std::sin (2.0 * kPi * bin * binHz * i / fs + bin));
        return vl::analyseTrack (capture (x, x, fs), false);
    };

    const auto close = make ({ { 15, 0.3 }, { 30, 0.3 }, { 33, 0.27 } });
    ASSERT_EQ (close.valid, 1);
    ASSERT_EQ (close.bassPeakCount, 2);
    std::vector<float> found (close.bassPeakHz, close.bassPeakHz + 2);
    std::sort (found.begin(), found.end());
    EXPECT_NEAR (found[0], 15 * binHz, 0.05 * binHz);
    EXPECT_NEAR (found[1], 30 * binHz, 0.05 * binHz);
    EXPECT_GE (close.bassPeakProminence[0], close.bassPeakProminence[1]);
    EXPECT_GE (close.bassPeakProminence[1], 3.0f);

    // Five separate notes: only three are stored, strongest prominence first.
    const auto many = make ({ { 8, 0.2 }, { 12, 0.2 }, { 18, 0.2 }, { 26, 0.2 }, { 36, 0.2 } });
    ASSERT_EQ (many.bassPeakCount, 3);
    EXPECT_GE (many.bassPeakProminence[0], many.bassPeakProminence[1]);
    EXPECT_GE (many.bassPeakProminence[1], many.bassPeakProminence[2]);
    for (int p = 0; p < 3; ++p)
    {
        const double bin = many.bassPeakHz[p] / binHz;
        EXPECT_NEAR (bin, std::round (bin), 0.05) << p;
        for (int q = 0; q < p; ++q)
            EXPECT_GE (std::abs (std::log2 (many.bassPeakHz[p] / many.bassPeakHz[q])), 1.0 / 6.0);
    }
}

// Silence inside a valid capture gives floors and documented defaults, never a
// NaN or an infinity: a silent right channel, long silent stretches.
TEST (AnalyseTrack, SilenceGivesDefaultsNeverNaN)
{
    const double fs = 48000.0;
    const int n = (int) (10.0 * fs);
    auto burst = vl::test::whiteNoise (n, 0.5, 3);
    std::fill (burst.begin() + (int) (4.0 * fs), burst.end(), 0.0f);
    const std::vector<float> silent ((size_t) n, 0.0f);

    const auto leftOnly = vl::analyseTrack (capture (burst, silent, fs), false);
    ASSERT_EQ (leftOnly.valid, 1);
    expectAllFinite (leftOnly);
    for (int b = 0; b < vl::kNumBands; ++b)
        EXPECT_EQ (leftOnly.bandCorrelation[b], 1.0f) << b; // a power sum is 0
    EXPECT_NEAR (leftOnly.bandSideToMid[kBand1k], 0.0, 1.0e-3); // one channel: side = mid
    EXPECT_EQ (leftOnly.lowCrest == 0.0f, false);
    EXPECT_LT (leftOnly.envelopeFull[0], -200.0f); // the follower decays to the floor
    EXPECT_GT (leftOnly.envelopeFull[20], -10.0f);

    // All silent: nothing within 30 dB of a loudest frame, so not valid; the
    // loudness fields keep their no-reading values.
    const auto none = vl::analyseTrack (capture (silent, silent, fs), false);
    EXPECT_EQ (none.valid, 0);
    EXPECT_EQ (none.lufsIntegrated, -100.0f);
    EXPECT_EQ (none.loudnessRange, 0.0f);
    EXPECT_EQ (none.truePeakDb, -240.0f);
    expectAllFinite (none);
}

// The builder relies on the same capture giving the same record, bit for bit.
TEST (AnalyseTrack, IsAPureFunctionOfItsInput)
{
    const double fs = 48000.0;
    const auto l = vl::test::whiteNoise ((int) (3.5 * fs), 0.4, 21);
    const auto r = vl::test::whiteNoise ((int) (3.5 * fs), 0.4, 22);
    const auto a = vl::analyseTrack (capture (l, r, fs), false);
    const auto b = vl::analyseTrack (capture (l, r, fs), false);
    EXPECT_EQ (std::memcmp (&a, &b, sizeof (TrackAnalysis)), 0);
    EXPECT_NEAR (a.bandCorrelation[kBand1k], 0.0, 0.1); // independent noises
}

} // namespace
