#include "dsp/DynEq.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{

using vl::dsp::DynEq;
using vl::dsp::DynEqBandSettings;
using namespace vl::test;

constexpr double kPi = 3.14159265358979323846;

DynEqBandSettings bell (double freqHz, double thresholdDb, double rangeDb)
{
    DynEqBandSettings b;
    b.on = true;
    b.type = vl::dsp::dynBell;
    b.f = (float)freqHz;
    b.q = 1.5f;
    b.thr = (float)thresholdDb;
    b.rng = (float)rangeDb;
    return b;
}

// Level of the tone in the last `seconds` of a channel, dB re `reference`.
double toneDb (const std::vector<float>& x, double freqHz, double fs, double seconds, double reference)
{
    const int length = (int)(seconds * fs);
    return toDb (toneAmplitude (x.data () + x.size () - (size_t)length, length, freqHz, fs) / reference);
}

// A steady bell-band level of -10 dB against threshold -30 dB would ask for
// 0.75 * 20 = 15 dB; the range holds it there, for cuts and boosts, and the
// tone at the bell's centre moves by exactly the gain the band reads, up to
// 16 kHz at every rate.
TEST (DynEq, SettlesAtTheRange)
{
    for (double fs : kTestRates)
        for (double f : { 1000.0, 5000.0, 10000.0, 16000.0 })
            for (double range : { -12.0, -3.0, 4.0 })
            {
                const double amplitude = fromDb (-10.0);
                DynEq eq;
                eq.settings.bands[1] = bell (f, -30.0, range);
                eq.prepare (fs, 512);
                const StereoSignal out = processed (eq, dualMono (sine (f, fs, (int)(0.6 * fs), amplitude)), 512);
                EXPECT_NEAR (eq.bandGainDb[1].load (), range, 0.01) << f << " Hz at " << fs;
                EXPECT_NEAR (eq.readout.load (), range, 0.01) << f << " Hz at " << fs;
                // 0.02 dB: the single-bin measurement and float output.
                EXPECT_NEAR (toneDb (out.left, f, fs, 0.1, amplitude), range, 0.02) << f << " Hz at " << fs;
                EXPECT_NEAR (toneDb (out.right, f, fs, 0.1, amplitude), range, 0.02) << f << " Hz at " << fs;
            }
}

// The response the screen draws for a band at its range: a loud 1 kHz tone holds
// the bell (and each shelf) at its range while small probes, all whole periods in
// the 0.1 s window, measure the gain elsewhere.
TEST (DynEq, BandResponseAgreesWithProcessedProbes)
{
    const double drive = 1000.0, probes[] = { 300.0, 700.0, 1400.0, 3000.0, 10000.0 };
    for (double fs : kTestRates)
        for (int type : { vl::dsp::dynBell, vl::dsp::dynLowShelf, vl::dsp::dynHighShelf })
        {
            DynEqBandSettings band = bell (drive, -60.0, -6.0);
            band.type = type;
            const int n = (int)(0.6 * fs);
            auto in = sine (drive, fs, n, 0.5);
            for (double f : probes)
            {
                const auto probe = sine (f, fs, n, 0.01);
                std::transform (in.begin (), in.end (), probe.begin (), in.begin (), std::plus<float> ());
            }
            DynEq eq;
            eq.settings.bands[0] = band;
            eq.prepare (fs, 512);
            const StereoSignal out = processed (eq, dualMono (in), 512);
            ASSERT_NEAR (eq.bandGainDb[0].load (), -6.0, 0.01) << fs << " type " << type;
            for (double f : probes)
                EXPECT_NEAR (toneDb (out.left, f, fs, 0.1, 0.01), DynEq::bandResponseDb (band, -6.0, f, fs), 0.05)
                    << f << " Hz at " << fs << " type " << type;
            EXPECT_NEAR (toneDb (out.left, drive, fs, 0.1, 0.5), DynEq::bandResponseDb (band, -6.0, drive, fs), 0.05);
        }
}

// The soft knee, 6 dB wide: nothing 3 dB below the threshold, 0.75 * 9/12 at it,
// the straight line from 3 dB above. An 8 kHz tone keeps the detector's ripple
// under 0.05 dB (1 ms mean square); equal attack and release average it
// without bias, so the settled gain is the law's value to 0.01 dB.
TEST (DynEq, KneeNumbers)
{
    struct Case
    {
        double overDb, rangeDb, expectedDb;
    };
    const Case cases[] = {
        { -3.0, -6.0, 0.0 },
        { -6.0, -6.0, 0.0 },
        { 0.0, -6.0, -0.5625 },
        { 0.0, 6.0, 0.5625 },
        { 3.0, -6.0, -2.25 },
        { 10.0, -18.0, -7.5 },
        { 10.0, 0.0, 0.0 },
    };
    for (double fs : kTestRates)
        for (const auto& c : cases)
        {
            const double f = 8000.0, amplitude = 0.1;
            DynEqBandSettings b = bell (f, toDb (amplitude) - c.overDb, c.rangeDb);
            b.att = b.rel = 100.0f;
            DynEq eq;
            eq.settings.bands[0] = b;
            eq.prepare (fs, 512);
            processed (eq, dualMono (sine (f, fs, (int)(1.0 * fs), amplitude)), 512);
            EXPECT_NEAR (eq.bandGainDb[0].load (), c.expectedDb, 0.01) << "over " << c.overDb << " at " << fs;
        }
}

// Mid bands never touch a pure side signal (L = -R) and Side bands never touch
// a mono one, however loud, for every band type.
TEST (DynEq, MidAndSideBandsLeaveTheOtherComponentUntouched)
{
    for (double fs : kTestRates)
        for (int type = 0; type < 3; ++type)
            for (int mode : { 1, 2 })
            {
                DynEq eq;
                for (auto& b : eq.settings.bands)
                {
                    b = bell (type == 1 ? 100.0 : 2000.0, -60.0, -18.0);
                    b.type = type;
                    b.ms = mode;
                }
                eq.settings.bands[3].rng = 12.0f;
                eq.prepare (fs, 512);
                const auto x = whiteNoise (8192, 0.9, 4);
                StereoSignal in { x, x };
                if (mode == 1)
                    for (auto& v : in.right)
                        v = -v;
                const StereoSignal out = processed (eq, in, 512);
                EXPECT_EQ (out.left, in.left) << "type " << type << " mode " << mode << " at " << fs;
                EXPECT_EQ (out.right, in.right) << "type " << type << " mode " << mode << " at " << fs;
            }

    // Control: the same loud side signal through a Side band is cut by its range.
    DynEq side;
    side.settings.bands[0] = bell (500.0, -60.0, -12.0);
    side.settings.bands[0].ms = 2;
    side.prepare (48000.0, 512);
    const auto x = sine (500.0, 48000.0, 24000, 0.5);
    StereoSignal in { x, x };
    for (auto& v : in.right)
        v = -v;
    const StereoSignal out = processed (side, in, 512);
    EXPECT_NEAR (toneDb (out.left, 500.0, 48000.0, 0.1, 0.5), -12.0, 0.02);
    EXPECT_NEAR (toneDb (out.right, 500.0, 48000.0, 0.1, 0.5), -12.0, 0.02);
}

// A low shelf band is a first-order shelf: gain G far below the corner,
// 1 + (G - 1) / (1 + j f/fc) in general (analog first-order low-pass).
TEST (DynEq, ShelfBandsShapeAsFirstOrderShelves)
{
    for (double fs : kTestRates)
        for (int type : { 1, 2 })
        {
            const double corner = type == 1 ? 200.0 : 2000.0;
            const double tone = type == 1 ? 100.0 : 4000.0;
            DynEqBandSettings b = bell (corner, -40.0, -6.0);
            b.type = type;
            DynEq eq;
            eq.settings.bands[2] = b;
            eq.prepare (fs, 512);
            const StereoSignal out = processed (eq, dualMono (sine (tone, fs, (int)(0.6 * fs), 0.5)), 512);
            ASSERT_NEAR (eq.bandGainDb[2].load (), -6.0, 0.01);

            const std::complex<double> jw (0.0, tone / corner);
            const std::complex<double> filter = type == 1 ? 1.0 / (1.0 + jw) : jw / (1.0 + jw);
            const double expectedDb = toDb (std::abs (1.0 + (fromDb (-6.0) - 1.0) * filter));
            // 0.08 dB: the matched first-order sections differ from the analog ones
            // in magnitude and phase; in this sum by 0.07 dB at 4 kHz at 44.1 kHz.
            EXPECT_NEAR (toneDb (out.left, tone, fs, 0.1, 0.5), expectedDb, 0.08) << "type " << type << " at " << fs;
        }
}

// Switched off while cutting 3 dB, the gain releases exponentially with the
// release time at every rate, then the band stops: 0 dB shown and the signal
// passes bit for bit.
TEST (DynEq, ReleasesToZeroWhenSwitchedOff)
{
    for (double fs : kTestRates)
    {
        const double f = 1000.0, releaseMs = 120.0;
        DynEq eq;
        eq.settings.bands[0] = bell (f, -30.0, -3.0);
        eq.settings.bands[0].rel = (float)releaseMs;
        eq.prepare (fs, 512);
        const int ms = (int)(fs / 1000.0);
        const StereoSignal in = dualMono (sine (f, fs, (int)(2.0 * fs), fromDb (-10.0)));
        const int off = (int)(0.5 * fs) / ms * ms;

        std::vector<float> gainAfterOff;
        StereoSignal out = in;
        for (int pos = 0; pos < (int)in.left.size (); pos += ms)
        {
            if (pos == off)
            {
                EXPECT_NEAR (eq.bandGainDb[0].load (), -3.0, 0.01);
                eq.settings.bands[0].on = false;
            }
            eq.process (out.left.data () + pos, out.right.data () + pos, ms);
            if (pos >= off)
                gainAfterOff.push_back (eq.bandGainDb[0].load ());
        }
        // One release time after the switch: -3/e dB.
        EXPECT_NEAR (gainAfterOff[(size_t)releaseMs - 1], -3.0 * std::exp (-1.0), 0.01) << fs;
        // Below 0.01 dB after ln (300) = 5.7 release times, then it reads 0.
        const auto zero = std::find (gainAfterOff.begin (), gainAfterOff.end (), 0.0f) - gainAfterOff.begin ();
        EXPECT_NEAR ((double)zero, releaseMs * std::log (300.0), 3.0) << fs;
        EXPECT_EQ (eq.readout.load (), 0.0f);
        const size_t stopped = (size_t)off + (size_t)(zero + 1) * (size_t)ms;
        EXPECT_TRUE (std::equal (out.left.begin () + (long)stopped, out.left.end (), in.left.begin () + (long)stopped))
            << fs;
    }
}

// Frequency and Q glide on the 32-sample control grid instead of being redesigned
// once per call. A bell held at its range (the tone is far over the threshold)
// moved at once or swept by the host one value per call: the output never steps
// further than a steady tone at the larger of its two levels (a cut is never
// louder in between; the boost's Q moves away from the tone), and it ends where
// a fresh band with the new setting is.
TEST (DynEq, FrequencyAndQChangesGlide)
{
    struct Case
    {
        const char* name;
        double rangeDb;
        float fromHz, toHz, fromQ, toQ;
        int calls; // the host's sweep: one value per call, reaching the new one in this many
    };
    const Case cases[] = {
        { "cut moved 80 to 800 Hz at once", -12.0, 80.0f, 800.0f, 1.5f, 1.5f, 1 },
        { "cut swept 800 to 80 Hz", -12.0, 800.0f, 80.0f, 1.5f, 1.5f, 4 },
        { "boost Q 0.5 to 6 at once", 12.0, 400.0f, 400.0f, 0.5f, 6.0f, 1 },
        { "boost Q swept 6 to 0.5", 12.0, 400.0f, 400.0f, 6.0f, 0.5f, 4 },
    };
    const double tone = 250.0, amplitude = fromDb (-10.0);
    for (const auto& c : cases)
        for (double fs : kTestRates)
        {
            const int change = (int)(0.3 * fs) / 512 * 512, n = change + (int)(0.5 * fs);
            // The tone peaks where the setting first changes.
            const double phase = kPi / 2.0 - 2.0 * kPi * tone * change / fs;
            const StereoSignal in = dualMono (sine (tone, fs, n, amplitude, phase));
            const auto steadyLevel = [&] (float f, float q)
            {
                DynEq eq;
                eq.settings.bands[0] = bell (f, -80.0, c.rangeDb);
                eq.settings.bands[0].q = q;
                eq.prepare (fs, 512);
                const StereoSignal out = processed (eq, in, 512);
                return toneAmplitude (out.left.data () + n - (int)(0.1 * fs), (int)(0.1 * fs), tone, fs);
            };

            DynEq eq;
            eq.settings.bands[0] = bell (c.fromHz, -80.0, c.rangeDb);
            eq.settings.bands[0].q = c.fromQ;
            eq.prepare (fs, 512);
            const StereoSignal out = processed (eq, in, 512,
                [&] (int pos)
                {
                    const int step = (pos - change) / 512 + 1;
                    if (pos < change || step > c.calls)
                        return;
                    const float share = (float)step / (float)c.calls;
                    eq.settings.bands[0].f = c.fromHz * std::pow (c.toHz / c.fromHz, share);
                    eq.settings.bands[0].q = c.fromQ * std::pow (c.toQ / c.fromQ, share);
                });
            const double larger = std::max (steadyLevel (c.fromHz, c.fromQ), steadyLevel (c.toHz, c.toQ));
            const double ownStep = 2.0 * larger * std::sin (kPi * tone / fs);
            EXPECT_LE (largestStep (out.left.data () + change - 1, n - change + 1), 1.05 * ownStep)
                << c.name << " at " << fs;
            EXPECT_NEAR (toneAmplitude (out.left.data () + n - (int)(0.1 * fs), (int)(0.1 * fs), tone, fs),
                steadyLevel (c.toHz, c.toQ), 1.0e-5)
                << c.name << " at " << fs;
        }
}

// A band in use that changes channel releases to 0 dB, switches and attacks
// again on the new channel, instead of running the new channel's filters from
// states of another signal (or stale ones from long ago) at full gain: neither
// channel steps further than a steady tone of its largest level does, the band
// reads 0 dB for a moment at each change, and it settles where a fresh band on
// the last channel is.
TEST (DynEq, ChannelChangeReleasesThroughZero)
{
    struct Case
    {
        const char* name;
        double rangeDb;
        std::vector<int> modes; // the first from the start, each next 0.4 s later
    };
    const Case cases[] = {
        { "cut -12 stereo to mid", -12.0, { 0, 1 } },
        { "boost +6 mid to side", 6.0, { 1, 2 } },
        { "cut -12 stereo to mid and back", -12.0, { 0, 1, 0 } },
        { "boost +6 stereo to side and back", 6.0, { 0, 2, 0 } },
    };
    const double tone = 1000.0, amplitude = 0.25;
    for (const auto& c : cases)
        for (double fs : kTestRates)
        {
            const int first = (int)(0.3 * fs) / 512 * 512, spacing = (int)(0.4 * fs) / 512 * 512;
            const int n = first + spacing * (int)(c.modes.size () - 2) + (int)(0.9 * fs);
            // L = tone, R = half of it, so mid and side both carry it in phase with L.
            StereoSignal in = dualMono (sine (tone, fs, n, amplitude));
            for (auto& v : in.right)
                v *= 0.5f;
            const auto band = [&] (int mode)
            {
                DynEqBandSettings b = bell (tone, -80.0, c.rangeDb);
                b.rel = 40.0f;
                b.ms = mode;
                return b;
            };
            const auto freshRun = [&] (int mode)
            {
                DynEq fresh;
                fresh.settings.bands[2] = band (mode);
                fresh.prepare (fs, 512);
                return processed (fresh, in, 512);
            };
            const int tail = (int)(0.1 * fs);
            const auto steadyAmplitude = [&] (const std::vector<float>& x)
            { return toneAmplitude (x.data () + n - tail, tail, tone, fs); };

            DynEq eq;
            eq.settings.bands[2] = band (c.modes.front ());
            eq.prepare (fs, 512);
            std::vector<float> quietest (c.modes.size (), 100.0f);
            const StereoSignal out = processed (eq, in, 512,
                [&] (int pos)
                {
                    const int k = pos < first ? 0 : 1 + (pos - first) / spacing;
                    if (k >= (int)c.modes.size ())
                        return;
                    if (k > 0 && pos == first + spacing * (k - 1))
                        eq.settings.bands[2] = band (c.modes[(size_t)k]);
                    quietest[(size_t)k] = std::min (quietest[(size_t)k], std::abs (eq.bandGainDb[2].load ()));
                });

            for (auto channel : { &StereoSignal::left, &StereoSignal::right })
            {
                double loudest = steadyAmplitude (in.*channel);
                for (int mode : c.modes)
                    loudest = std::max (loudest, steadyAmplitude (freshRun (mode).*channel));
                const double ownStep = 2.0 * loudest * std::sin (kPi * tone / fs);
                EXPECT_LE (largestStep ((out.*channel).data () + first - 1, n - first + 1), 1.05 * ownStep)
                    << c.name << " at " << fs;
                EXPECT_NEAR (steadyAmplitude (out.*channel), steadyAmplitude (freshRun (c.modes.back ()).*channel), 1.0e-5)
                    << c.name << " at " << fs;
            }
            for (size_t k = 1; k < c.modes.size (); ++k)
                EXPECT_EQ (quietest[k], 0.0f) << c.name << " change " << k << " at " << fs;
        }
}

// Frequencies are used clamped to [10 Hz, 0.45 fs]: a 5 Hz band is the 10 Hz
// band and a 30 kHz band at 48 kHz is the 21.6 kHz band, sample for sample.
TEST (DynEq, DesignFrequencyClamps)
{
    struct Case
    {
        double fs, outside, clamp;
    };
    const Case cases[] = { { 48000.0, 5.0, 10.0 }, { 48000.0, 30000.0, 21600.0 }, { 44100.0, 40000.0, 19845.0 } };
    const StereoSignal in { whiteNoise (8192, 0.8, 8), whiteNoise (8192, 0.8, 9) };
    for (const auto& c : cases)
        for (int type = 0; type < 3; ++type)
        {
            const auto render = [&] (double f)
            {
                DynEq eq;
                eq.settings.bands[0] = bell (f, -50.0, -9.0);
                eq.settings.bands[0].type = type;
                eq.prepare (c.fs, 512);
                return processed (eq, in, 512);
            };
            const StereoSignal a = render (c.outside), b = render (c.clamp);
            EXPECT_EQ (a.left, b.left) << c.outside << " type " << type;
            EXPECT_NE (a.left, in.left) << c.outside << " type " << type; // the band did act
        }
}

TEST (DynEq, DetectorTraceGivesOneValuePerStep)
{
    const DynEqBandSettings b = bell (1000.0, -30.0, -3.0);
    const auto x = sine (1000.0, 48000.0, 48479, 0.1);
    struct Case
    {
        int n, step;
        size_t values;
    };
    const Case cases[] = { { 48000, 480, 100 }, { 48479, 480, 100 }, { 48000, 1, 48000 }, { 10, 0, 10 }, { 10, 20, 0 },
        { 0, 480, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (DynEq::detectorTrace (b, 48000.0, x.data (), x.data (), c.n, c.step).size (), c.values)
            << c.n << " / " << c.step;

    // Settled values read the band's level: the sine at the bell's centre is
    // -20 dB; each value is the step's largest mean square, so the detector's
    // ripple (2.5 ms over 1 kHz, about 3 %) may lift it by up to 0.15 dB.
    for (double fs : kTestRates)
    {
        const auto s = sine (1000.0, fs, (int)fs, 0.1);
        const auto trace = DynEq::detectorTrace (b, fs, s.data (), s.data (), (int)fs, (int)(0.01 * fs));
        ASSERT_EQ (trace.size (), 100u);
        for (size_t i = 10; i < trace.size (); ++i)
        {
            EXPECT_GE (trace[i], -20.0f);
            EXPECT_LE (trace[i], -19.8f);
        }
        EXPECT_LT (trace[0], trace[10]); // rises from zero state
    }

    // A Mid detector does not hear the side; a low-shelf detector hears a tone
    // an octave above its corner 12 dB down (second-order Butterworth).
    DynEqBandSettings midBand = b;
    midBand.ms = 1;
    auto negated = x;
    for (auto& v : negated)
        v = -v;
    for (float v : DynEq::detectorTrace (midBand, 48000.0, x.data (), negated.data (), 48000, 480))
        EXPECT_EQ (v, -240.0f);

    DynEqBandSettings shelf = b;
    shelf.type = vl::dsp::dynLowShelf;
    shelf.f = 500.0f;
    const auto trace = DynEq::detectorTrace (shelf, 48000.0, x.data (), x.data (), 48000, 480);
    EXPECT_NEAR (trace.back (), -20.0 - 10.0 * std::log10 (17.0), 0.2);
}

TEST (DynEq, ReadoutIsTheStrongestBandSigned)
{
    DynEq eq;
    eq.settings.bands[0] = bell (1000.0, -30.0, 2.0);
    eq.settings.bands[3] = bell (1000.0, -30.0, -3.0);
    eq.prepare (48000.0, 512);
    processed (eq, dualMono (sine (1000.0, 48000.0, 24000, 0.3)), 512);
    EXPECT_NEAR (eq.bandGainDb[0].load (), 2.0, 0.01);
    EXPECT_NEAR (eq.bandGainDb[3].load (), -3.0, 0.01);
    EXPECT_EQ (eq.bandGainDb[1].load (), 0.0f);
    EXPECT_EQ (eq.readout.load (), eq.bandGainDb[3].load ());
}

// Four bands of every type and channel, all acting on noise.
vl::dsp::DynEqSettings busySettings ()
{
    vl::dsp::DynEqSettings s;
    s.bands[0] = bell (80.0, -40.0, -4.0);
    s.bands[0].type = vl::dsp::dynLowShelf;
    s.bands[1] = bell (350.0, -45.0, -3.0);
    s.bands[1].ms = 1;
    s.bands[2] = bell (3000.0, -50.0, 2.0);
    s.bands[2].ms = 2;
    s.bands[3] = bell (9000.0, -45.0, -6.0);
    s.bands[3].type = vl::dsp::dynHighShelf;
    s.bands[3].att = 1.0f;
    return s;
}

StereoSignal noiseStereo (int n)
{
    return { whiteNoise (n, 0.5, 21), whiteNoise (n, 0.5, 22) };
}

TEST (DynEq, ZeroLengthCallChangesNothing)
{
    DynEq a, b;
    a.settings = b.settings = busySettings ();
    a.prepare (48000.0, 512);
    b.prepare (48000.0, 512);
    const StereoSignal in = noiseStereo (4096);
    const StereoSignal head { { in.left.begin (), in.left.begin () + 1000 },
        { in.right.begin (), in.right.begin () + 1000 } };
    processed (a, head, 500);
    processed (b, head, 500);

    float l[3] = { 0.1f, 0.2f, 0.3f }, r[3] = { -0.1f, -0.2f, -0.3f };
    a.settings.bands[1].on = false; // a change seen by no sample must not count
    a.process (l, r, 0);
    a.settings.bands[1].on = true;
    EXPECT_EQ (l[2], 0.3f);
    EXPECT_EQ (r[0], -0.1f);

    const StereoSignal rest { { in.left.begin () + 1000, in.left.end () }, { in.right.begin () + 1000, in.right.end () } };
    EXPECT_EQ (processed (a, rest, 512).left, processed (b, rest, 512).left);
}

TEST (DynEq, ResetStartsFromCleanState)
{
    for (double fs : kTestRates)
    {
        const StereoSignal in = noiseStereo (4096);
        DynEq used;
        used.settings = busySettings ();
        used.prepare (fs, 512);
        processed (used, in, 512);
        used.settings.bands[2].f = 5000.0f;
        used.reset ();
        for (const auto& g : used.bandGainDb)
            EXPECT_EQ (g.load (), 0.0f);

        DynEq fresh;
        fresh.settings = used.settings;
        fresh.prepare (fs, 512);
        const StereoSignal a = processed (used, in, 512), b = processed (fresh, in, 512);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
    }
}

TEST (DynEq, CallLengthDoesNotChangeOutput)
{
    const StereoSignal in = noiseStereo (12000);
    const auto render = [&] (int block)
    {
        DynEq eq;
        eq.settings = busySettings ();
        eq.prepare (96000.0, 512);
        return processed (eq, in, block);
    };
    const StereoSignal reference = render (512);
    for (int block : { 1, 7, 513, 4096 })
    {
        const StereoSignal other = render (block);
        EXPECT_EQ (other.left, reference.left) << block;
        EXPECT_EQ (other.right, reference.right) << block;
    }

    // Frequency and Q gliding from sample 1024 on: the control grid runs on across
    // calls (every length here has a call starting at 1024).
    const auto gliding = [&] (int block)
    {
        DynEq eq;
        eq.settings = busySettings ();
        eq.prepare (96000.0, 512);
        return processed (eq, in, block,
            [&] (int pos)
            {
                if (pos == 1024)
                {
                    eq.settings.bands[1].f = 900.0f;
                    eq.settings.bands[2].q = 4.0f;
                    eq.settings.bands[3].f = 5000.0f;
                }
            });
    };
    const StereoSignal glideReference = gliding (512);
    for (int block : { 1, 256, 1024 })
    {
        const StereoSignal other = gliding (block);
        EXPECT_EQ (other.left, glideReference.left) << block;
        EXPECT_EQ (other.right, glideReference.right) << block;
    }
}

TEST (DynEq, ProcessDoesNotAllocate)
{
    DynEq eq;
    eq.settings = busySettings ();
    eq.prepare (48000.0, 512);
    StereoSignal in = noiseStereo (8192);
    ScopedAllocationCounter counter;
    for (int pos = 0; pos < 8192; pos += 512)
    {
        if (pos == 2048)
        {
            eq.settings.bands[0].type = vl::dsp::dynHighShelf;
            eq.settings.bands[1].on = false;
            eq.settings.bands[2].f = 6000.0f; // glides
            eq.settings.bands[2].q = 4.0f;
        }
        eq.process (in.left.data () + pos, in.right.data () + pos, 512);
    }
    eq.process (in.left.data (), in.right.data (), 4096); // longer than a block
    eq.process (in.left.data (), in.right.data (), 0);
    EXPECT_EQ (counter.allocations (), 0u);
}

} // namespace
