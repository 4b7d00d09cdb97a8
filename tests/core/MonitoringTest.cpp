#include "core/Monitoring.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using vl::ListeningAids;
using vl::test::StereoSignal;
using vl::test::fromDb;
using vl::test::sine;
using vl::test::toDb;
using vl::test::toneAmplitude;

constexpr double kPi = 3.14159265358979323846;
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int kChunk = 512;

// The stage as the processor drives it: 512-sample chunks, the same aids and
// meter readings for every chunk.
struct Stage
{
    explicit Stage (double rate, float startTrimDb = 0.0f) : sampleRate (rate) { monitoring.prepare (rate, startTrimDb); }

    StereoSignal monitor (StereoSignal x, const ListeningAids& aids, float outputShortTerm = -14.0f, float trimDb = 0.0f)
    {
        for (int pos = 0; pos < (int) x.left.size(); pos += kChunk)
        {
            const int n = std::min (kChunk, (int) x.left.size() - pos);
            monitoring.processMonitoring (x.left.data() + pos, x.right.data() + pos, n, aids, outputShortTerm, trimDb);
        }
        return x;
    }

    StereoSignal compare (StereoSignal wet, const StereoSignal& dry, bool heard, float inputShortTerm, float outputShortTerm)
    {
        for (int pos = 0; pos < (int) wet.left.size(); pos += kChunk)
        {
            const int n = std::min (kChunk, (int) wet.left.size() - pos);
            monitoring.processCompare (wet.left.data() + pos, wet.right.data() + pos, dry.left.data() + pos,
                                       dry.right.data() + pos, n, heard, true, inputShortTerm, outputShortTerm);
        }
        return wet;
    }

    int samples (double seconds) const { return (int) std::lround (seconds * sampleRate); }

    double sampleRate;
    vl::Monitoring monitoring;
};

// Amplitude of freqHz over the last `seconds` of x.
double tailAmplitude (const std::vector<float>& x, double freqHz, double rate, double seconds)
{
    const int n = (int) (seconds * rate);
    return toneAmplitude (x.data() + x.size() - (size_t) n, n, freqHz, rate);
}

// Largest step of `y`, and its largest step where it is steady: `settle`
// samples after the start and after each switch at `on` and `off`.
struct Steps
{
    double whole, steady;
};

Steps steps (const std::vector<float>& y, int on, int off, int settle)
{
    const double before = vl::test::largestStep (y.data() + settle, on - settle);
    const double during = vl::test::largestStep (y.data() + on + settle, off - on - settle);
    const double after = vl::test::largestStep (y.data() + off + settle, (int) y.size() - off - settle);
    return { vl::test::largestStep (y.data(), (int) y.size()), std::max ({ before, during, after }) };
}

//==============================================================================
// COMPARE

// The dry input at output minus input loudness, crossfaded in with the 12 ms
// one-pole while the match glides from unity (after prepare) with the 250 ms one.
TEST (MonitoringCompare, PlaysTheDryInputAtTheOutputsLoudness)
{
    for (double rate : kRates)
    {
        Stage stage (rate);
        const int n = stage.samples (0.3);
        const StereoSignal wet { sine (1000.0, rate, n, 0.1), sine (1000.0, rate, n, 0.05) };
        const StereoSignal dry { sine (440.0, rate, n, 0.5), sine (440.0, rate, n, 0.25, 1.0) };

        const auto y = stage.compare (wet, dry, true, -20.0f, -10.0f);
        EXPECT_EQ (stage.monitoring.getCompareMatchDb(), 10.0f);

        const double target = std::pow (10.0, 10.0 / 20.0);
        const double c12 = std::exp (-1.0 / (0.012 * rate)), c250 = std::exp (-1.0 / (0.25 * rate));
        for (int i = 0; i < n; i += 7)
        {
            const double mix = 1.0 - std::pow (c12, i + 1);
            const double match = target + (1.0 - target) * std::pow (c250, i + 1);
            ASSERT_NEAR (y.left[(size_t) i], (match * dry.left[(size_t) i] - wet.left[(size_t) i]) * mix + wet.left[(size_t) i], 1.0e-6)
                << rate << " Hz, sample " << i;
            ASSERT_NEAR (y.right[(size_t) i], (match * dry.right[(size_t) i] - wet.right[(size_t) i]) * mix + wet.right[(size_t) i], 1.0e-6)
                << rate << " Hz, sample " << i;
        }
    }
}

TEST (MonitoringCompare, MatchesAtMost24dBAndHoldsThroughSilence)
{
    Stage stage (48000.0);
    const int n = stage.samples (4.0);
    const StereoSignal wet { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };
    const StereoSignal dry { sine (500.0, 48000.0, n, 0.01), sine (500.0, 48000.0, n, 0.01) };

    struct Case
    {
        float input, output, expectedDb;
    };
    // The match glides over 250 ms (linear gain) from one case to the next; 4 s settles it.
    for (const auto& c : { Case { -40.0f, -10.0f, 24.0f }, Case { -10.0f, -40.0f, -24.0f },
                           Case { -100.0f, -12.0f, -24.0f }, Case { -12.0f, -100.0f, -24.0f },
                           Case { -23.0f, -20.0f, 3.0f }, Case { -60.0f, -20.0f, 3.0f } })
    {
        const auto y = stage.compare (wet, dry, true, c.input, c.output);
        EXPECT_EQ (stage.monitoring.getCompareMatchDb(), c.expectedDb) << c.input << " in, " << c.output << " out";
        EXPECT_NEAR (toDb (tailAmplitude (y.left, 500.0, 48000.0, 0.1) / 0.01), c.expectedDb, 0.01)
            << c.input << " in, " << c.output << " out";
    }
}

// Off (and so in every offline render) the chunk is untouched, and the match
// follows the meters at once, ready for the next switch-on.
TEST (MonitoringCompare, OffLeavesTheOutputAloneAndSwitchesWithoutAStep)
{
    for (double rate : kRates)
    {
        Stage stage (rate);
        const int n = stage.samples (1.5);
        // The dry input in opposite phase: a hard switch would step by twice the amplitude.
        const StereoSignal wet { sine (1000.0, rate, n, 0.5), sine (1000.0, rate, n, 0.5) };
        const StereoSignal dry { sine (1000.0, rate, n, 0.5, kPi), sine (1000.0, rate, n, 0.5, kPi) };

        const auto off = stage.compare (wet, dry, false, -14.0f, -14.0f);
        EXPECT_EQ (off.left, wet.left);
        EXPECT_EQ (off.right, wet.right);

        const int half = n / 2;
        StereoSignal y = wet;
        const StereoSignal first { { wet.left.begin(), wet.left.begin() + half }, { wet.right.begin(), wet.right.begin() + half } };
        const StereoSignal dryFirst { { dry.left.begin(), dry.left.begin() + half }, { dry.right.begin(), dry.right.begin() + half } };
        const StereoSignal second { { wet.left.begin() + half, wet.left.end() }, { wet.right.begin() + half, wet.right.end() } };
        const StereoSignal drySecond { { dry.left.begin() + half, dry.left.end() }, { dry.right.begin() + half, dry.right.end() } };
        const auto on = stage.compare (first, dryFirst, true, -14.0f, -14.0f);
        const auto offAgain = stage.compare (second, drySecond, false, -14.0f, -14.0f);
        std::copy (on.left.begin(), on.left.end(), y.left.begin());
        std::copy (offAgain.left.begin(), offAgain.left.end(), y.left.begin() + half);

        const double signalStep = vl::test::largestStep (wet.left.data(), n);
        EXPECT_LT (vl::test::largestStep (y.left.data(), n), 1.02 * signalStep) << rate;
        EXPECT_NEAR (y.left[(size_t) half - 1], dry.left[(size_t) half - 1], 1.0e-5) << "COMPARE fully in";
        EXPECT_EQ (y.left.back(), wet.left.back()) << "and fully out";
    }
}

//==============================================================================
// Band solo

// The response of a fourth-order Linkwitz-Riley slope, trapezoidal (bilinear)
// at the edge frequency: |LP| = 1 / (1 + r^4), |HP| = r^4 / (1 + r^4), with r the
// ratio of the pre-warped frequencies.
double lr4Gain (double f, double edge, double rate, bool highPass)
{
    const double r = std::tan (kPi * f / rate) / std::tan (kPi * edge / rate);
    const double r4 = r * r * r * r;
    return highPass ? r4 / (1.0 + r4) : 1.0 / (1.0 + r4);
}

struct SoloCase
{
    int band;
    double lowEdge, highEdge; // 0: no slope there
};

TEST (MonitoringBandSolo, EdgesFollowTheLinkwitzRileyPrototype)
{
    const SoloCase cases[] = { { 1, 0.0, 60.0 }, { 2, 60.0, 250.0 }, { 3, 250.0, 2000.0 }, { 4, 2000.0, 6000.0 }, { 5, 6000.0, 0.0 } };
    const double probes[] = { 10.0, 30.0, 60.0, 120.0, 250.0, 700.0, 2000.0, 4000.0, 6000.0, 12000.0, 18000.0 };
    for (double rate : kRates)
        for (const auto& c : cases)
        {
            Stage stage (rate);
            ListeningAids aids;
            aids.bandSolo = c.band;
            for (double f : probes)
            {
                double expected = 1.0;
                if (c.lowEdge > 0.0)
                    expected *= lr4Gain (f, c.lowEdge, rate, true);
                if (c.highEdge > 0.0)
                    expected *= lr4Gain (f, c.highEdge, rate, false);
                if (toDb (expected) < -100.0)
                    continue; // beyond what a float sine can show

                const int n = stage.samples (1.2);
                const auto y = stage.monitor ({ sine (f, rate, n, 0.5), sine (f, rate, n, 0.5) }, aids);
                const double gainDb = toDb (tailAmplitude (y.left, f, rate, 0.5) / 0.5);
                EXPECT_NEAR (gainDb, toDb (expected), toDb (expected) > -40.0 ? 0.02 : 0.5)
                    << "band " << c.band << " at " << f << " Hz, " << rate << " Hz";
                EXPECT_EQ (y.left, y.right);
            }
        }
}

//==============================================================================
// MONO, SIDE, SMALL

TEST (MonitoringFold, SideWinsOverMono)
{
    struct Case
    {
        bool mono, side;
        double leftFromL, leftFromR, rightFromL, rightFromR;
    };
    const Case cases[] = { { false, false, 1.0, 0.0, 0.0, 1.0 },
                           { true, false, 0.5, 0.5, 0.5, 0.5 },
                           { false, true, 0.5, -0.5, 0.5, -0.5 },
                           { true, true, 0.5, -0.5, 0.5, -0.5 } };
    for (const auto& c : cases)
    {
        Stage stage (48000.0);
        ListeningAids aids;
        aids.mono = c.mono;
        aids.side = c.side;
        const int n = 4096;
        const StereoSignal x { sine (300.0, 48000.0, n, 0.5), sine (1100.0, 48000.0, n, 0.25) };
        const auto y = stage.monitor (x, aids);
        for (int i = 600; i < n; i += 13) // after the 6 ms switch
        {
            const double l = x.left[(size_t) i], r = x.right[(size_t) i];
            ASSERT_NEAR (y.left[(size_t) i], c.leftFromL * l + c.leftFromR * r, 1.0e-7) << c.mono << c.side << " at " << i;
            ASSERT_NEAR (y.right[(size_t) i], c.rightFromL * l + c.rightFromR * r, 1.0e-7) << c.mono << c.side << " at " << i;
        }
    }
}

// |H|^2 of an analog second-order section at s = j*f/f0.
double analogPower (double num0, double num1, double num2, double den0, double den1, double den2, double f, double f0)
{
    const double w = f / f0;
    const double nr = num0 - num2 * w * w, ni = num1 * w, dr = den0 - den2 * w * w, di = den1 * w;
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

// The small speaker as analog filters: 170 Hz high-pass and 7 kHz low-pass (Q
// 0.7071), +4 dB bell at 1.2 kHz (Q 1.2).
double smallSpeakerGain (double f)
{
    const double q = 0.7071, a = std::pow (10.0, 4.0 / 40.0), bumpQ = 1.2;
    return std::sqrt (analogPower (0, 0, 1, 1, 1 / q, 1, f, 170.0) * analogPower (1, 0, 0, 1, 1 / q, 1, f, 7000.0)
                      * analogPower (1, a / bumpQ, 1, 1, 1 / (a * bumpQ), 1, f, 1200.0));
}

// SIDE and SMALL together: the side signal through the small speaker, in both
// channels; what both channels share is gone.
TEST (MonitoringFold, SideAndSmallPlayTheSideThroughTheSmallSpeaker)
{
    for (double rate : kRates)
        for (double f : { 80.0, 170.0, 500.0, 1200.0, 3000.0, 7000.0 })
        {
            Stage stage (rate);
            ListeningAids aids;
            aids.side = true;
            aids.smallSpeaker = true;
            const int n = stage.samples (1.0);
            const auto side = sine (f, rate, n, 0.2);
            const auto mid = sine (2345.0, rate, n, 0.4);
            StereoSignal x { mid, mid };
            for (int i = 0; i < n; ++i)
            {
                x.left[(size_t) i] += side[(size_t) i];
                x.right[(size_t) i] -= side[(size_t) i];
            }
            const auto y = stage.monitor (x, aids);
            EXPECT_NEAR (toDb (tailAmplitude (y.left, f, rate, 0.5) / 0.2), toDb (smallSpeakerGain (f)), 0.1)
                << f << " Hz at " << rate;
            const int settled = stage.samples (0.006);
            EXPECT_TRUE (std::equal (y.left.begin() + settled, y.left.end(), y.right.begin() + settled));

            Stage midOnly (rate);
            const auto silent = midOnly.monitor ({ mid, mid }, aids);
            EXPECT_EQ (vl::test::peak (silent.left.data() + settled, n - settled), 0.0) << "the mid is gone";
        }
}

//==============================================================================
// LOUD

// What LOUD adds, seen on a quiet sine the limiter leaves alone: towards
// -9 LUFS from the output's short-term loudness as it is heard (with the
// snapshot trim), 0 to 18 dB, 11 dB without a reading.
TEST (MonitoringLoud, LiftsTowardsMinus9LufsWithinItsRange)
{
    struct Case
    {
        float shortTerm, trimDb, expectedTotalDb;
    };
    for (const auto& c : { Case { -20.0f, 0.0f, 11.0f }, Case { -5.0f, 0.0f, 0.0f }, Case { -100.0f, 0.0f, 11.0f },
                           Case { -40.0f, 0.0f, 18.0f }, Case { -20.0f, 6.0f, 11.0f }, Case { -20.0f, -6.0f, 11.0f } })
    {
        Stage stage (48000.0, c.trimDb);
        ListeningAids aids;
        aids.loud = true;
        const int n = stage.samples (8.0);
        const auto y = stage.monitor ({ sine (1000.0, 48000.0, n, 0.01), sine (1000.0, 48000.0, n, 0.01) }, aids,
                                      c.shortTerm, c.trimDb);
        EXPECT_NEAR (toDb (tailAmplitude (y.left, 1000.0, 48000.0, 0.5) / 0.01), c.expectedTotalDb, 0.02)
            << c.shortTerm << " LUFS, trim " << c.trimDb;
    }
}

// Loud transients lifted by 18 dB and trimmed up another 12 dB never pass
// -1 dBFS, and a steady loud tone is turned down, not clipped.
TEST (MonitoringLoud, NeverPassesMinus1dBFSAndDoesNotClip)
{
    const double ceiling = std::pow (10.0, -1.0 / 20.0);
    for (double rate : kRates)
    {
        Stage stage (rate, 12.0f);
        ListeningAids aids;
        aids.loud = true;
        const int n = stage.samples (3.0);
        auto x = vl::test::whiteNoise (n, 1.0, 7);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            x[(size_t) i] *= std::fmod (t, 0.25) < 0.02 ? 1.0f : 0.05f; // 20 ms bursts
            if (i % 4000 == 1234)
                x[(size_t) i] = 4.0f; // lone spikes
        }
        const auto y = stage.monitor ({ x, x }, aids, -40.0f, 12.0f);
        const int switched = stage.samples (0.006); // LOUD is in once the first switch is done
        EXPECT_LE (vl::test::peak (y.left.data() + switched, n - switched), ceiling) << rate;
        EXPECT_LE (vl::test::peak (y.right.data() + switched, n - switched), ceiling) << rate;

        Stage tone (rate);
        const auto s = tone.monitor ({ sine (1000.0, rate, n, 0.5), sine (1000.0, rate, n, 0.5) }, aids, -30.0f);
        const double fundamental = tailAmplitude (s.left, 1000.0, rate, 0.5);
        EXPECT_GT (fundamental, 0.97 * ceiling) << rate;
        EXPECT_LT (tailAmplitude (s.left, 3000.0, rate, 0.5), 1.0e-3 * fundamental) << "no clipping at " << rate;
    }
}

// LOUD switched on and off again mid-stream on a steady stereo 1 kHz tone, one
// case quiet (lifted 11 dB) and one past the ceiling (turned down at once). Each
// switch crossfades over 6 ms between the plain tone A and the limited one B,
// which leaves the limiter D samples after it entered (look-ahead + 1), so a
// phase of phi = 2 pi f D / fs behind. Such a crossfade keeps the tone's envelope at or
// above min(A, B) * |cos(phi / 2)| (the nearest the chord between A and B e^-i phi
// comes to zero), and its steps within w * max(A, B) + (A + B) / fade length.
// The limited level B is at least A * min(1, ceiling / the louder channel's
// amplitude) (the limiter is linked and the tone steady), less what the lift
// rises within the look-ahead while it glides up (800 ms towards +11 dB). The
// envelope is read as the sample peak over each period, at least cos(w / 2) of it.
TEST (MonitoringLoud, SwitchesByCrossfadingWithTheLimitedSignal)
{
    constexpr double kFreq = 1000.0, kLiftDb = 11.0; // -20 LUFS short-term
    const double ceiling = std::pow (10.0, -1.0 / 20.0);
    struct Case
    {
        const char* name;
        double left, right; // amplitudes
    };
    for (double rate : kRates)
        for (const auto& c : { Case { "quiet", 0.1, 0.08 }, Case { "hot", 0.95, 0.8 } })
        {
            Stage stage (rate);
            const int n = stage.samples (2.0), on = kChunk * (stage.samples (0.5) / kChunk + 1),
                      off = kChunk * (stage.samples (1.3) / kChunk);
            StereoSignal y { sine (kFreq, rate, n, c.left), sine (kFreq, rate, n, c.right, 1.0) };
            ListeningAids loud;
            loud.loud = true;
            for (int pos = 0; pos < n; pos += kChunk)
                stage.monitoring.processMonitoring (y.left.data() + pos, y.right.data() + pos, std::min (kChunk, n - pos),
                                                    pos >= on && pos < off ? loud : ListeningAids {}, -20.0f, 0.0f);

            const int lookahead = (int) std::lround (0.002 * rate), fade = stage.samples (0.006);
            const int period = (int) std::ceil (rate / kFreq);
            const double w = 2.0 * kPi * kFreq / rate, phi = w * (lookahead + 1);
            const double louder = std::max (c.left, c.right);
            const double rise = 1.0 + (fromDb (kLiftDb) - 1.0) * (1.0 - std::exp (-lookahead / (0.8 * rate)));
            for (const auto& [x, a] : { std::pair { &y.left, c.left }, std::pair { &y.right, c.right } })
            {
                const double lowest = a * std::min (1.0, ceiling / (louder * rise));
                const double highest = std::min (a * fromDb (kLiftDb), a * ceiling / louder);
                const double floor = std::min (a, lowest) * std::abs (std::cos (phi / 2.0)) * std::cos (w / 2.0);
                const double top = std::max (a, highest);
                for (int i = on - period; i < n - period; ++i)
                {
                    const double envelope = vl::test::peak (x->data() + i, period);
                    ASSERT_GE (envelope, 0.999 * floor) << c.name << " at " << rate << ", " << (i < off ? i - on : i - off)
                                                        << " samples after LOUD went " << (i < off ? "on" : "off");
                    ASSERT_LE (envelope, 1.001 * top) << c.name << " at " << rate << ", sample " << i;
                }
                const double stepBound = w * top + (a + top) / fade;
                for (int at : { on, off })
                    EXPECT_LE (vl::test::largestStep (x->data() + at - period, fade + 2 * period), 1.001 * stepBound)
                        << c.name << " at " << rate << ", switching at " << at;
            }
        }
}

//==============================================================================
// Snapshot trim and the switches

// The trim glides to its new level with the 150 ms one-pole.
TEST (MonitoringTrim, GlidesToTheSnapshotTrim)
{
    for (double rate : kRates)
    {
        Stage stage (rate);
        const int n = stage.samples (1.0);
        const auto y = stage.monitor ({ std::vector<float> ((size_t) n, 1.0f), std::vector<float> ((size_t) n, 1.0f) }, {},
                                      -14.0f, -6.0f);
        const double target = fromDb (-6.0), c = std::exp (-1.0 / (0.15 * rate));
        for (int i : { 0, 1, 100, stage.samples (0.15), stage.samples (0.5), n - 1 })
            EXPECT_NEAR (y.left[(size_t) i], target + (1.0 - target) * std::pow (c, i + 1), 1.0e-6) << i << " at " << rate;
    }
}

// Every aid switched on and off again while a stereo tone plays: the output
// never steps further than it does while steady in either state.
TEST (MonitoringSwitch, AidsSwitchWithoutAStep)
{
    struct Case
    {
        const char* name;
        ListeningAids aids;
    };
    ListeningAids mono, side, smallSpeaker, band, loud;
    mono.mono = true;
    side.side = true;
    smallSpeaker.smallSpeaker = true;
    band.bandSolo = 3;
    loud.loud = true;
    for (double rate : kRates)
        for (const auto& c : { Case { "mono", mono }, Case { "side", side }, Case { "small", smallSpeaker },
                               Case { "band", band }, Case { "loud", loud } })
        {
            Stage stage (rate);
            const int n = stage.samples (3.0), on = stage.samples (1.0) + 77, off = stage.samples (2.0) + 301;
            StereoSignal y { sine (400.0, rate, n, 0.3), sine (400.0, rate, n, 0.2, 2.0) };
            for (int pos = 0; pos < n; pos += kChunk)
            {
                const ListeningAids& now = pos >= on && pos < off ? c.aids : ListeningAids {};
                stage.monitoring.processMonitoring (y.left.data() + pos, y.right.data() + pos, std::min (kChunk, n - pos),
                                                    now, -20.0f, 0.0f);
            }
            const auto s = steps (y.left, on, off, stage.samples (0.5));
            EXPECT_LE (s.whole, 1.02 * s.steady) << c.name << " at " << rate;
        }
}

// DELTA changes inside the chain, so the stage fades out, stays silent to the
// end of the chunk and tells the processor to switch for the next one.
TEST (MonitoringSwitch, DeltaSwitchesAtTheEndOfASilentChunk)
{
    Stage stage (48000.0);
    ListeningAids delta;
    delta.delta = true;
    std::vector<float> left (kChunk, 0.5f), right (kChunk, 0.5f);
    stage.monitoring.processMonitoring (left.data(), right.data(), kChunk, delta, -20.0f, 0.0f);
    const int fade = stage.samples (0.006);
    EXPECT_GT (left[0], 0.49f);
    EXPECT_FLOAT_EQ (left[(size_t) fade - 2], 0.5f / (float) fade);
    for (int i = fade - 1; i < kChunk; ++i)
        ASSERT_EQ (left[(size_t) i], 0.0f) << i;
    EXPECT_TRUE (stage.monitoring.isDeltaHeard());

    std::fill (left.begin(), left.end(), 0.5f);
    stage.monitoring.processMonitoring (left.data(), right.data(), kChunk, delta, -20.0f, 0.0f);
    EXPECT_FLOAT_EQ (left[0], 0.5f / (float) fade) << "fading in";
    EXPECT_EQ (left.back(), 0.5f);
}

} // namespace
