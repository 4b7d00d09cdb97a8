#include "dsp/Resonance.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using vl::dsp::Resonance;
using vl::dsp::ResonanceSettings;
using vl::test::kTestRates;
using Stereo = std::array<std::vector<float>, 2>;

int expectedFftSize (double fs) { return fs <= 50000.0 ? 1024 : (fs <= 100000.0 ? 2048 : 4096); }

std::unique_ptr<Resonance> makeResonance (double fs, const ResonanceSettings& s)
{
    auto rs = std::make_unique<Resonance>();
    rs->settings = s;
    rs->prepare (fs, 512);
    return rs;
}

void render (Resonance& rs, Stereo& io, int block = 512)
{
    const int n = (int) io[0].size();
    for (int i = 0; i < n; i += block)
        rs.process (io[0].data() + i, io[1].data() + i, std::min (block, n - i));
}

Stereo zeros (int n) { return { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) }; }

// A steady tone in broadband noise on both channels (independent noise per channel).
Stereo toneInNoise (double freqHz, double fs, int n, double toneAmp = 0.25, double noiseAmp = 0.05)
{
    Stereo x { vl::test::sine (freqHz, fs, n, toneAmp), vl::test::sine (freqHz, fs, n, toneAmp, 0.3) };
    const auto n0 = vl::test::whiteNoise (n, noiseAmp, 11);
    const auto n1 = vl::test::whiteNoise (n, noiseAmp, 12);
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        x[0][i] += n0[i];
        x[1][i] += n1[i];
    }
    return x;
}

ResonanceSettings withDepth (float depthDb)
{
    ResonanceSettings s;
    s.rs_depth = depthDb;
    return s;
}

double maxAbsDiff (const float* a, const float* b, int n)
{
    double d = 0.0;
    for (int i = 0; i < n; ++i)
        d = std::max (d, (double) std::abs (a[i] - b[i]));
    return d;
}

// Float FFT round trips and the four-way overlap-add leave errors of a few float
// ulps of full scale; 1e-5 (-100 dB) is far below any audible or processing effect.
constexpr double kNullTolerance = 1.0e-5;

TEST (Resonance, LatencyIsOneFftLengthAndDepthZeroIsTheDelayedInput)
{
    for (double fs : kTestRates)
        for (int mode : { 0, 1 })
        {
            ResonanceSettings s = withDepth (0.0f);
            s.rs_ms = mode;
            auto rs = makeResonance (fs, s);
            const int latency = rs->getLatency();
            ASSERT_EQ (latency, expectedFftSize (fs)) << fs;

            // An impulse comes out exactly `latency` samples later and nowhere else.
            const int at = 37, n = at + latency + 700;
            Stereo x = zeros (n);
            x[0][at] = 1.0f;
            x[1][at] = -0.5f;
            render (*rs, x, 100);
            for (int i = 0; i < n; ++i)
            {
                const float wantL = i == at + latency ? 1.0f : 0.0f;
                const float wantR = i == at + latency ? -0.5f : 0.0f;
                ASSERT_NEAR (x[0][(size_t) i], wantL, kNullTolerance) << fs << " mode " << mode << " sample " << i;
                ASSERT_NEAR (x[1][(size_t) i], wantR, kNullTolerance) << fs << " mode " << mode << " sample " << i;
            }

            // Depth 0 on a tone in noise: the input delayed by N; DELTA is silence.
            const int len = 4 * latency + 3000;
            const Stereo in = toneInNoise (1000.0, fs, len, 0.5, 0.4);
            Stereo wet = in, delta = in;
            rs->reset();
            render (*rs, wet);
            s.delta = true;
            auto rsDelta = makeResonance (fs, s);
            render (*rsDelta, delta);
            for (size_t c = 0; c < 2; ++c)
            {
                EXPECT_LT (maxAbsDiff (wet[c].data() + latency, in[c].data(), len - latency), kNullTolerance) << fs;
                // Before the first sample arrives only the FFTs' rounding of later samples is heard.
                EXPECT_LT (vl::test::peak (wet[c].data(), latency), kNullTolerance) << "first N samples are silence";
                EXPECT_LT (vl::test::peak (delta[c].data(), len), kNullTolerance) << fs;
            }
        }
}

// Level change (dB) of a tone from input to the latency-aligned output over [start, start + len).
double toneChangeDb (const Stereo& in, const Stereo& out, int latency, double freqHz, double fs, int start, int len)
{
    double change = 0.0;
    for (size_t c = 0; c < 2; ++c)
    {
        const double a = vl::test::toneAmplitude (in[c].data() + start, len, freqHz, fs);
        const double b = vl::test::toneAmplitude (out[c].data() + start + latency, len, freqHz, fs);
        change += 0.5 * vl::test::toDb (b / a);
    }
    return change;
}

TEST (Resonance, PullsDownASteadyToneInNoiseOnlyInsideItsRange)
{
    struct Case
    {
        double freqHz;
        float lo, hi, depth;
        bool inside;
    };
    // 50 Hz lies below lo * 2^(-1/3) = 159 Hz; with lo above hi the lower edge is 0.9 * hi = 1800 Hz,
    // so 1900 Hz is inside and 1000 Hz outside; 16 kHz lies above 12000 * 2^(1/3) = 15.1 kHz.
    const Case cases[] = {
        { 1000.0, 200.0f, 12000.0f, 3.0f, true },   { 1000.0, 200.0f, 12000.0f, 6.0f, true },
        { 1000.0, 200.0f, 12000.0f, 12.0f, true },  { 50.0, 200.0f, 12000.0f, 12.0f, false },
        { 1900.0, 5000.0f, 2000.0f, 6.0f, true },   { 1000.0, 5000.0f, 2000.0f, 12.0f, false },
        { 16000.0, 200.0f, 12000.0f, 12.0f, false },
    };
    for (double fs : kTestRates)
    {
        double previousInside = 0.0;
        for (const auto& tc : cases)
        {
            ResonanceSettings s = withDepth (tc.depth);
            s.rs_lo = tc.lo;
            s.rs_hi = tc.hi;
            s.rs_sharp = 0.0f; // compare with half an octave each side
            s.rs_sel = 0.0f;   // 1 dB threshold
            auto rs = makeResonance (fs, s);
            const int latency = rs->getLatency();
            const int len = (int) (0.6 * fs) + latency;
            const Stereo in = toneInNoise (tc.freqHz, fs, len);
            Stereo out = in;
            render (*rs, out);

            // Measured over the last 0.3 s, long after the 13 ms attack has settled.
            const int measureLen = (int) (0.3 * fs);
            const double change = toneChangeDb (in, out, latency, tc.freqHz, fs, len - latency - measureLen, measureLen);
            const auto where = ::testing::Message() << fs << " Hz rate, tone " << tc.freqHz << ", depth " << tc.depth;
            if (tc.inside)
            {
                // Never more than the depth. A tone's strongest bins stand 8 dB or more above the
                // 1 dB threshold here; the [1 2 1] smoothing twice across bins spreads that reduction
                // onto the bins around, so at least half of min (depth, 8 dB) reaches the tone.
                EXPECT_GE (change, -tc.depth - 0.05) << where;
                EXPECT_LT (change, -0.5 * std::min (tc.depth, 8.0f)) << where;
                if (tc.freqHz == 1000.0 && tc.lo < tc.hi)
                {
                    EXPECT_LT (change, previousInside) << where << ": more depth pulls further";
                    previousInside = change;
                }
            }
            else
            {
                // Untouched: tone level within 0.02 dB (the noise's share of the measurement).
                EXPECT_NEAR (change, 0.0, 0.02) << where;
            }
        }
    }
}

TEST (Resonance, LeavesBroadbandNoiseAlmostUntouchedAtDefaultSettings)
{
    // With the default 5 dB threshold only a few per cent of noise bins stand out of
    // their neighbourhood in any frame, and only briefly; noise has no resonance to remove.
    for (double fs : kTestRates)
    {
        auto rs = makeResonance (fs, ResonanceSettings {});
        const int latency = rs->getLatency();
        const int len = (int) (0.5 * fs) + latency;
        const Stereo in { vl::test::whiteNoise (len, 0.3, 31), vl::test::whiteNoise (len, 0.3, 32) };
        Stereo out = in;
        render (*rs, out);
        for (size_t c = 0; c < 2; ++c)
        {
            const double change = vl::test::rmsDb (out[c].data() + latency, len - latency) - vl::test::rmsDb (in[c].data(), len - latency);
            EXPECT_LT (change, 1.0e-3) << fs << ": the module only ever cuts";
            EXPECT_GT (change, -0.1) << fs;
        }
    }
}

TEST (Resonance, DeltaIsTheDelayedInputMinusTheOutput)
{
    for (double fs : { 48000.0, 96000.0 })
        for (int mode : { 0, 1 })
        {
            ResonanceSettings s = withDepth (8.0f);
            s.rs_sel = 0.0f;
            s.rs_ms = mode;
            auto wet = makeResonance (fs, s);
            s.delta = true;
            auto removed = makeResonance (fs, s);
            const int latency = wet->getLatency();
            const int len = (int) (0.3 * fs);
            const Stereo in = toneInNoise (1500.0, fs, len);
            Stereo y = in, d = in;
            render (*wet, y);
            render (*removed, d, 333);
            for (size_t c = 0; c < 2; ++c)
            {
                for (int i = 0; i < len; ++i)
                {
                    const float dry = i >= latency ? in[c][(size_t) (i - latency)] : 0.0f;
                    ASSERT_EQ (d[c][(size_t) i], dry - y[c][(size_t) i]) << fs << " sample " << i;
                }
                // Something is removed: the tone's reduced part is audible in DELTA.
                EXPECT_GT (vl::test::toneAmplitude (d[c].data() + len / 2, len / 2, 1500.0, fs), 0.02);
            }
        }
}

TEST (Resonance, MidSideTreatsMidAndSideApart)
{
    // Mid: noise. Side: a resonance in faint noise, or other noise. In Mid / Side the mid
    // output must not depend on the side at all; linked, it does.
    const double fs = 48000.0;
    const int len = 24000;
    const auto mid = vl::test::whiteNoise (len, 0.2, 21);
    const auto sideTone = vl::test::sine (1000.0, fs, len, 0.2);
    const auto faint = vl::test::whiteNoise (len, 0.01, 22);
    const auto otherSide = vl::test::whiteNoise (len, 0.1, 23);

    auto run = [&] (int mode, bool withTone) {
        ResonanceSettings s = withDepth (8.0f);
        s.rs_sel = 0.0f;
        s.rs_sharp = 0.0f;
        s.rs_ms = mode;
        auto rs = makeResonance (fs, s);
        Stereo x = zeros (len);
        for (size_t i = 0; i < (size_t) len; ++i)
        {
            const float side = withTone ? sideTone[i] + faint[i] : otherSide[i];
            x[0][i] = mid[i] + side;
            x[1][i] = mid[i] - side;
        }
        Stereo in = x;
        render (*rs, x);
        Stereo ms = zeros (len), msIn = zeros (len);
        for (size_t i = 0; i < (size_t) len; ++i)
        {
            ms[0][i] = 0.5f * (x[0][i] + x[1][i]);
            ms[1][i] = 0.5f * (x[0][i] - x[1][i]);
            msIn[0][i] = 0.5f * (in[0][i] + in[1][i]);
            msIn[1][i] = 0.5f * (in[0][i] - in[1][i]);
        }
        return std::make_pair (msIn, ms);
    };

    const auto [inA, msA] = run (1, true);
    const auto [inB, msB] = run (1, false);
    EXPECT_LT (maxAbsDiff (msA[0].data(), msB[0].data(), len), kNullTolerance);

    // The side's resonance is pulled down, by less than the depth (see the tone test's bounds).
    const int measure = 12000;
    const double sideChange = vl::test::toDb (vl::test::toneAmplitude (msA[1].data() + len - measure, measure, 1000.0, fs)
                                              / vl::test::toneAmplitude (inA[1].data() + len - measure - 1024, measure, 1000.0, fs));
    EXPECT_LT (sideChange, -3.0);
    EXPECT_GT (sideChange, -8.05);

    const auto [inC, linkedA] = run (0, true);
    const auto [inD, linkedB] = run (0, false);
    EXPECT_GT (maxAbsDiff (linkedA[0].data(), linkedB[0].data(), len), 1.0e-3) << "linked detection shares both channels";
}

TEST (Resonance, DisplayBandsShowTheToneAndReleaseAtTheSetSpeed)
{
    struct Case
    {
        double freqHz;
        int band; // floor (6 log2 (f / 20))
    };
    const Case cases[] = { { 700.0, 30 }, { 5000.0, 47 } };
    EXPECT_EQ (Resonance::displayBandOf (19.9), -1);
    EXPECT_EQ (Resonance::displayBandOf (20.0), 0);
    EXPECT_EQ (Resonance::displayBandOf (20.0 * std::pow (2.0, 63.5 / 6.0)), 63);
    EXPECT_EQ (Resonance::displayBandOf (20.0 * std::pow (2.0, 64.01 / 6.0)), -1);

    for (double fs : kTestRates)
        for (const auto& tc : cases)
            for (float speed : { 0.0f, 50.0f, 100.0f })
            {
                ResonanceSettings s = withDepth (6.0f);
                s.rs_sel = 0.0f;
                s.rs_sharp = 0.0f;
                s.rs_speed = speed;
                auto rs = makeResonance (fs, s);
                const int hop = rs->getLatency() / 4;
                const auto where = ::testing::Message() << fs << " Hz rate, tone " << tc.freqHz << ", speed " << speed;

                // The noise lies below the detection floor (1e-7 of the loudest bin), so only the
                // tone can stand out, even with the fastest attack.
                Stereo x = toneInNoise (tc.freqHz, fs, (int) (0.4 * fs), 0.25, 1.0e-4);
                render (*rs, x);
                int loudest = 0;
                for (int b = 1; b < Resonance::kDisplayBands; ++b)
                    if (rs->regionReductionDb[(size_t) b].load() > rs->regionReductionDb[(size_t) loudest].load())
                        loudest = b;
                const float held = rs->regionReductionDb[(size_t) loudest].load();
                EXPECT_EQ (loudest, tc.band) << where;
                EXPECT_GT (held, 1.5f) << where;
                EXPECT_LE (held, 6.0f) << where;
                EXPECT_EQ (rs->readout.load(), -held) << where;

                // Silence. Once the last frame holding the tone has passed (N + H samples), every
                // reduction only releases: over M frames a band falls by exactly alpha_r^M with
                // alpha_r = exp (-H / (release * fs)), release = 0.6 * 0.0667^speed.
                Stereo quiet = zeros (rs->getLatency() + hop);
                render (*rs, quiet);
                const double before = rs->regionReductionDb[(size_t) tc.band].load();
                const int frames = (int) std::ceil (0.05 * fs / hop);
                quiet = zeros (frames * hop);
                render (*rs, quiet);
                const double after = rs->regionReductionDb[(size_t) tc.band].load();
                const double releaseS = 0.6 * std::pow (0.0667, speed / 100.0);
                const double expected = before * std::exp (-frames * hop / (releaseS * fs));
                EXPECT_NEAR (after, expected, 1.0e-5 * before) << where; // float storage of the bands

                // Long silence at the fastest release (40 ms): every reduction falls below
                // 1e-9 dB within 0.9 s and is then exactly 0.
                if (speed < 100.0f)
                    continue;
                quiet = zeros ((int) (1.2 * fs));
                render (*rs, quiet, 4096);
                for (const auto& band : rs->regionReductionDb)
                    ASSERT_EQ (band.load(), 0.0f) << where;
                EXPECT_EQ (rs->readout.load(), 0.0f) << where;
                EXPECT_EQ (vl::test::peak (quiet[0].data(), (int) quiet[0].size()), 0.0) << where;
            }
}

// Settings that exercise every path: Mid / Side, a deep, fast reduction.
ResonanceSettings busySettings()
{
    ResonanceSettings s;
    s.rs_depth = 10.0f;
    s.rs_sharp = 70.0f;
    s.rs_sel = 20.0f;
    s.rs_speed = 80.0f;
    s.rs_lo = 300.0f;
    s.rs_hi = 9000.0f;
    s.rs_ms = 1;
    return s;
}

TEST (Resonance, CallLengthsZeroLengthCallsAndResetDoNotChangeTheOutput)
{
    for (double fs : kTestRates)
    {
        const int len = 3 * 4096 + 777;
        const Stereo in = toneInNoise (2500.0, fs, len);
        auto reference = makeResonance (fs, busySettings());
        Stereo want = in;
        render (*reference, want, 512);

        for (int block : { 1, 7, 4096 })
        {
            auto rs = makeResonance (fs, busySettings());
            Stereo got = in;
            render (*rs, got, block);
            for (size_t c = 0; c < 2; ++c)
                ASSERT_EQ (got[c], want[c]) << fs << " block " << block;
        }

        // Zero-length calls in between change nothing, not even the readout.
        auto rs = makeResonance (fs, busySettings());
        Stereo got = in;
        for (int i = 0; i < len; i += 512)
        {
            const float before = rs->readout.load();
            rs->process (got[0].data() + i, got[1].data() + i, 0);
            EXPECT_EQ (rs->readout.load(), before);
            rs->process (got[0].data() + i, got[1].data() + i, std::min (512, len - i));
        }
        for (size_t c = 0; c < 2; ++c)
            ASSERT_EQ (got[c], want[c]) << fs << " with zero-length calls";

        // Run with other settings, then reset with the busy ones: the same output as a
        // freshly prepared instance (no state and no old settings carried over).
        auto reused = makeResonance (fs, withDepth (3.0f));
        Stereo warm = toneInNoise (700.0, fs, 9000);
        render (*reused, warm);
        reused->settings = busySettings();
        reused->reset();
        for (const auto& band : reused->regionReductionDb)
            EXPECT_EQ (band.load(), 0.0f);
        got = in;
        render (*reused, got);
        for (size_t c = 0; c < 2; ++c)
            ASSERT_EQ (got[c], want[c]) << fs << " after reset";
    }
}

TEST (Resonance, ProcessAllocatesNothing)
{
    for (double fs : kTestRates)
    {
        auto rs = makeResonance (fs, busySettings());
        Stereo x = toneInNoise (1200.0, fs, 8192);
        vl::test::ScopedAllocationCounter counter;
        for (int i = 0; i < 8192; i += 512)
        {
            // Every setting moves: neighbourhoods, weights and frame values are redone.
            rs->settings.rs_ms = (i / 512) % 2;
            rs->settings.rs_sharp = (float) (i % 100);
            rs->settings.rs_lo = 100.0f + (float) i;
            rs->settings.rs_speed = (float) (i % 97);
            rs->settings.delta = (i / 512) % 3 == 0;
            rs->process (x[0].data() + i, x[1].data() + i, 512);
        }
        rs->process (x[0].data(), x[1].data(), 0);
        EXPECT_EQ (counter.allocations(), 0u) << fs;
    }
}

} // namespace
