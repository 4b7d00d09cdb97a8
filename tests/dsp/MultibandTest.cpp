#include "dsp/Multiband.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace
{

using vl::dsp::Multiband;
using vl::dsp::MultibandSettings;
using vl::test::fromDb;
using vl::test::kTestRates;
using vl::test::toDb;
using Complex = std::complex<double>;

constexpr double kPi = 3.14159265358979323846;

struct Stereo
{
    std::vector<float> left, right;
    int size() const { return (int) left.size(); }
};

Stereo dual (std::vector<float> x) { return { x, x }; }

void run (Multiband& mb, Stereo& s, int callLength = 512, int from = 0, int to = -1)
{
    const int end = to < 0 ? s.size() : to;
    for (int i = from; i < end; i += callLength)
        mb.process (s.left.data() + i, s.right.data() + i, std::min (callLength, end - i));
}

void runSilence (Multiband& mb, int n)
{
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    run (mb, s);
}

// Every band at 1:1, so nothing is compressed whatever the level.
MultibandSettings neutral (float x1, float x2, float lowDb = 0.0f, float midDb = 0.0f, float highDb = 0.0f)
{
    MultibandSettings s;
    s.mb_x1 = x1;
    s.mb_x2 = x2;
    s.low = { -50.0f, 1.0f, 1.0f, 50.0f, lowDb };
    s.mid = { -50.0f, 1.0f, 1.0f, 50.0f, midDb };
    s.high = { -50.0f, 1.0f, 1.0f, 50.0f, highDb };
    return s;
}

// Expected response from the analog Linkwitz-Riley prototype: the trapezoidal
// state-variable sections are its bilinear transform prewarped at the corner,
// so analog frequency tan(pi f / fs) / tan(pi fc / fs) maps exactly.
struct Lr4Parts
{
    Complex lowPass4, highPass4, allPass2;
};

Lr4Parts lr4Model (double f, double fc, double fs)
{
    fc = std::clamp (fc, 1.0, 0.49 * fs); // the section clamps its frequency
    const Complex s (0.0, std::tan (kPi * f / fs) / std::tan (kPi * fc / fs));
    const double k = std::sqrt (2.0);
    const Complex d = s * s + k * s + 1.0;
    return { 1.0 / (d * d), (s * s) * (s * s) / (d * d), (s * s - k * s + 1.0) / d };
}

// Per-band complex responses at f: low, mid, high.
std::array<Complex, 3> bandModel (double f, double x1, double x2, double fs)
{
    const auto a = lr4Model (f, std::min (x1, 0.5 * x2), fs);
    const auto b = lr4Model (f, x2, fs);
    return { a.lowPass4 * b.allPass2, a.highPass4 * b.lowPass4, a.highPass4 * b.highPass4 };
}

// Magnitude in dB of an impulse response at f (direct DFT, double precision).
double responseDb (const std::vector<float>& h, double f, double fs)
{
    const Complex rotate = std::polar (1.0, -2.0 * kPi * f / fs);
    Complex phasor = 1.0, sum = 0.0;
    for (float x : h)
    {
        sum += (double) x * phasor;
        phasor *= rotate;
    }
    return 20.0 * std::log10 (std::abs (sum));
}

std::vector<double> testFrequencies (double fs)
{
    std::vector<double> f;
    for (double x = 10.0; x < 0.45 * fs; x *= 1.4)
        f.push_back (x);
    return f;
}

// Glides from the defaults to `settings` over silence, then records the
// impulse response of the left channel.
std::vector<float> impulseResponse (const MultibandSettings& settings, double fs, double seconds)
{
    Multiband mb;
    mb.prepare (fs, 512);
    runSilence (mb, (int) (0.05 * fs));
    mb.settings = settings;
    runSilence (mb, (int) (0.6 * fs)); // 20 crossover and 30 gain time constants
    Stereo s { std::vector<float> ((size_t) (seconds * fs)), std::vector<float> ((size_t) (seconds * fs)) };
    s.left[0] = s.right[0] = 1.0f;
    run (mb, s);
    EXPECT_EQ (s.left, s.right);
    return s.left;
}

struct CrossoverCase
{
    const char* name;
    float x1, x2;
};

const CrossoverCase kCrossovers[] = {
    { "defaults", 120.0f, 5000.0f },          { "lowest", 40.0f, 1000.0f },
    { "highest", 500.0f, 12000.0f },          { "x1 clamped to 2000", 3000.0f, 4000.0f },
    { "x2 above Nyquist", 300.0f, 30000.0f }, { "very low", 10.0f, 25.0f },
};

TEST (MultibandResponse, UnityRatiosAndGainsAreFlatForAnyCrossovers)
{
    for (double fs : kTestRates)
        for (const auto& c : kCrossovers)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << fs);
            const auto h = impulseResponse (neutral (c.x1, c.x2), fs, c.x1 < 20.0f ? 1.0 : 0.3);
            // The sum is an all-pass in exact arithmetic; 1e-5 dB covers the
            // float rounding of the output samples.
            for (double f : testFrequencies (fs))
                EXPECT_NEAR (responseDb (h, f, fs), 0.0, 1.0e-5) << f << " Hz";
        }
}

TEST (MultibandResponse, BandGainsFollowTheLinkwitzRileyModel)
{
    for (double fs : kTestRates)
        for (const auto& c : kCrossovers)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << fs);
            const double gains[] = { 6.0, -6.0, 3.0 };
            const auto h = impulseResponse (neutral (c.x1, c.x2, 6.0f, -6.0f, 3.0f), fs, c.x1 < 20.0f ? 1.0 : 0.3);
            for (double f : testFrequencies (fs))
            {
                const auto bands = bandModel (f, c.x1, c.x2, fs);
                Complex sum = 0.0;
                for (int b = 0; b < 3; ++b)
                    sum += bands[(size_t) b] * fromDb (gains[b]);
                // The crossover glide stops within 1e-5 (ln Hz) of its target: up to 1e-4 dB.
                EXPECT_NEAR (responseDb (h, f, fs), toDb (std::abs (sum)), 2.0e-4) << f << " Hz";
            }
        }
}

TEST (MultibandGlide, BandGainGlidesWith20msTimeConstant)
{
    // DC lives entirely in the low band once the crossover has settled: the
    // output follows the low gain's glide, 3 (1 - exp(-t / 20 ms)) dB.
    for (double fs : kTestRates)
    {
        SCOPED_TRACE (fs);
        Multiband mb;
        mb.settings = neutral (120.0f, 5000.0f);
        mb.prepare (fs, 512);
        auto settle = dual (std::vector<float> ((size_t) fs, 0.1f));
        run (mb, settle);

        mb.settings.low.g = 3.0f;
        auto s = dual (std::vector<float> ((size_t) (0.2 * fs), 0.1f));
        run (mb, s);
        const int k = (int) std::lround (0.02 * fs);
        EXPECT_NEAR (toDb (s.left[(size_t) k - 1] / 0.1), 3.0 * (1.0 - std::exp (-1.0)), 1.0e-3);
        EXPECT_NEAR (toDb (s.left.back() / 0.1), 3.0, 1.0e-3);
    }
}

// Each band's detector and knee, measured on a signal the band passes whole:
// both crossovers far above Nyquist (clamped to 0.49 fs) leave DC to the low
// band; crossovers at 1 and 2 Hz give a 5 kHz tone to the mid or high band.
struct DetectorCase
{
    const char* name;
    int band;
    float x1, x2;
    double freqHz; // 0 for DC
    double rmsMs;
};

const DetectorCase kDetectorCases[] = {
    { "low", 0, 1.0e5f, 1.0e6f, 0.0, 15.0 },
    { "mid", 1, 1.0f, 1.0e6f, 5000.0, 5.0 },
    { "high", 2, 1.0f, 2.0f, 5000.0, 2.0 },
};

std::vector<float> signalAt (const DetectorCase& c, double levelDb, double fs, int n)
{
    // Level as the detector reads it: 10 log10 of twice the mean square.
    if (c.freqHz > 0.0)
        return vl::test::sine (c.freqHz, fs, n, fromDb (levelDb));
    return std::vector<float> ((size_t) n, (float) (fromDb (levelDb) / std::sqrt (2.0)));
}

void setUpDetector (Multiband& mb, const DetectorCase& c, double fs)
{
    mb.settings.mb_x1 = c.x1;
    mb.settings.mb_x2 = c.x2;
    for (auto* b : { &mb.settings.low, &mb.settings.mid, &mb.settings.high })
        *b = { -20.0f, 4.0f, 0.0f, 50.0f, 0.0f }; // instant attack
    mb.prepare (fs, 512);
}

TEST (MultibandDetector, BandsAverageOverTheirOwnTimesWithA6dBKnee)
{
    for (double fs : kTestRates)
        for (const auto& c : kDetectorCases)
        {
            SCOPED_TRACE (testing::Message() << c.name << " at " << fs);
            {
                // One window of silence ending in the band's time constant of a
                // 0 dB signal: the mean square is 1 - 1/e of its final value, the
                // level 1.99 dB low. The window maximum is the last sample's.
                Multiband mb;
                setUpDetector (mb, c, fs);
                const int window = (int) (0.03 * fs), k = (int) std::lround (c.rmsMs * 0.001 * fs);
                auto s = dual (std::vector<float> ((size_t) window));
                const auto tone = signalAt (c, 0.0, fs, k);
                std::copy (tone.begin(), tone.end(), s.left.end() - k);
                std::copy (tone.begin(), tone.end(), s.right.end() - k);
                mb.process (s.left.data(), s.right.data(), window);
                const double levelDb = 10.0 * std::log10 (1.0 - std::exp (-k / (c.rmsMs * 0.001 * fs)));
                // Detector ripple of the 5 kHz tone stays under 1 %.
                EXPECT_NEAR (mb.bandReductionDb[(size_t) c.band].load(), 0.75 * (levelDb + 20.0), 0.05);
            }

            // Steady levels around the 6 dB knee of a 4:1 band at -20 dB.
            const double levels[] = { -24.0, -20.0, -19.0, -10.0 };
            const double expected[] = { 0.0, 0.75 * 6.0 / 8.0, 16.0 * 0.75 / 12.0, 7.5 };
            for (int i = 0; i < 4; ++i)
            {
                Multiband mb;
                setUpDetector (mb, c, fs);
                auto s = dual (signalAt (c, levels[i], fs, (int) (0.3 * fs)));
                run (mb, s);
                EXPECT_NEAR (mb.bandReductionDb[(size_t) c.band].load(), expected[i], c.freqHz > 0.0 ? 0.03 : 1.0e-4)
                    << levels[i] << " dB";
            }
        }
}

TEST (MultibandDetector, AttackAndReleaseFollowTheBandSettings)
{
    for (double fs : kTestRates)
    {
        SCOPED_TRACE (fs);
        {
            // High band, 100 ms attack, a 0 dB tone from silence: after 100 ms the
            // reduction is 15 (1 - 1/e) dB, less about 0.04 dB for the detector's
            // 2 ms rise. Reduction only grows, so the window maximum is the last sample's.
            Multiband mb;
            setUpDetector (mb, kDetectorCases[2], fs);
            mb.settings.high.att = 100.0f;
            const int k = (int) std::lround (0.1 * fs);
            auto s = dual (signalAt (kDetectorCases[2], 0.0, fs, k));
            mb.process (s.left.data(), s.right.data(), k);
            EXPECT_NEAR (mb.bandReductionDb[2].load(), 15.0 * (1.0 - std::exp (-1.0)) - 0.04, 0.01);
        }
        {
            // Low band, 100 ms release: DC 10 dB over the threshold, then 10 dB
            // under it; the reduction read from the output decays as exp(-t / 100 ms)
            // once the 15 ms detector has fallen below the knee (about 50 ms).
            Multiband mb;
            setUpDetector (mb, kDetectorCases[0], fs);
            mb.settings.low.rel = 100.0f;
            const int loud = (int) (0.3 * fs), n1 = loud + (int) (0.08 * fs), n2 = n1 + (int) (0.05 * fs);
            auto s = dual (signalAt (kDetectorCases[0], -30.0, fs, n2));
            const float quiet = s.left[0];
            std::fill (s.left.begin(), s.left.begin() + loud, (float) (fromDb (-10.0) / std::sqrt (2.0)));
            std::fill (s.right.begin(), s.right.begin() + loud, (float) (fromDb (-10.0) / std::sqrt (2.0)));
            run (mb, s);
            const double r1 = -toDb (s.left[(size_t) n1 - 1] / quiet), r2 = -toDb (s.left[(size_t) n2 - 1] / quiet);
            EXPECT_NEAR (1000.0 * (n2 - n1) / fs / std::log (r1 / r2), 100.0, 0.1);
        }
    }
}

// One band compressing at a time: 4:1 over -20 dB with the band's level from the
// crossover model; the other bands see too little to compress at all.
TEST (MultibandStatistics, AverageReductionPerBand)
{
    struct Case
    {
        int band;
        double freqHz;
    };
    const Case cases[] = { { 0, 50.0 }, { 1, 1000.0 }, { 2, 10000.0 } };
    for (double fs : kTestRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "band " << c.band << " at " << fs);
            Multiband mb;
            for (auto* b : { &mb.settings.low, &mb.settings.mid, &mb.settings.high })
                *b = { -20.0f, 4.0f, 50.0f, 50.0f, 0.0f }; // equal attack and release: no ripple bias
            mb.prepare (fs, 512);
            EXPECT_EQ (mb.averageReduction (c.band), 0.0f);

            const double levelDb = -10.0;
            const int n1 = (int) fs, n2 = 2 * n1;
            auto s = dual (vl::test::sine (c.freqHz, fs, n2, fromDb (levelDb)));
            run (mb, s, 512, 0, n1);
            const double average1 = mb.averageReduction (c.band);
            run (mb, s, 512, n1, n2);
            const double average2 = mb.averageReduction (c.band);
            ASSERT_EQ (mb.sampleCount, n2);

            // Mean over the second second alone, once the attack has settled.
            const double settledMean = (average2 * n2 - average1 * n1) / (n2 - n1);
            const double bandDb = levelDb + toDb (std::abs (bandModel (c.freqHz, 120.0, 5000.0, fs)[(size_t) c.band]));
            // The band detectors' ripple moves the log-mean level by under 0.05 dB.
            EXPECT_NEAR (settledMean, 0.75 * (bandDb + 20.0), 0.05);
            for (int other = 0; other < 3; ++other)
            {
                if (other != c.band)
                {
                    EXPECT_EQ (mb.averageReduction (other), 0.0f) << "band " << other;
                }
            }

            // The statistic outlives reset.
            mb.reset();
            EXPECT_EQ (mb.averageReduction (c.band), (float) average2);
        }
}

TEST (MultibandReadouts, WindowsCloseOnCallBoundariesAfter30ms)
{
    for (double fs : kTestRates)
    {
        SCOPED_TRACE (fs);
        Multiband mb;
        mb.settings.mid = { -20.0f, 4.0f, 10.0f, 150.0f, 0.0f };
        mb.prepare (fs, 512);
        // 3 calls of 512 at 44.1 and 48 kHz, 6 at 96 kHz, 12 at 192 kHz.
        const int callsPerWindow = ((int) (0.03 * fs) + 511) / 512;
        const int windows = 40;
        auto s = dual (vl::test::sine (1000.0, fs, windows * callsPerWindow * 512, fromDb (-10.0)));

        float previous = 0.0f;
        double averageBefore = 0.0, sumBefore = 0.0;
        for (int call = 0; call < windows * callsPerWindow; ++call)
        {
            const bool closes = (call + 1) % callsPerWindow == 0;
            if (call + 1 == (windows - 1) * callsPerWindow + 1)
            {
                averageBefore = mb.bandAverageDb[1].load();
                sumBefore = mb.reductionSum[1];
            }
            mb.process (s.left.data() + call * 512, s.right.data() + call * 512, 512);
            const float now = mb.bandReductionDb[1].load();
            if (closes)
            {
                if (call < 2 * callsPerWindow) // still attacking: each window shows more
                {
                    EXPECT_GT (now, previous) << "call " << call;
                }
                const float largest = std::max ({ mb.bandReductionDb[0].load(), now, mb.bandReductionDb[2].load() });
                EXPECT_EQ (mb.readout.load(), -largest);
            }
            else
            {
                EXPECT_EQ (now, previous) << "call " << call;
                EXPECT_EQ (mb.readout.load(), -previous);
            }
            previous = now;
        }

        // Steady 4:1 reduction of the -10 dB tone (about 7.5 dB) and its peak.
        EXPECT_NEAR (mb.bandReductionDb[1].load(), 7.5, 0.2);
        const double midDb = -10.0 + toDb (std::abs (bandModel (1000.0, 120.0, 5000.0, fs)[1]));
        EXPECT_NEAR (mb.bandPeakDb[1].load(), midDb, 0.05); // sampled peaks of a 1 kHz tone
        EXPECT_EQ (mb.bandReductionDb[0].load(), 0.0f);

        // The slow average moves 1 % of the way to the last window's mean.
        const double windowMean = (mb.reductionSum[1] - sumBefore) / (callsPerWindow * 512);
        EXPECT_NEAR (mb.bandAverageDb[1].load(), averageBefore + 0.01 * (windowMean - averageBefore), 1.0e-5);
        EXPECT_GT (mb.bandAverageDb[1].load(), 1.0f);
    }
}

TEST (MultibandModule, EmptyCallChangesNothing)
{
    Multiband a, b;
    a.prepare (48000.0, 512);
    b.prepare (48000.0, 512);
    a.settings.mb_x1 = b.settings.mb_x1 = 300.0f; // a crossover glide is under way
    auto x = dual (vl::test::whiteNoise (24000, 0.8, 3)), y = x;
    for (int i = 0; i < x.size(); i += 500)
    {
        const int n = std::min (500, x.size() - i);
        a.process (x.left.data() + i, x.right.data() + i, n);
        const float before = b.bandReductionDb[1].load();
        b.process (y.left.data() + i, y.right.data() + i, 0);
        EXPECT_EQ (b.bandReductionDb[1].load(), before);
        b.process (y.left.data() + i, y.right.data() + i, n);
        EXPECT_EQ (a.readout.load(), b.readout.load());
    }
    EXPECT_EQ (x.left, y.left);
    EXPECT_EQ (x.right, y.right);
    EXPECT_EQ (a.reductionSum, b.reductionSum);
    EXPECT_EQ (a.sampleCount, b.sampleCount);
}

TEST (MultibandModule, ResetStartsAtTheSetValuesWithoutGlide)
{
    const double fs = 96000.0;
    Multiband used, fresh;
    used.prepare (fs, 512);
    auto warm = dual (vl::test::whiteNoise ((int) (0.3 * fs), 0.8, 5));
    run (used, warm);

    MultibandSettings settings;
    settings.mb_x1 = 400.0f;
    settings.mb_x2 = 2000.0f;
    settings.low = { -30.0f, 3.0f, 5.0f, 100.0f, 4.0f };
    settings.mid = { -25.0f, 2.0f, 20.0f, 300.0f, -3.0f };
    settings.high = { -35.0f, 6.0f, 1.0f, 40.0f, 2.0f };
    used.settings = fresh.settings = settings;
    used.reset();
    fresh.prepare (fs, 512);

    auto a = dual (vl::test::whiteNoise ((int) (0.3 * fs), 0.8, 6)), b = a;
    run (used, a);
    run (fresh, b);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    for (int band = 0; band < 3; ++band)
        EXPECT_EQ (used.bandReductionDb[(size_t) band].load(), fresh.bandReductionDb[(size_t) band].load());
}

TEST (MultibandModule, ResetSnapsBandGains)
{
    // +6 dB on every band after reset: the all-pass sum at twice the level from
    // the first samples on (a glide from 0 dB would average about +3 dB over 20 ms).
    const double fs = 48000.0;
    Multiband mb;
    mb.settings = neutral (120.0f, 5000.0f);
    mb.prepare (fs, 512);
    auto warm = dual (vl::test::whiteNoise (4800, 0.5, 8));
    run (mb, warm);
    mb.settings = neutral (120.0f, 5000.0f, 6.0f, 6.0f, 6.0f);
    mb.reset();
    const auto in = vl::test::whiteNoise ((int) (0.02 * fs), 0.5, 4);
    auto s = dual (in);
    run (mb, s);
    const int n = (int) in.size();
    EXPECT_NEAR (vl::test::rmsDb (s.left.data(), n) - vl::test::rmsDb (in.data(), n), 6.0, 0.2);
}

TEST (MultibandModule, ProcessDoesNotAllocate)
{
    Multiband mb;
    mb.prepare (44100.0, 512);
    auto s = dual (vl::test::whiteNoise (4096, 0.8, 2));
    vl::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 6; ++i)
    {
        mb.settings.mb_x1 = 60.0f + 50.0f * (float) i;
        mb.settings.mid.att = 5.0f + (float) i;
        mb.process (s.left.data(), s.right.data(), 4096);
        mb.process (s.left.data(), s.right.data(), 7);
        mb.process (s.left.data(), s.right.data(), 0);
    }
    EXPECT_EQ (counter.allocations(), 0u);
}

TEST (MultibandModule, CallLengthDoesNotChangeOutput)
{
    // Settings change at a sample every call pattern has a boundary at, starting
    // crossover and gain glides; the control blocks run on across calls.
    constexpr int kChangeAt = 28672; // 7 * 4096
    for (double fs : kTestRates)
    {
        const auto in = dual (vl::test::whiteNoise (2 * kChangeAt, 0.7, 9));
        auto render = [&] (int callLength) {
            Multiband mb;
            mb.settings.low.thr = mb.settings.mid.thr = mb.settings.high.thr = -30.0f;
            mb.prepare (fs, 512);
            Stereo out = in;
            run (mb, out, callLength, 0, kChangeAt);
            mb.settings.mb_x1 = 250.0f;
            mb.settings.mb_x2 = 2500.0f;
            mb.settings.mid.g = 4.0f;
            mb.settings.high.rat = 5.0f;
            run (mb, out, callLength, kChangeAt, out.size());
            return out;
        };
        const auto reference = render (512);
        for (int callLength : { 1, 7, 4096 })
        {
            const auto out = render (callLength);
            EXPECT_EQ (out.left, reference.left) << callLength << " at " << fs;
            EXPECT_EQ (out.right, reference.right) << callLength << " at " << fs;
        }
    }
}

} // namespace

namespace
{

// The solver's trials read only the statistics: measure() and measureLevels() over
// shared detector levels must add to them exactly what process() does, for any
// thresholds (also above the programme, where process skips the logarithms), ratios
// and times, in any call lengths.
TEST (MultibandStatistics, MeasureAndSharedLevelsAddWhatProcessAddsBitForBit)
{
    struct Case
    {
        float thr, rat, att, rel;
    };
    const Case cases[] = { { -30.0f, 4.0f, 10.0f, 150.0f }, { -12.0f, 2.0f, 1.0f, 40.0f }, { 0.0f, 8.0f, 50.0f, 500.0f },
                           { -45.0f, 1.5f, 5.0f, 80.0f } };
    for (double fs : kTestRates)
    {
        const int n = (int) fs;
        Stereo input { vl::test::pinkNoise (n, fs, 1.0e-6, 3), vl::test::pinkNoise (n, fs, 1.0e-6, 4) };
        for (int i = 0; i < n; ++i) // bursts and pauses
            if ((i / (int) (0.1 * fs)) % 3 == 2)
                input.left[(size_t) i] = input.right[(size_t) i] = 0.01f * input.left[(size_t) i];

        Multiband detector;
        detector.settings.mb_x1 = 150.0f;
        detector.settings.mb_x2 = 4000.0f;
        detector.prepare (fs, 512);
        const auto levels = detector.detectLevels (input.left.data(), input.right.data(), n);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "threshold " << c.thr << " at " << fs);
            std::array<Multiband, 3> mb;
            for (auto& m : mb)
            {
                m.settings = detector.settings;
                for (auto* b : { &m.settings.low, &m.settings.mid, &m.settings.high })
                    *b = { c.thr, c.rat, c.att, c.rel, 1.5f };
                m.prepare (fs, 512);
            }
            auto processed = input;
            run (mb[0], processed, 300);
            for (int i = 0; i < n; i += 512)
                mb[1].measure (input.left.data() + i, input.right.data() + i, std::min (512, n - i));
            mb[2].measureLevels (levels);
            for (int b = 0; b < 3; ++b)
            {
                EXPECT_EQ (mb[1].averageReduction (b), mb[0].averageReduction (b)) << "band " << b;
                EXPECT_EQ (mb[2].averageReduction (b), mb[0].averageReduction (b)) << "band " << b;
            }
            EXPECT_GT (mb[0].averageReduction (1), c.thr < -20.0f ? 0.1f : -1.0f);
        }
    }
}

} // namespace
