#include "dsp/BusComp.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using vl::dsp::BusComp;
using vl::dsp::BusCompSettings;
using vl::dsp::CompEnvelope;
using vl::test::fromDb;
using vl::test::kTestRates;
using vl::test::toDb;

constexpr double kPi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;
    int size() const { return (int) left.size(); }
};

Stereo dual (std::vector<float> x) { return { x, x }; }

// Runs the whole signal through in calls of callLength samples.
void run (BusComp& comp, Stereo& s, int callLength = 512, int from = 0, int to = -1)
{
    const int end = to < 0 ? s.size() : to;
    for (int i = from; i < end; i += callLength)
        comp.process (s.left.data() + i, s.right.data() + i, std::min (callLength, end - i));
}

// A compressor with hard-to-miss defaults: Time release 100 ms, attack 10 ms,
// side chain unfiltered, so each test states only what it is about.
BusCompSettings plainSettings()
{
    BusCompSettings s;
    s.bc_thr = -20.0f;
    s.bc_rat = 4.0f;
    s.bc_att = 10.0f;
    s.bc_rel = 100.0f;
    s.bc_relmode = 0;
    s.bc_knee = 0;
    s.bc_sc = 20.0f;
    s.bc_rng = 24.0f;
    s.bc_mk = 0.0f;
    s.bc_mix = 100.0f;
    return s;
}

// Bursts of noise with pauses: reduction rises, falls and varies.
std::vector<float> programme (double fs, double seconds)
{
    const int n = (int) (seconds * fs);
    auto x = vl::test::whiteNoise (n, 0.9, 7);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        const double envelope = std::fmod (t, 0.25) < 0.12 ? 1.0 : 0.05;
        x[(size_t) i] *= (float) envelope;
    }
    return x;
}

// A DC level whose detector reading (10 log10 of twice the mean square) is levelDb.
std::vector<float> dcAtLevel (double levelDb, int n)
{
    return std::vector<float> ((size_t) n, (float) (fromDb (levelDb) / std::sqrt (2.0)));
}

TEST (BusCompLaw, StaticCurveFollowsKneeFormula)
{
    struct Case
    {
        double levelDb, thresholdDb, ratio, kneeDb, expectedDb;
    };
    // Hard corner; quadratic knee reaching threshold with slope * knee / 8;
    // knee edges continuous with 0 and with the straight line; ratios below 1 act as 1.
    const Case cases[] = {
        { -25.0, -20.0, 4.0, 0.0, 0.0 },     { -20.0, -20.0, 4.0, 0.0, 0.0 },   { -19.0, -20.0, 4.0, 0.0, 0.75 },
        { -10.0, -20.0, 4.0, 0.0, 7.5 },     { -20.0, -20.0, 2.0, 12.0, 0.75 }, { -20.0, -20.0, 4.0, 12.0, 1.125 },
        { -19.0, -20.0, 4.0, 6.0, 1.0 },     { -23.0, -20.0, 4.0, 6.0, 0.0 },   { -17.0, -20.0, 4.0, 6.0, 2.25 },
        { -17.001, -20.0, 4.0, 6.0, 2.24925 }, { 0.0, -20.0, 0.5, 6.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        CompEnvelope e;
        e.setRatio (c.ratio);
        EXPECT_NEAR (CompEnvelope::gainReduction (c.levelDb, c.thresholdDb, e.slope, c.kneeDb), c.expectedDb, 1.0e-4)
            << "level " << c.levelDb << " knee " << c.kneeDb << " ratio " << c.ratio;
    }
}

TEST (BusCompRelease, NoteValuesFollowTempoWithinClamps)
{
    struct Case
    {
        int mode;
        float releaseMs;
        double bpm, expectedMs;
    };
    const Case cases[] = {
        { 0, 300.0f, 120.0, 300.0 },  // Time: the knob
        { 0, 2.0f, 120.0, 2.0 },      // (the 5 ms floor is the envelope's, not this function's)
        { 1, 300.0f, 120.0, 0.0 },    // Auto
        { 5, 300.0f, 120.0, 500.0 },  // 1/4 at 120
        { 5, 300.0f, 30.0, 1500.0 },  // tempo taken as 40
        { 2, 300.0f, 250.0, 30.0 },   // 1/32 at 250
        { 2, 300.0f, 400.0, 30.0 },   // tempo taken as 250
        { 6, 300.0f, 40.0, 3000.0 },  // 1/2 at 40, the longest
        { 3, 300.0f, 120.0, 125.0 },  // 1/16
        { 4, 300.0f, 120.0, 250.0 },  // 1/8
        { 9, 300.0f, 120.0, 1000.0 }, // indices above 6 act as 1/2
    };
    for (const auto& c : cases)
    {
        BusCompSettings s;
        s.bc_relmode = c.mode;
        s.bc_rel = c.releaseMs;
        EXPECT_DOUBLE_EQ (BusComp::releaseTimeMs (s, c.bpm), c.expectedMs) << "mode " << c.mode << " bpm " << c.bpm;
    }
}

struct SteadyCase
{
    const char* name;
    int knee;
    float ratio, thresholdDb, levelDb, rangeDb, makeupDb, mixPercent;
    double expectedReductionDb;
};

// Each case at each rate, fed a 1 kHz sine and a DC level of the same detector
// reading; the reduction is read from the output level and from the history.
TEST (BusCompSteady, SettlesAtTheStaticReduction)
{
    const SteadyCase cases[] = {
        { "hard 4:1, 10 dB over", 0, 4.0f, -20.0f, -10.0f, 24.0f, 0.0f, 100.0f, 7.5 },
        { "soft 2:1 at threshold", 2, 2.0f, -20.0f, -20.0f, 24.0f, 0.0f, 100.0f, 0.75 },
        { "medium 4:1, 1 dB over", 1, 4.0f, -20.0f, -19.0f, 24.0f, 0.0f, 100.0f, 1.0 },
        { "medium, below the knee", 1, 4.0f, -20.0f, -30.0f, 24.0f, 0.0f, 100.0f, 0.0 },
        { "range 3 dB caps 36 dB", 0, 10.0f, -40.0f, 0.0f, 3.0f, 0.0f, 100.0f, 3.0 },
        { "makeup 4 dB", 0, 4.0f, -20.0f, -10.0f, 24.0f, 4.0f, 100.0f, 7.5 },
        { "mix 50 %", 0, 4.0f, -20.0f, -10.0f, 24.0f, 0.0f, 50.0f, 7.5 },
        { "mix 0 %", 0, 4.0f, -20.0f, -10.0f, 24.0f, 6.0f, 0.0f, 7.5 },
    };

    for (double fs : kTestRates)
        for (const auto& c : cases)
            for (bool useSine : { true, false })
            {
                SCOPED_TRACE (testing::Message() << c.name << " at " << fs << (useSine ? " sine" : " DC"));
                BusComp comp;
                comp.settings = plainSettings();
                comp.settings.bc_knee = c.knee;
                comp.settings.bc_rat = c.ratio;
                comp.settings.bc_thr = c.thresholdDb;
                comp.settings.bc_rng = c.rangeDb;
                comp.settings.bc_mk = c.makeupDb;
                comp.settings.bc_mix = c.mixPercent;
                comp.prepare (fs, 512);

                const int n = (int) (0.5 * fs);
                const auto in = useSine ? vl::test::sine (1000.0, fs, n, fromDb (c.levelDb)) : dcAtLevel (c.levelDb, n);
                auto s = dual (in);
                run (comp, s);

                // The 2 ms detector leaves a ripple on a 1 kHz sine; the faster
                // attack rides its tops, about 0.08 dB over the law. DC is exact.
                const double tol = useSine ? 0.15 : 1.0e-3;
                const int tail = (int) (0.1 * fs);
                const int t0 = n - tail;
                const double inLevel = useSine ? vl::test::toneAmplitude (in.data() + t0, tail, 1000.0, fs) : in.back();
                const double outLevel = useSine ? vl::test::toneAmplitude (s.left.data() + t0, tail, 1000.0, fs) : s.left.back();
                const double m = c.mixPercent / 100.0;
                const double expectedGain = m * fromDb (c.makeupDb - c.expectedReductionDb) + (1.0 - m);
                EXPECT_NEAR (toDb (outLevel / inLevel), toDb (expectedGain), tol);
                EXPECT_EQ (s.left, s.right);

                // History: each of the last 10 entries is the window's largest reduction.
                const auto& h = comp.reductionHistory;
                for (int k = 1; k <= 10; ++k)
                    EXPECT_NEAR (h.values[(size_t) ((h.writeIndex - k + 400) % 400)].load(), c.expectedReductionDb, tol);
                EXPECT_NEAR (-comp.readout.load(), c.expectedReductionDb, tol);
                // The static curve the editor draws holds the same numbers.
                EXPECT_NEAR (BusComp::staticReductionDb (comp.settings, c.levelDb), c.expectedReductionDb, 1.0e-9);
                EXPECT_NEAR (comp.averageReduction(), c.expectedReductionDb, c.expectedReductionDb * 0.1 + tol);

                // Side-chain peak of the last window: the sine's peak, or the DC square.
                const double peakDb = useSine ? c.levelDb : c.levelDb - 10.0 * std::log10 (2.0);
                EXPECT_NEAR (comp.inputPeakDb.load(), peakDb, useSine ? 0.05 : 1.0e-3);
            }
}

TEST (BusCompMix, ZeroMixPassesInputUntouchedWhileHistoryShowsReduction)
{
    BusComp comp;
    comp.settings = plainSettings();
    comp.settings.bc_thr = -40.0f;
    comp.settings.bc_mk = 9.0f;
    comp.settings.bc_mix = 0.0f;
    comp.prepare (48000.0, 512);

    const auto in = programme (48000.0, 1.0);
    auto s = dual (in);
    run (comp, s);

    EXPECT_EQ (s.left, in);
    EXPECT_EQ (s.right, in);
    const auto& v = comp.reductionHistory.values;
    const float largest = std::max_element (v.begin(), v.end(), [] (auto& a, auto& b) { return a.load() < b.load(); })->load();
    EXPECT_GT (largest, 10.0f);
    EXPECT_GT (comp.averageReduction(), 1.0f);
}

// Release time constants measured from the decay of the reduction after the
// input stops; they must not move with the sample rate.
TEST (BusCompRelease, ReleaseTimesAreMetAtEveryRate)
{
    struct Case
    {
        const char* name;
        int mode;
        float releaseMs;
        double bpm, expectedMs;
    };
    const Case cases[] = {
        { "Time 300 ms", 0, 300.0f, 120.0, 300.0 }, { "Time 2 ms acts as 5", 0, 2.0f, 120.0, 5.0 },
        { "1/4 at 120", 5, 300.0f, 120.0, 500.0 },  { "1/16 at 30 (40)", 3, 300.0f, 30.0, 375.0 },
        { "1/32 at 250", 2, 300.0f, 250.0, 30.0 },  { "1/2 at 40", 6, 300.0f, 40.0, 3000.0 },
    };

    for (double fs : kTestRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << fs);
            BusComp comp;
            comp.settings = plainSettings();
            comp.settings.bc_relmode = c.mode;
            comp.settings.bc_rel = c.releaseMs;
            comp.settings.bpm = c.bpm;
            comp.prepare (fs, 512);

            // 0.3 s at 0 dB (15 dB of reduction), then silence: the detector
            // falls below the threshold within about 10 ms.
            const int loud = (int) (0.3 * fs);
            const int n1 = loud + (int) (0.03 * fs);
            const int n2 = n1 + (int) std::lround (std::min (c.expectedMs, 500.0) * 0.001 * fs);
            auto s = dual (vl::test::sine (1000.0, fs, n2, 1.0));
            std::fill (s.left.begin() + loud, s.left.end(), 0.0f);
            std::fill (s.right.begin() + loud, s.right.end(), 0.0f);

            run (comp, s, 512, 0, n1);
            const double r1 = -comp.readout.load();
            run (comp, s, 512, n1, n2);
            const double r2 = -comp.readout.load();
            ASSERT_GT (r2, 0.0);
            const double measuredMs = 1000.0 * (n2 - n1) / fs / std::log (r1 / r2);
            // A one-pole release decays exactly; the slack covers float readouts.
            EXPECT_NEAR (measuredMs, c.expectedMs, c.expectedMs * 1.0e-3);
        }
}

// Auto: a short burst recovers at 90 ms; after sustained reduction the slow
// stage (1.4 s fall) holds the reduction up.
TEST (BusCompRelease, AutoReleaseDependsOnProgramme)
{
    for (double fs : kTestRates)
        for (double burstSeconds : { 0.03, 3.0 })
        {
            SCOPED_TRACE (testing::Message() << "burst " << burstSeconds << " s at " << fs);
            BusComp comp;
            comp.settings = plainSettings();
            comp.settings.bc_relmode = 1;
            comp.settings.bc_att = 1.0f;
            comp.prepare (fs, 512);

            const int loud = (int) (burstSeconds * fs);
            const bool sustained = burstSeconds > 1.0;
            // Short burst: measured while the 90 ms envelope is still well above
            // the slow stage. Sustained: once the 90 ms envelope has died away.
            const int n1 = loud + (int) ((sustained ? 0.6 : 0.02) * fs);
            const int n2 = n1 + (int) ((sustained ? 0.5 : 0.045) * fs);
            auto s = dual (vl::test::sine (1000.0, fs, n2, 1.0));
            std::fill (s.left.begin() + loud, s.left.end(), 0.0f);
            std::fill (s.right.begin() + loud, s.right.end(), 0.0f);

            run (comp, s, 512, 0, n1);
            const double r1 = -comp.readout.load();
            run (comp, s, 512, n1, n2);
            const double r2 = -comp.readout.load();
            const double measuredMs = 1000.0 * (n2 - n1) / fs / std::log (r1 / r2);
            // The slow stage's decay carries the envelope's last contribution: 1.4 % slack.
            EXPECT_NEAR (measuredMs, sustained ? 1400.0 : 90.0, sustained ? 20.0 : 0.2);
        }
}

TEST (BusCompDetector, MeanSquareHasA2msTimeConstant)
{
    // Instant attack, DC stepping from silence to a 0 dB reading: after 2 ms the
    // mean square has reached 1 - 1/e of its value, the level reads 1.99 dB low,
    // and 4:1 over -20 dB reduces by 0.75 * (20 - 1.99) dB.
    for (double fs : kTestRates)
    {
        BusComp comp;
        comp.settings = plainSettings();
        comp.settings.bc_att = 0.0f;
        comp.prepare (fs, 512);
        const int k = (int) std::lround (0.002 * fs);
        auto s = dual (dcAtLevel (0.0, k));
        run (comp, s);
        const double levelDb = 10.0 * std::log10 (1.0 - std::exp (-k / (0.002 * fs)));
        EXPECT_NEAR (-comp.readout.load(), 0.75 * (levelDb + 20.0), 1.0e-4) << fs;
    }
}

TEST (BusCompSideChain, HighPassSwitchesAtItsLowestSetting)
{
    struct Case
    {
        float scHz;
        double expectedDb; // reduction for a DC level 10 dB over a 4:1 threshold
    };
    // DC reaches an unfiltered side chain in full and a high-passed one not at all.
    const Case cases[] = { { 20.0f, 7.5 }, { 20.5f, 7.5 }, { 21.0f, 0.0 }, { 90.0f, 0.0 } };
    for (double fs : kTestRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.scHz << " Hz at " << fs);
            BusComp comp;
            comp.settings = plainSettings();
            comp.settings.bc_sc = c.scHz;
            comp.prepare (fs, 512);
            auto s = dual (dcAtLevel (-10.0, (int) fs));
            run (comp, s);
            EXPECT_NEAR (-comp.readout.load(), c.expectedDb, 1.0e-3);
        }
}

TEST (BusCompSideChain, HighPassIsButterworthAtItsCorner)
{
    // A 300 Hz sine at -10 dB with the filter at 300 Hz: the side chain reads
    // 3.01 dB less, so 4:1 over -20 dB gives 0.75 * 6.99 = 5.24 dB. Equal attack
    // and release average the detector ripple without bias; 0.1 dB covers the rest.
    for (double fs : kTestRates)
    {
        BusComp comp;
        comp.settings = plainSettings();
        comp.settings.bc_sc = 300.0f;
        comp.settings.bc_att = 30.0f;
        comp.settings.bc_rel = 30.0f;
        comp.prepare (fs, 512);
        const int n = (int) (0.6 * fs);
        const auto in = vl::test::sine (300.0, fs, n, fromDb (-10.0));
        auto s = dual (in);
        run (comp, s);
        const int tail = (int) (0.2 * fs);
        const double gainDb = toDb (vl::test::toneAmplitude (s.left.data() + n - tail, tail, 300.0, fs)
                                    / vl::test::toneAmplitude (in.data() + n - tail, tail, 300.0, fs));
        EXPECT_NEAR (-gainDb, 0.75 * (-10.0 - 10.0 * std::log10 (2.0) + 20.0), 0.1) << fs;
    }
}

TEST (BusCompHistory, OneEntryEvery10msHoldingTheWindowMaximum)
{
    for (double fs : kTestRates)
    {
        SCOPED_TRACE (fs);
        BusComp comp;
        comp.settings = plainSettings();
        comp.prepare (fs, 512);
        const int window = (int) (0.01 * fs); // 480 samples at 48 kHz
        const int n = (int) (4.5 * fs);
        auto s = dual (programme (fs, 4.5));
        const int startIndex = comp.reductionHistory.writeIndex;
        run (comp, s);
        EXPECT_EQ (comp.reductionHistory.writeIndex, (startIndex + n / window) % 400);
    }

    // Per-sample reductions, read one sample at a time, against the history
    // written during 512-sample calls; also the mean behind averageReduction.
    const double fs = 48000.0;
    BusComp perSample, perBlock;
    perSample.settings = perBlock.settings = plainSettings();
    perSample.prepare (fs, 512);
    perBlock.prepare (fs, 512);
    EXPECT_EQ (perBlock.averageReduction(), 0.0f);

    const auto in = programme (fs, 1.0);
    auto a = dual (in), b = dual (in);
    std::vector<double> reduction;
    for (int i = 0; i < a.size(); ++i)
    {
        perSample.process (&a.left[(size_t) i], &a.right[(size_t) i], 1);
        reduction.push_back (-perSample.readout.load());
    }
    run (perBlock, b);

    const int entries = a.size() / 480;
    for (int e = 0; e < entries; ++e)
    {
        const double largest = *std::max_element (reduction.begin() + e * 480, reduction.begin() + (e + 1) * 480);
        EXPECT_FLOAT_EQ (perBlock.reductionHistory.values[(size_t) e].load(), (float) largest) << "entry " << e;
    }
    double sum = 0.0;
    for (double r : reduction)
        sum += r;
    EXPECT_NEAR (perBlock.averageReduction(), sum / (double) reduction.size(), 1.0e-4);
    EXPECT_GT (perBlock.averageReduction(), 1.0f);

    perBlock.reset();
    EXPECT_EQ (perBlock.averageReduction(), 0.0f);
    EXPECT_EQ (perBlock.inputPeakDb.load(), -100.0f);
    for (const auto& v : perBlock.reductionHistory.values)
        EXPECT_EQ (v.load(), 0.0f);
}

TEST (BusCompGlide, MakeupAndMixGlideWith20msTimeConstant)
{
    for (double fs : kTestRates)
    {
        BusComp comp;
        comp.settings = plainSettings();
        comp.settings.bc_thr = 0.0f; // never compresses the -20 dB input
        comp.prepare (fs, 512);
        comp.settings.bc_mk = 6.0f;
        auto s = dual (dcAtLevel (-20.0, (int) (0.2 * fs)));
        const float in = s.left[0];
        run (comp, s);
        // The Smoother steps before each sample: after k samples 6 (1 - c^k) dB.
        const int k = (int) std::lround (0.02 * fs);
        EXPECT_NEAR (toDb (s.left[(size_t) k - 1] / in), 6.0 * (1.0 - std::exp (-1.0)), 0.01) << fs;
        EXPECT_NEAR (toDb (s.left.back() / in), 6.0, 0.01) << fs;
    }
}

// The range applies after the envelope, so a change of it while the compressor
// works must glide (20 ms, as makeup and mix) rather than step the gain. A 250 Hz
// tone reduced 8 dB; the range moved at once or swept by the host one value per
// call: the output never steps further than a steady tone at its larger level.
TEST (BusCompGlide, RangeChangesGlideWhileReducing)
{
    struct Case
    {
        const char* name;
        float from, to;
        int calls; // the host's sweep: one value per call, reaching `to` in this many
    };
    const Case cases[] = {
        { "lowered 24 to 2 at once", 24.0f, 2.0f, 1 },
        { "raised 2 to 24 at once", 2.0f, 24.0f, 1 },
        { "swept 12 to 2", 12.0f, 2.0f, 10 },
    };
    const double tone = 250.0, reductionDb = 8.0;
    for (const auto& c : cases)
        for (double fs : kTestRates)
        {
            BusComp comp;
            comp.settings = plainSettings();
            comp.settings.bc_rng = c.from;
            comp.prepare (fs, 512);

            // Level for 8 dB of reduction at 4:1 above -20 dB; the tone peaks where the range first changes.
            const double amplitude = fromDb (-20.0 + reductionDb / 0.75);
            const int change = (int) (0.5 * fs) / 512 * 512, n = change + (int) (0.5 * fs);
            const double phase = kPi / 2.0 - 2.0 * kPi * tone * change / fs;
            auto s = dual (vl::test::sine (tone, fs, n, amplitude, phase));
            for (int i = 0; i < n; i += 512)
            {
                const int step = (i - change) / 512 + 1;
                if (i >= change && step <= c.calls)
                    comp.settings.bc_rng = c.from + (c.to - c.from) * (float) step / (float) c.calls;
                comp.process (s.left.data() + i, s.right.data() + i, std::min (512, n - i));
            }
            const double least = std::min ({ (double) c.from, (double) c.to, reductionDb });
            const double ownStep = 2.0 * amplitude * fromDb (-least) * std::sin (kPi * tone / fs);
            EXPECT_LE (vl::test::largestStep (s.left.data() + change - 1, n - change + 1), 1.05 * ownStep)
                << c.name << " at " << fs;
            // Then it settles where an instance that always had the new range is.
            BusComp settled;
            settled.settings = plainSettings();
            settled.settings.bc_rng = c.to;
            settled.prepare (fs, 512);
            auto t = dual (vl::test::sine (tone, fs, n, amplitude, phase));
            run (settled, t);
            EXPECT_NEAR (comp.readout.load(), settled.readout.load(), 0.01) << c.name << " at " << fs;
        }
}

TEST (BusCompModule, EmptyCallChangesNothing)
{
    BusComp a, b;
    a.settings = b.settings = plainSettings();
    a.prepare (48000.0, 512);
    b.prepare (48000.0, 512);
    auto x = dual (programme (48000.0, 0.5)), y = x;
    for (int i = 0; i < x.size(); i += 512)
    {
        const int n = std::min (512, x.size() - i);
        a.process (x.left.data() + i, x.right.data() + i, n);
        const int index = b.reductionHistory.writeIndex;
        const float peak = b.inputPeakDb.load();
        b.process (y.left.data() + i, y.right.data() + i, 0);
        EXPECT_EQ (b.readout.load(), 0.0f);
        EXPECT_EQ (b.reductionHistory.writeIndex, index);
        EXPECT_EQ (b.inputPeakDb.load(), peak);
        b.process (y.left.data() + i, y.right.data() + i, n);
    }
    EXPECT_EQ (x.left, y.left);
    EXPECT_EQ (x.right, y.right);
    EXPECT_EQ (a.reductionSum, b.reductionSum);
    EXPECT_EQ (a.sampleCount, b.sampleCount);
}

TEST (BusCompModule, ResetStartsAtTheSetValuesWithoutGlide)
{
    const double fs = 48000.0;
    BusComp used, fresh;
    used.settings = plainSettings();
    used.prepare (fs, 512);
    auto warm = dual (programme (fs, 0.5));
    run (used, warm);

    auto settings = plainSettings();
    settings.bc_mk = 6.0f;
    settings.bc_mix = 50.0f;
    settings.bc_relmode = 1;
    used.settings = fresh.settings = settings;
    used.reset();
    fresh.prepare (fs, 512);

    auto a = dual (programme (fs, 0.5)), b = a;
    const float first = a.left[0];
    run (used, a);
    run (fresh, b);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_EQ (used.averageReduction(), fresh.averageReduction());
    // The very first sample (no reduction yet) already has the full makeup and mix.
    // (The reduction after one sample is a few thousandths of a dB.)
    EXPECT_NEAR (a.left[0] / first, 0.5 * fromDb (6.0) + 0.5, 2.0e-3);
}

TEST (BusCompModule, ProcessDoesNotAllocate)
{
    BusComp comp;
    comp.prepare (44100.0, 512);
    auto s = dual (programme (44100.0, 0.5));
    vl::test::ScopedAllocationCounter counter;
    for (int mode = 0; mode <= 6; ++mode)
    {
        comp.settings.bc_relmode = mode;
        comp.settings.bc_sc = 50.0f + 10.0f * (float) mode;
        comp.settings.bc_att = 1.0f + (float) mode;
        comp.settings.bc_rng = 2.0f + 3.0f * (float) mode; // glides
        comp.process (s.left.data(), s.right.data(), 4096);
        comp.process (s.left.data(), s.right.data(), 7);
        comp.process (s.left.data(), s.right.data(), 0);
    }
    EXPECT_EQ (counter.allocations(), 0u);
}

TEST (BusCompModule, CallLengthDoesNotChangeOutputOrHistory)
{
    for (double fs : kTestRates)
    {
        auto settings = plainSettings();
        settings.bc_sc = 120.0f;
        settings.bc_knee = 1;
        const auto in = dual (programme (fs, 0.6));

        auto render = [&] (int callLength, Stereo& out) {
            BusComp comp;
            comp.settings = settings;
            comp.prepare (fs, 512);
            comp.settings.bc_mk = 5.0f; // glides from 0 during the render
            comp.settings.bc_mix = 70.0f;
            out = in;
            run (comp, out, callLength);
            std::vector<float> history;
            for (const auto& v : comp.reductionHistory.values)
                history.push_back (v.load());
            return history;
        };

        Stereo reference;
        const auto referenceHistory = render (512, reference);
        for (int callLength : { 1, 7, 4096 })
        {
            Stereo out;
            EXPECT_EQ (render (callLength, out), referenceHistory) << callLength << " at " << fs;
            EXPECT_EQ (out.left, reference.left) << callLength << " at " << fs;
            EXPECT_EQ (out.right, reference.right) << callLength << " at " << fs;
        }
    }
}

} // namespace

namespace
{

// The solver's trials read only the statistics: measure() adds to them exactly what
// process() does, side chain filtered or not, whatever the call lengths.
TEST (BusCompModule, MeasureAddsWhatProcessAddsBitForBit)
{
    for (double fs : kTestRates)
        for (float scHz : { 20.0f, 120.0f })
        {
            SCOPED_TRACE (testing::Message() << "side chain " << scHz << " Hz at " << fs);
            const auto x = programme (fs, 1.0);
            BusComp processing, measuring;
            for (auto* c : { &processing, &measuring })
            {
                c->settings = plainSettings();
                c->settings.bc_sc = scHz;
                c->settings.bc_mix = 70.0f;
                c->prepare (fs, 512);
            }
            auto s = dual (x);
            run (processing, s, 300);
            for (int i = 0; i < (int) x.size(); i += 512)
                measuring.measure (x.data() + i, x.data() + i, std::min (512, (int) x.size() - i));
            EXPECT_GT (processing.averageReduction(), 1.0f);
            EXPECT_EQ (measuring.averageReduction(), processing.averageReduction());
        }
}

} // namespace
