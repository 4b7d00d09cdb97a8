#include "dsp/Stereo.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vl::dsp::Stereo;
using vl::dsp::StereoSettings;
using namespace vl::test;

constexpr double kPi = 3.14159265358979323846;

StereoSignal noisePair (int n, unsigned seed)
{
    return { whiteNoise (n, 0.5, seed), whiteNoise (n, 0.5, seed + 101) };
}

// Magnitude of a fourth-order Linkwitz-Riley output at f for a crossover at fc.
// The SVF sections are the bilinear transform prewarped at fc, so the analog
// response holds exactly at the warped frequency.
double warped (double f, double fc, double fs)
{
    fc = std::clamp (fc, 1.0, 0.49 * fs);
    return std::tan (kPi * f / fs) / std::tan (kPi * fc / fs);
}
double lr4Low (double f, double fc, double fs) { return 1.0 / (1.0 + std::pow (warped (f, fc, fs), 4.0)); }
double lr4High (double f, double fc, double fs) { return 1.0 - lr4Low (f, fc, fs); }

// All LR4 outputs share the phase of one section's all-pass, so the band
// magnitudes add: side gain = HP(mono) * (wl LP1 + wm HP1 LP2 + wh HP1 HP2).
double expectedSideGain (const StereoSettings& s, double f, double fs)
{
    const double mono = std::max (20.0, (double) s.st_mono);
    const double x1 = std::min ((double) s.st_x1, 0.6 * s.st_x2), x2 = s.st_x2;
    const double bands = s.st_wl / 100.0 * lr4Low (f, x1, fs)
                         + s.st_wm / 100.0 * lr4High (f, x1, fs) * lr4Low (f, x2, fs)
                         + s.st_wh / 100.0 * lr4High (f, x1, fs) * lr4High (f, x2, fs);
    return lr4High (f, mono, fs) * bands;
}

StereoSettings makeSettings (float mono, float x1, float x2, float wl, float wm, float wh, float bal = 0.0f)
{
    StereoSettings s;
    s.st_mono = mono;
    s.st_x1 = x1;
    s.st_x2 = x2;
    s.st_wl = wl;
    s.st_wm = wm;
    s.st_wh = wh;
    s.st_bal = bal;
    return s;
}

struct ResponseCase
{
    StereoSettings settings;
    double freqHz;
};

// A left-only tone: the side follows the analytic band sum, the mid (and so L + R)
// keeps its magnitude whatever the widths, and mid and side stay in phase.
TEST (Stereo, SideFollowsBandsAndMidKeepsItsMagnitude)
{
    const ResponseCase cases[] = {
        { makeSettings (120, 250, 3000, 100, 100, 100), 30.0 },    // side under mono-below removed
        { makeSettings (120, 250, 3000, 100, 100, 100), 120.0 },   // -6 dB at mono-below
        { makeSettings (120, 250, 3000, 100, 100, 100), 1000.0 },  // untouched
        { makeSettings (20, 250, 3000, 100, 100, 100), 10.0 },     // "off": only sub-20 Hz side goes
        { makeSettings (20, 250, 3000, 100, 100, 100), 80.0 },
        { makeSettings (10, 250, 3000, 100, 100, 100), 10.0 },     // 10 Hz acts as 20 Hz
        { makeSettings (20, 250, 3000, 0, 100, 200), 100.0 },
        { makeSettings (20, 250, 3000, 0, 100, 200), 1000.0 },
        { makeSettings (20, 250, 3000, 0, 100, 200), 9000.0 },
        { makeSettings (40, 250, 3000, 50, 150, 0), 250.0 },       // across crossover 1
        { makeSettings (40, 250, 3000, 50, 150, 0), 3000.0 },      // across crossover 2
        { makeSettings (40, 4000, 5000, 0, 200, 100), 3000.0 },    // crossover 1 held at 0.6 x 5000
    };

    for (double fs : kTestRates)
    {
        for (const auto& c : cases)
        {
            // Skip the filters' settling (the slowest section is at 20 Hz: tens of ms).
            const int skip = (int) (0.5 * fs), len = (int) (0.5 * fs);
            Stereo m;
            m.settings = c.settings;
            m.prepare (fs, 512);
            StereoSignal s { sine (c.freqHz, fs, skip + len, 0.5), std::vector<float> ((size_t) (skip + len), 0.0f) };
            processInPlace (m, s);

            std::vector<float> midOut ((size_t) len), sideOut ((size_t) len);
            for (int i = 0; i < len; ++i)
            {
                midOut[(size_t) i] = 0.5f * (s.left[(size_t) (skip + i)] + s.right[(size_t) (skip + i)]);
                sideOut[(size_t) i] = 0.5f * (s.left[(size_t) (skip + i)] - s.right[(size_t) (skip + i)]);
            }
            // Input mid and side are both 0.25 in amplitude.
            const double g = expectedSideGain (c.settings, c.freqHz, fs);
            const double sideGain = toneAmplitude (sideOut.data(), len, c.freqHz, fs) / 0.25;
            const double midGain = toneAmplitude (midOut.data(), len, c.freqHz, fs) / 0.25;
            const double rightGain = toneAmplitude (s.right.data() + skip, len, c.freqHz, fs) / 0.25;
            const auto where = ::testing::Message() << "fs " << fs << " f " << c.freqHz << " mono "
                                                    << c.settings.st_mono << " x1 " << c.settings.st_x1;
            // 0.02 dB: float buffers and the single-bin DFT; below -30 dB an absolute 1e-3.
            if (g > 0.03)
            {
                EXPECT_NEAR (toDb (sideGain), toDb (g), 0.02) << where;
            }
            else
            {
                EXPECT_NEAR (sideGain, g, 1.0e-3) << where;
            }
            EXPECT_NEAR (toDb (midGain), 0.0, 0.01) << where;
            // R = M' - S' is |1 - g| only if mid and side leave in phase.
            EXPECT_NEAR (rightGain, std::abs (1.0 - g), 2.0e-3) << where;
        }
    }
}

// Widths 0 % make the output mono at every frequency, straight after reset and
// at the end of a glide from 100 %.
TEST (Stereo, ZeroWidthGivesLEqualsR)
{
    for (double fs : kTestRates)
    {
        const int n = (int) (0.4 * fs);
        Stereo m;
        m.settings = makeSettings (120, 250, 3000, 0, 0, 0);
        m.prepare (fs, 512);
        auto s = noisePair (n, 7);
        processInPlace (m, s);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (s.left[(size_t) i], s.right[(size_t) i]) << "fs " << fs << " sample " << i;

        Stereo g;
        g.prepare (fs, 512); // widths 100 %
        g.settings.st_wl = g.settings.st_wm = g.settings.st_wh = 0.0f;
        auto t = noisePair (n, 8);
        processInPlace (g, t);
        // 20 ms glide: after 0.3 s the width left is e^-15 (3e-7 of the side).
        double worst = 0.0;
        for (int i = (int) (0.3 * fs); i < n; ++i)
            worst = std::max (worst, (double) std::abs (t.left[(size_t) i] - t.right[(size_t) i]));
        EXPECT_LT (worst, 1.0e-6) << "fs " << fs;
    }
}

// Positive balance turns the left channel down, negative the right; the other
// channel is untouched (min(1, 1 -/+ b)).
TEST (Stereo, BalanceScalesOneChannel)
{
    struct Case
    {
        float bal;
        double gainL, gainR;
    };
    const Case cases[] = { { 100.0f, 0.0, 1.0 }, { -50.0f, 1.0, 0.5 }, { 30.0f, 0.7, 1.0 }, { -100.0f, 1.0, 0.0 } };
    const double fs = 48000.0;
    const int n = 9000;

    Stereo ref;
    ref.settings = makeSettings (90, 300, 4000, 130, 80, 160);
    ref.prepare (fs, 512);
    auto expected = noisePair (n, 3);
    processInPlace (ref, expected);

    for (const auto& c : cases)
    {
        Stereo m;
        m.settings = makeSettings (90, 300, 4000, 130, 80, 160, c.bal);
        m.prepare (fs, 512);
        auto s = noisePair (n, 3);
        processInPlace (m, s);
        for (int i = 0; i < n; ++i)
        {
            // One float rounding of the product.
            ASSERT_NEAR (s.left[(size_t) i], c.gainL * expected.left[(size_t) i], 1.0e-6) << "bal " << c.bal << " i " << i;
            ASSERT_NEAR (s.right[(size_t) i], c.gainR * expected.right[(size_t) i], 1.0e-6) << "bal " << c.bal << " i " << i;
        }
        if (c.gainL == 0.0)
        {
            EXPECT_EQ (peak (s.left.data(), n), 0.0);
        }
        if (c.gainR == 0.0)
        {
            EXPECT_EQ (peak (s.right.data(), n), 0.0);
        }
    }
}

// Out-of-range crossovers act as their clamped values, bit for bit.
TEST (Stereo, ClampedFrequenciesActAsTheirLimits)
{
    struct Case
    {
        StereoSettings given, equivalent;
    };
    const Case cases[] = {
        { makeSettings (120, 4000, 5000, 50, 150, 100), makeSettings (120, 3000, 5000, 50, 150, 100) },
        { makeSettings (10, 250, 3000, 50, 150, 100), makeSettings (20, 250, 3000, 50, 150, 100) },
    };
    for (double fs : kTestRates)
    {
        for (const auto& c : cases)
        {
            Stereo a, b;
            a.settings = c.given;
            b.settings = c.equivalent;
            a.prepare (fs, 512);
            b.prepare (fs, 512);
            auto sa = noisePair (4096, 5), sb = noisePair (4096, 5);
            processInPlace (a, sa);
            processInPlace (b, sb);
            EXPECT_EQ (sa.left, sb.left) << "fs " << fs;
            EXPECT_EQ (sa.right, sb.right) << "fs " << fs;
        }
    }
}

// A glide changes nothing abruptly: during a jump of every setting the largest
// sample step stays within the larger of the two steady outputs' steps.
TEST (Stereo, SettingStepsGlideWithoutClicks)
{
    const double fs = 48000.0;
    const int n = 24000, change = 6000;
    const auto from = makeSettings (120, 250, 3000, 100, 100, 100, 0);
    const auto to = makeSettings (300, 800, 8000, 200, 0, 200, 100);

    auto input = [&]
    {
        StereoSignal s { sine (70.0, fs, n, 0.4), sine (1100.0, fs, n, 0.4) };
        const auto hi = sine (5000.0, fs, n, 0.1);
        for (int i = 0; i < n; ++i)
            s.left[(size_t) i] += hi[(size_t) i];
        return s;
    };
    auto steady = [&] (const StereoSettings& st)
    {
        Stereo m;
        m.settings = st;
        m.prepare (fs, 512);
        auto s = input();
        processInPlace (m, s);
        return std::max (largestStep (s.left.data() + change, n - change), largestStep (s.right.data() + change, n - change));
    };

    Stereo m;
    m.settings = from;
    m.prepare (fs, 512);
    auto s = input();
    m.process (s.left.data(), s.right.data(), change);
    m.settings = to;
    m.process (s.left.data() + change, s.right.data() + change, n - change);
    const double stepped = std::max (largestStep (s.left.data() + change - 1, n - change + 1),
                                     largestStep (s.right.data() + change - 1, n - change + 1));
    // 5 %: the glide passes through in-between settings that may peak slightly differently.
    EXPECT_LE (stepped, 1.05 * std::max (steady (from), steady (to)));
}

// ---- Properties every module keeps ----

TEST (Stereo, ZeroLengthCallChangesNothing)
{
    Stereo a, b;
    a.prepare (44100.0, 512);
    b.prepare (44100.0, 512);
    a.settings = b.settings = makeSettings (60, 500, 2000, 0, 150, 200, -30);
    auto sa = noisePair (2000, 11), sb = noisePair (2000, 11);
    float sentinelL = 0.25f, sentinelR = -0.5f;
    for (int i = 0; i < 2000; i += 100)
    {
        a.process (&sentinelL, &sentinelR, 0);
        a.process (sa.left.data() + i, sa.right.data() + i, 100);
        b.process (sb.left.data() + i, sb.right.data() + i, 100);
    }
    EXPECT_EQ (sentinelL, 0.25f);
    EXPECT_EQ (sentinelR, -0.5f);
    EXPECT_EQ (sa.left, sb.left);
    EXPECT_EQ (sa.right, sb.right);
    EXPECT_EQ (a.readout.load(), 0.0f);
}

TEST (Stereo, ResetStartsAtTheSetValuesWithoutGlide)
{
    const auto target = makeSettings (60, 4000, 5000, 0, 150, 200, -40);
    for (double fs : kTestRates)
    {
        Stereo used;
        used.prepare (fs, 512);
        auto warm = noisePair (3000, 1);
        processInPlace (used, warm);
        used.settings = target;
        used.reset();

        Stereo fresh;
        fresh.settings = target;
        fresh.prepare (fs, 512);

        auto a = noisePair (4096, 2), b = noisePair (4096, 2);
        processInPlace (used, a);
        processInPlace (fresh, b);
        EXPECT_EQ (a.left, b.left) << "fs " << fs;
        EXPECT_EQ (a.right, b.right) << "fs " << fs;
    }
}

TEST (Stereo, ProcessDoesNotAllocate)
{
    Stereo m;
    m.prepare (48000.0, 512);
    auto s = noisePair (4096, 4);
    m.settings = makeSettings (200, 900, 7000, 0, 50, 200, 60); // glides in progress
    ScopedAllocationCounter counter;
    processInPlace (m, s, 512);
    processInPlace (m, s, 7);
    EXPECT_EQ (counter.allocations(), 0u);
}

TEST (Stereo, CallLengthsDoNotChangeTheOutput)
{
    const double fs = 96000.0;
    const int n = 20000;
    auto render = [&] (int block)
    {
        Stereo m;
        m.prepare (fs, 512);
        m.settings = makeSettings (250, 700, 6000, 30, 170, 0, 45); // glides across call boundaries
        auto s = noisePair (n, 9);
        processInPlace (m, s, block);
        return s;
    };
    const auto reference = render (512);
    for (int block : { 1, 7, 4096 })
    {
        const auto s = render (block);
        EXPECT_EQ (s.left, reference.left) << "block " << block;
        EXPECT_EQ (s.right, reference.right) << "block " << block;
    }
}

} // namespace
