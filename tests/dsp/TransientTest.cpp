#include "dsp/Transient.h"

#include "dsp/DelayLine.h"
#include "dsp/Lr4.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vl::dsp::Transient;
using vl::dsp::TransientSettings;
using namespace vl::test;

constexpr double kPi = 3.14159265358979323846;

TransientSettings amounts (float la, float ls, float ha, float hs, float x = 150.0f)
{
    TransientSettings s;
    s.tr_x = x;
    s.tr_la = la;
    s.tr_ls = ls;
    s.tr_ha = ha;
    s.tr_hs = hs;
    return s;
}

// A drum-like hit after `silenceS` of silence: a tone with an exponential decay.
std::vector<float> hit (double fs, double freqHz, double decayS, double silenceS, double totalS, double amp = 0.8)
{
    const int n = (int) (totalS * fs), start = (int) (silenceS * fs);
    std::vector<float> x ((size_t) n, 0.0f);
    for (int i = start; i < n; ++i)
    {
        const double t = (i - start) / fs;
        x[(size_t) i] = (float) (amp * std::exp (-t / decayS) * std::sin (2.0 * kPi * freqHz * t));
    }
    return x;
}

// ---- Latency ----

TEST (Transient, LatencyIsOneAndAHalfMillisecondsRounded)
{
    EXPECT_EQ (Transient().getLatency(), 64); // before the first prepare
    const std::pair<double, int> cases[] = { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 192000.0, 288 } };
    for (const auto& [fs, expected] : cases)
    {
        Transient m;
        m.prepare (fs, 512);
        EXPECT_EQ (m.getLatency(), expected) << "fs " << fs;
    }
}

// At neutral amounts an impulse comes out exactly getLatency() samples later: nothing
// before it, and its first sample is h[0] of the split's all-pass, (1 - kg + g^2) / (1 + kg + g^2)
// with g = tan(pi f / fs), k = sqrt 2 (the bilinear all-pass evaluated at z^-1 = 0).
TEST (Transient, ImpulseComesOutExactlyLatencyLater)
{
    for (double fs : kTestRates)
    {
        Transient m;
        m.prepare (fs, 512);
        const int n = 4096, at = 300, lat = m.getLatency();
        StereoSignal s { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
        s.left[(size_t) at] = 1.0f;
        s.right[(size_t) at] = -0.5f;
        processInPlace (m, s, 64);

        for (int i = 0; i < at + lat; ++i)
            ASSERT_EQ (s.left[(size_t) i], 0.0f) << "fs " << fs << " early sample " << i;
        const double g = std::tan (kPi * 150.0 / fs), k = std::sqrt (2.0);
        const double h0 = (1.0 - k * g + g * g) / (1.0 + k * g + g * g);
        EXPECT_NEAR (s.left[(size_t) (at + lat)], h0, 1.0e-6) << "fs " << fs; // float buffers
        EXPECT_NEAR (s.right[(size_t) (at + lat)], -0.5 * h0, 1.0e-6) << "fs " << fs;
        EXPECT_EQ (peak (s.left.data(), n), std::abs (s.left[(size_t) (at + lat)])) << "fs " << fs;
    }
}

// Neutral amounts: the output is the input through the Linkwitz-Riley sum (an
// all-pass) and delayed by the latency. The waveform matches that reference, and
// tones keep their level.
TEST (Transient, NeutralAmountsNullAgainstDelayedInput)
{
    for (double fs : kTestRates)
    {
        Transient m;
        m.settings.tr_x = 400.0f;
        m.prepare (fs, 512);
        const int n = 8192, lat = m.getLatency();
        StereoSignal s { whiteNoise (n, 0.7, 21), whiteNoise (n, 0.7, 22) };
        const StereoSignal in = s;
        processInPlace (m, s);

        const auto c = vl::dsp::lr4Coefficients (400.0, fs);
        vl::dsp::Lr4 splitL, splitR;
        double worst = 0.0;
        for (int i = 0; i < n; ++i)
        {
            double lo, hi;
            splitL.split (c, in.left[(size_t) i], lo, hi);
            const double refL = i + lat < n ? lo + hi : 0.0;
            splitR.split (c, in.right[(size_t) i], lo, hi);
            const double refR = lo + hi;
            if (i + lat < n)
            {
                worst = std::max (worst, std::abs (s.left[(size_t) (i + lat)] - refL));
                worst = std::max (worst, std::abs (s.right[(size_t) (i + lat)] - refR));
            }
        }
        // The bands are stored as floats in the look-ahead lines: a few float roundings.
        EXPECT_LT (worst, 1.0e-6) << "fs " << fs;
        for (int i = 0; i < lat; ++i)
            ASSERT_EQ (s.left[(size_t) i], 0.0f);

        for (double f : { 40.0, 400.0, 1000.0, 12000.0 })
        {
            Transient t;
            t.settings.tr_x = 400.0f;
            t.prepare (fs, 512);
            const int len = (int) (0.3 * fs), skip = (int) (0.1 * fs);
            StereoSignal tone { sine (f, fs, len, 0.5), sine (f, fs, len, 0.5) };
            processInPlace (t, tone);
            const double gainDb = toDb (toneAmplitude (tone.left.data() + skip, len - skip, f, fs) / 0.5);
            EXPECT_NEAR (gainDb, 0.0, 0.005) << "fs " << fs << " f " << f; // single-bin DFT on floats
        }
    }
}

// ---- Gain behaviour on hits ----

struct Trace
{
    std::vector<double> low, high;
    std::vector<float> outL;
};

// Processes sample by sample and records both band gains.
Trace trace (Transient& m, const std::vector<float>& mono)
{
    Trace t;
    const int n = (int) mono.size();
    t.outL = mono;
    auto r = mono;
    for (int i = 0; i < n; ++i)
    {
        m.process (t.outL.data() + i, r.data() + i, 1);
        t.low.push_back (m.getLowGainDb());
        t.high.push_back (m.getHighGainDb());
        const double shown = std::abs (t.low.back()) > std::abs (t.high.back()) ? t.low.back() : t.high.back();
        EXPECT_EQ (m.readout.load(), (float) shown);
    }
    return t;
}

double maxOf (const std::vector<double>& v, int from, int to)
{
    return *std::max_element (v.begin() + from, v.begin() + to);
}
double minOf (const std::vector<double>& v, int from, int to)
{
    return *std::min_element (v.begin() + from, v.begin() + to);
}

// Attack +100 %: the onset drives F - Sl far above 15 dB, so the gain reaches the
// +12 dB limit (within the 0.7 ms gain glide) and is back near 0 dB tens of ms later.
// Attack -100 % dips, never below -18 dB. Each band answers only to its own amounts.
TEST (Transient, HitsDriveTheGainWithinItsLimits)
{
    struct Case
    {
        const char* name;
        TransientSettings settings;
        double freqHz;
        bool lowBand;
        double peakAtLeastDb, peakAtMostDb; // extreme gain of the band within 10 ms of the onset
    };
    const Case cases[] = {
        { "low attack +100", amounts (100, 0, 0, 0), 55.0, true, 11.8, 12.0 },
        { "low attack -100", amounts (-100, 0, 0, 0), 55.0, true, -18.0, -12.0 },
        { "high attack +100", amounts (0, 0, 100, 0), 4000.0, false, 11.8, 12.0 },
        { "high attack -100", amounts (0, 0, -100, 0), 4000.0, false, -18.0, -12.0 },
    };
    for (double fs : kTestRates)
    {
        for (const auto& c : cases)
        {
            Transient m;
            m.settings = c.settings;
            m.prepare (fs, 512);
            const int onset = (int) (0.05 * fs);
            const auto t = trace (m, hit (fs, c.freqHz, 0.08, 0.05, 0.2));
            const auto& band = c.lowBand ? t.low : t.high;
            const auto& other = c.lowBand ? t.high : t.low;
            const auto where = ::testing::Message() << c.name << " fs " << fs;

            const int early = onset + (int) (0.01 * fs);
            const double extreme = c.peakAtLeastDb > 0 ? maxOf (band, onset, early) : minOf (band, onset, early);
            EXPECT_GE (extreme, std::min (c.peakAtLeastDb, c.peakAtMostDb) - 1.0e-9) << where;
            EXPECT_LE (extreme, std::max (c.peakAtLeastDb, c.peakAtMostDb) + 1.0e-9) << where;
            EXPECT_GE (minOf (band, 0, (int) band.size()), -18.0 - 1.0e-9) << where;
            EXPECT_LE (maxOf (band, 0, (int) band.size()), 12.0 + 1.0e-9) << where;
            // Silence before the hit: exactly 0 dB; the other band is never touched.
            EXPECT_EQ (maxOf (band, 0, onset), 0.0) << where;
            EXPECT_EQ (minOf (band, 0, onset), 0.0) << where;
            EXPECT_EQ (maxOf (other, 0, (int) other.size()), 0.0) << where;
            EXPECT_EQ (minOf (other, 0, (int) other.size()), 0.0) << where;
            // Recovered within tens of milliseconds (the hit itself decays over 80 ms).
            EXPECT_LT (std::abs (band[(size_t) (onset + (int) (0.03 * fs))]), 3.0) << where;
            EXPECT_LT (std::abs (band[(size_t) (onset + (int) (0.06 * fs))]), 1.5) << where;
        }
    }
}

// Sustain follows the decay: positive amounts lift the tail, negative ones cut it.
TEST (Transient, SustainActsOnTheTail)
{
    for (double fs : { 44100.0, 192000.0 })
    {
        for (float amount : { 100.0f, -100.0f })
        {
            Transient m;
            m.settings = amounts (0, amount, 0, amount);
            m.prepare (fs, 512);
            // Low and high hits together, each decaying with 30 ms.
            auto x = hit (fs, 60.0, 0.03, 0.05, 0.2, 0.5);
            const auto top = hit (fs, 5000.0, 0.03, 0.05, 0.2, 0.3);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += top[i];
            const auto t = trace (m, x);
            const int onset = (int) (0.05 * fs), from = (int) (0.09 * fs), to = (int) (0.2 * fs);
            for (const auto* band : { &t.low, &t.high })
            {
                // The tail (40-150 ms into the hit) moves well beyond 5 dB, the onset hardly at all.
                const double tail = amount > 0 ? maxOf (*band, from, to) : minOf (*band, from, to);
                const double head = amount > 0 ? maxOf (*band, onset, onset + (int) (0.002 * fs))
                                               : minOf (*band, onset, onset + (int) (0.002 * fs));
                EXPECT_GT (std::abs (tail), 5.0) << "fs " << fs;
                EXPECT_LT (std::abs (head), 0.5) << "fs " << fs;
            }
        }
    }
}

// After a hit, silence (level <= 1e-5) brings both gains back to 0 dB, and the
// readout and the last history entries with them.
TEST (Transient, SilenceReturnsTheGainsToZero)
{
    for (double fs : kTestRates)
    {
        Transient m;
        m.settings = amounts (100, 100, -100, 100);
        m.prepare (fs, 512);
        auto x = hit (fs, 60.0, 0.05, 0.0, 0.8, 0.8);
        const auto top = hit (fs, 5000.0, 0.05, 0.0, 0.8, 0.3);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (i < (size_t) (0.2 * fs)) ? x[i] + top[i] : 0.0f; // 0.2 s of hit, 0.6 s silence
        StereoSignal s { x, x };
        processInPlace (m, s);
        // The 10 ms mean square needs ~0.25 s to fall from full scale to 1e-5, then 0.7 ms glides.
        EXPECT_LT (std::abs (m.getLowGainDb()), 1.0e-3) << "fs " << fs;
        EXPECT_LT (std::abs (m.getHighGainDb()), 1.0e-3) << "fs " << fs;
        EXPECT_LT (std::abs (m.readout.load()), 1.0e-3f);
        const auto last = [] (const vl::dsp::ReadoutHistory& h)
        { return h.values[(size_t) ((h.writeIndex + vl::dsp::ReadoutHistory::kSize - 1) % vl::dsp::ReadoutHistory::kSize)].load(); };
        EXPECT_LT (std::abs (last (m.lowGainHistory)), 1.0e-3f);
        EXPECT_LT (std::abs (last (m.highGainHistory)), 1.0e-3f);
        EXPECT_LT (peak (s.left.data() + (int) (0.3 * fs), (int) (0.5 * fs)), 1.0e-9); // only filter tails
    }
}

// The look-ahead lines the gain change up with the hit: when the hit's first
// samples leave the module, the gain computed from them has already risen, although
// at the hit's arrival at the detector it had barely moved.
TEST (Transient, LookAheadPutsTheGainOnTheHit)
{
    for (double fs : kTestRates)
    {
        const auto x = hit (fs, 4000.0, 0.05, 0.05, 0.1);
        const int onset = (int) (0.05 * fs);

        Transient neutral;
        neutral.prepare (fs, 512);
        const auto plain = trace (neutral, x);

        Transient punch;
        punch.settings = amounts (0, 0, 100, 0);
        punch.prepare (fs, 512);
        const auto boosted = trace (punch, x);

        const int lat = punch.getLatency(), arrive = onset + lat, span = std::max (1, (int) (0.0005 * fs));
        EXPECT_LT (boosted.high[(size_t) onset], 1.0) << "fs " << fs; // detector at the onset
        EXPECT_EQ (peak (boosted.outL.data(), arrive), 0.0) << "fs " << fs;
        // The first 0.5 ms of the hit at the output are already lifted by more than 6 dB.
        const double lift = rmsDb (boosted.outL.data() + arrive, span) - rmsDb (plain.outL.data() + arrive, span);
        EXPECT_GT (lift, 6.0) << "fs " << fs;
        EXPECT_LE (lift, 12.0) << "fs " << fs;
    }
}

TEST (Transient, HistoriesHoldTheLargestGainOfEach10ms)
{
    const double fs = 48000.0;
    Transient m;
    m.settings = amounts (100, 0, -100, 0);
    m.prepare (fs, 512);
    auto x = hit (fs, 55.0, 0.08, 0.05, 0.25);
    const auto top = hit (fs, 6000.0, 0.05, 0.05, 0.25, 0.3);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += top[i];
    const auto t = trace (m, x);

    // 0.25 s = 25 windows of 480 samples; entry w holds the extreme of window w.
    ASSERT_EQ (m.lowGainHistory.writeIndex, 25);
    for (int w = 0; w < 25; ++w)
    {
        double lowExtreme = 0.0, highExtreme = 0.0;
        for (int i = w * 480; i < (w + 1) * 480; ++i)
        {
            if (std::abs (t.low[(size_t) i]) > std::abs (lowExtreme))
                lowExtreme = t.low[(size_t) i];
            if (std::abs (t.high[(size_t) i]) > std::abs (highExtreme))
                highExtreme = t.high[(size_t) i];
        }
        EXPECT_EQ (m.lowGainHistory.values[(size_t) w].load(), (float) lowExtreme) << "window " << w;
        EXPECT_EQ (m.highGainHistory.values[(size_t) w].load(), (float) highExtreme) << "window " << w;
    }
    EXPECT_GT (m.lowGainHistory.values[5].load(), 11.0f);  // onset at 50 ms
    EXPECT_LT (m.highGainHistory.values[5].load(), -11.0f);

    m.reset();
    EXPECT_EQ (m.readout.load(), 0.0f);
    for (int w = 0; w < 25; ++w)
        EXPECT_EQ (m.lowGainHistory.values[(size_t) w].load(), 0.0f);
}

// ---- Properties every module keeps ----

StereoSignal drums (double fs, int n)
{
    // Kicks and hats every 100 ms over a little noise, so the envelopes keep moving.
    StereoSignal s { whiteNoise (n, 0.02, 31), whiteNoise (n, 0.02, 32) };
    const int period = (int) (0.1 * fs);
    const auto k = hit (fs, 55.0, 0.06, 0.0, 0.1, 0.7);
    const auto h = hit (fs, 7000.0, 0.01, 0.0, 0.1, 0.3);
    for (int i = 0; i < n; ++i)
    {
        const size_t j = (size_t) (i % period);
        s.left[(size_t) i] += k[j] + h[j];
        s.right[(size_t) i] += k[j] - 0.5f * h[j];
    }
    return s;
}

TEST (Transient, ZeroLengthCallChangesNothing)
{
    const double fs = 44100.0;
    Transient a, b;
    a.settings = b.settings = amounts (80, -40, 60, 30, 200);
    a.prepare (fs, 512);
    b.prepare (fs, 512);
    auto sa = drums (fs, 9000), sb = drums (fs, 9000);
    float sentinelL = 0.25f, sentinelR = -0.5f;
    for (int i = 0; i < 9000; i += 100)
    {
        a.process (&sentinelL, &sentinelR, 0);
        EXPECT_EQ (a.readout.load(), b.readout.load());
        a.process (sa.left.data() + i, sa.right.data() + i, 100);
        b.process (sb.left.data() + i, sb.right.data() + i, 100);
    }
    EXPECT_EQ (sentinelL, 0.25f);
    EXPECT_EQ (sentinelR, -0.5f);
    EXPECT_EQ (sa.left, sb.left);
    EXPECT_EQ (sa.right, sb.right);
    EXPECT_EQ (a.lowGainHistory.writeIndex, b.lowGainHistory.writeIndex);
}

TEST (Transient, ResetStartsAtTheSetValuesWithoutGlide)
{
    const auto target = amounts (70, 20, -50, 40, 900);
    for (double fs : kTestRates)
    {
        Transient used;
        used.settings = amounts (-100, 100, 100, -100, 60);
        used.prepare (fs, 512);
        auto warm = drums (fs, 5000);
        processInPlace (used, warm);
        used.settings = target;
        used.reset();

        Transient fresh;
        fresh.settings = target;
        fresh.prepare (fs, 512);

        auto a = drums (fs, 6000), b = drums (fs, 6000);
        processInPlace (used, a);
        processInPlace (fresh, b);
        EXPECT_EQ (a.left, b.left) << "fs " << fs;
        EXPECT_EQ (a.right, b.right) << "fs " << fs;
    }
}

TEST (Transient, ProcessDoesNotAllocate)
{
    Transient m;
    m.prepare (48000.0, 512);
    auto s = drums (48000.0, 8192);
    m.settings = amounts (100, -50, 100, 50, 600); // split glide in progress
    ScopedAllocationCounter counter;
    processInPlace (m, s, 512);
    processInPlace (m, s, 7);
    EXPECT_EQ (counter.allocations(), 0u);
}

TEST (Transient, CallLengthsDoNotChangeTheOutput)
{
    const double fs = 48000.0;
    const int n = 24000;
    auto render = [&] (int block, Transient& m)
    {
        m.prepare (fs, 512);
        m.settings = amounts (100, -60, -80, 50, 400); // split glides across call boundaries
        auto s = drums (fs, n);
        processInPlace (m, s, block);
        return s;
    };
    Transient ref;
    const auto reference = render (512, ref);
    for (int block : { 1, 7, 4096 })
    {
        Transient m;
        const auto s = render (block, m);
        EXPECT_EQ (s.left, reference.left) << "block " << block;
        EXPECT_EQ (s.right, reference.right) << "block " << block;
        for (int w = 0; w < vl::dsp::ReadoutHistory::kSize; ++w)
            ASSERT_EQ (m.lowGainHistory.values[(size_t) w].load(), ref.lowGainHistory.values[(size_t) w].load());
    }
}

} // namespace
