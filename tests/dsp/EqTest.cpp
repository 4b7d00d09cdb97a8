#include "dsp/Eq.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{

using vl::dsp::Eq;
using vl::dsp::EqSettings;
using namespace vl::test;

constexpr double kPi = 3.14159265358979323846;

StereoSignal noiseStereo (int n)
{
    return { whiteNoise (n, 0.5, 11), whiteNoise (n, 0.5, 12) };
}

// Several bands in use: the case most tests share.
EqSettings busySettings ()
{
    EqSettings s;
    s.eq_hp_on = true;
    s.eq_hp_f = 40.0f;
    s.eq_hp_sl = 2;
    s.eq_ls_g = 4.0f;
    s.eq_ls_f = 120.0f;
    s.eq_b1_g = -3.0f;
    s.eq_b1_f = 400.0f;
    s.eq_b1_q = 1.2f;
    s.eq_b2_g = 2.0f;
    s.eq_b2_f = 2500.0f;
    s.eq_b2_ms = 1;
    s.eq_b3_g = 5.0f;
    s.eq_b3_f = 8000.0f;
    s.eq_b3_ms = 2;
    s.eq_hs_g = -2.5f;
    s.eq_hs_f = 12000.0f;
    s.eq_lp_on = true;
    s.eq_lp_f = 18000.0f;
    s.eq_lp_sl = 1;
    return s;
}

// A signal that bands on `mode` must leave alone: a pure side signal (L = -R)
// for Mid bands, a mono one for Side bands.
StereoSignal untouchedBy (int mode, const std::vector<float>& x)
{
    StereoSignal s { x, x };
    if (mode == 1)
        for (auto& v : s.right)
            v = -v;
    return s;
}

TEST (Eq, FlatIsBitExact)
{
    for (double fs : kTestRates)
    {
        Eq eq;
        eq.prepare (fs, 512);
        eq.settings.eq_b3_ms = 2; // a 0 dB Side band stays bypassed
        const StereoSignal in = noiseStereo (4096);
        const StereoSignal out = processed (eq, in, 512);
        EXPECT_EQ (out.left, in.left);
        EXPECT_EQ (out.right, in.right);
        EXPECT_EQ (eq.readout.load (), 0.0f);
    }
}

// Left loud, right tiny: a mid/side round trip cannot give the tiny samples back
// exactly, so bit-exact output proves no conversion took place.
TEST (Eq, ZeroDbSideBandMakesNoMidSideConversion)
{
    StereoSignal in { sine (1000.0, 48000.0, 2048, 0.9), whiteNoise (2048, 1.0e-9, 3) };

    Eq flatSide;
    flatSide.prepare (48000.0, 512);
    flatSide.settings.eq_b2_ms = 2;
    flatSide.settings.eq_hs_ms = 2;
    const StereoSignal out = processed (flatSide, in, 512);
    EXPECT_EQ (out.right, in.right);
    EXPECT_EQ (out.left, in.left);

    // Control: the same signal through an active Mid band (which converts) loses the
    // tiny channel, so the check above can tell.
    Eq activeMid;
    activeMid.prepare (48000.0, 512);
    activeMid.settings.eq_b2_g = 0.01f;
    activeMid.settings.eq_b2_ms = 1;
    EXPECT_NE (processed (activeMid, in, 512).right, in.right);
}

// Bell, shelves and every slope of both cut filters against the static response.
TEST (Eq, ResponseDbAgreesWithProcessedSines)
{
    const double probes[] = { 30.0, 100.0, 400.0, 1000.0, 2500.0, 6000.0, 12000.0, 17000.0 };
    for (double fs : kTestRates)
        for (int slope = 0; slope < 4; ++slope)
        {
            EqSettings s = busySettings ();
            s.eq_hp_sl = slope;
            s.eq_lp_sl = 3 - slope;
            for (double f : probes)
            {
                Eq eq;
                eq.settings = s;
                eq.prepare (fs, 512);
                // Mono input: the mid listener of responseDb; the Side bell is not heard.
                const int settle = (int)(0.15 * fs), length = (int)(0.1 * fs);
                const StereoSignal out = processed (eq, dualMono (sine (f, fs, settle + length, 0.25)), 512);
                const double measured = toDb (toneAmplitude (out.left.data () + settle, length, f, fs) / 0.25);
                // 0.02 dB: the single-bin measurement over whole periods and float output.
                EXPECT_NEAR (measured, Eq::responseDb (s, f, fs), 0.02) << f << " Hz at " << fs << " slope " << slope;
                EXPECT_EQ (out.left, out.right);
            }
        }
}

// What the side hears (the screen's side curve): pure side input, the Stereo and
// Side bands and the cut filters, not the Mid band.
TEST (Eq, SideResponseDbAgreesWithProcessedSideSines)
{
    const double probes[] = { 30.0, 400.0, 2500.0, 8000.0, 12000.0 };
    for (double fs : kTestRates)
        for (double f : probes)
        {
            Eq eq;
            eq.settings = busySettings ();
            eq.prepare (fs, 512);
            const int settle = (int)(0.15 * fs), length = (int)(0.1 * fs);
            StereoSignal in { sine (f, fs, settle + length, 0.25), {} };
            in.right.resize (in.left.size ());
            std::transform (in.left.begin (), in.left.end (), in.right.begin (), [] (float x) { return -x; });
            const StereoSignal out = processed (eq, in, 512);
            const double measured = toDb (toneAmplitude (out.left.data () + settle, length, f, fs) / 0.25);
            EXPECT_NEAR (measured, Eq::responseDb (eq.settings, f, fs, vl::dsp::sideChannel), 0.02) << f << " Hz at " << fs;
        }
    EqSettings s;
    s.eq_b2_g = 3.0f;
    s.eq_b2_ms = vl::dsp::midChannel;
    EXPECT_EQ (Eq::responseDb (s, 1000.0, 48000.0, vl::dsp::sideChannel), 0.0);
}

TEST (Eq, ResponseDbNumbers)
{
    EqSettings s;
    s.eq_b2_g = 3.0f;
    EXPECT_NEAR (Eq::responseDb (s, 1000.0, 48000.0), 3.0, 1.0e-6);
    s.eq_b2_ms = 1;
    EXPECT_NEAR (Eq::responseDb (s, 1000.0, 48000.0), 3.0, 1.0e-6);
    s.eq_b2_ms = 2;
    EXPECT_EQ (Eq::responseDb (s, 1000.0, 48000.0), 0.0);

    // Butterworth corners: -3.01 dB at the corner for every slope; 24 dB/oct is
    // -24.1 dB an octave below (10 log10 (1 + 2^8) at one octave for order 4).
    EqSettings cut;
    cut.eq_hp_on = true;
    cut.eq_hp_f = 100.0f;
    for (int slope = 0; slope < 4; ++slope)
    {
        cut.eq_hp_sl = slope;
        EXPECT_NEAR (Eq::responseDb (cut, 100.0, 48000.0), -3.0103, 0.01) << slope;
    }
    cut.eq_hp_sl = 2;
    EXPECT_NEAR (Eq::responseDb (cut, 50.0, 48000.0), -10.0 * std::log10 (257.0), 0.02);
    // Above Nyquist the frequency is held just below it.
    EqSettings bell;
    bell.eq_b3_g = 6.0f;
    bell.eq_b3_f = 20000.0f;
    EXPECT_EQ (Eq::responseDb (bell, 30000.0, 44100.0), Eq::responseDb (bell, 0.499 * 44100.0, 44100.0));
}

TEST (Eq, MidAndSideBandsLeaveTheOtherComponentUntouched)
{
    for (double fs : kTestRates)
        for (int mode : { 1, 2 })
        {
            EqSettings s;
            s.eq_ls_g = 6.0f;
            s.eq_ls_ms = mode;
            s.eq_b2_g = 3.0f;
            s.eq_b2_ms = mode;
            s.eq_hs_g = -4.0f;
            s.eq_hs_ms = mode;

            const StereoSignal in = untouchedBy (mode, whiteNoise (4096, 0.5, 5));

            Eq eq;
            eq.settings = s;
            eq.prepare (fs, 512);
            const StereoSignal out = processed (eq, in, 512);
            EXPECT_EQ (out.left, in.left) << "mode " << mode << " at " << fs;
            EXPECT_EQ (out.right, in.right) << "mode " << mode << " at " << fs;
        }

    // On a general signal a Mid band keeps the side component to float rounding
    // and does change the mid.
    Eq eq;
    eq.settings.eq_b2_g = 6.0f;
    eq.settings.eq_b2_ms = 1;
    eq.prepare (48000.0, 512);
    const StereoSignal in = noiseStereo (4096);
    const StereoSignal out = processed (eq, in, 512);
    double sideError = 0.0, midChange = 0.0;
    for (size_t i = 0; i < in.left.size (); ++i)
    {
        sideError = std::max (sideError, std::abs ((out.left[i] - out.right[i]) - (in.left[i] - in.right[i])) / 2.0);
        midChange = std::max (midChange, std::abs ((out.left[i] + out.right[i]) - (in.left[i] + in.right[i])) / 2.0);
    }
    EXPECT_LT (sideError, 1.0e-6);
    EXPECT_GT (midChange, 0.05);
}

// Mid/side processing comes and goes with the bands that need it. The cut
// filters and Stereo bands run on both representations, so their states must
// follow the signal across each switch: a mono input (no side) through a Side
// band switched on and off keeps L = R exactly, and a pure side input through a
// Mid band keeps L = -R, while a Stereo bell and both cut filters are running.
TEST (Eq, MidSideSwitchingLeavesTheOtherComponentExact)
{
    for (double fs : kTestRates)
        for (int slope : { 2, 3 })
            for (int mode : { 1, 2 })
            {
                EqSettings s;
                s.eq_hp_on = true;
                s.eq_hp_f = 40.0f;
                s.eq_hp_sl = slope;
                s.eq_lp_on = true;
                s.eq_lp_f = 16000.0f;
                s.eq_lp_sl = slope;
                s.eq_b2_g = 3.0f;
                s.eq_ls_ms = mode;

                // Bass-heavy programme, so the high-pass states hold a lot.
                std::vector<float> x = whiteNoise ((int)(1.0 * fs), 0.25, 7);
                const std::vector<float> bass = sine (55.0, fs, (int)x.size (), 0.5);
                for (size_t i = 0; i < x.size (); ++i)
                    x[i] += bass[i];
                const StereoSignal in = untouchedBy (mode, x);

                Eq eq;
                eq.settings = s;
                eq.prepare (fs, 512);
                const int on = (int)(0.2 * fs), off = (int)(0.4 * fs);
                const StereoSignal out = processed (eq, in, 512,
                    [&] (int pos)
                    {
                        if (pos >= on && pos < on + 512)
                            eq.settings.eq_ls_g = 1.5f;
                        if (pos >= off && pos < off + 512)
                            eq.settings.eq_ls_g = 0.0f;
                    });
                double other = 0.0; // the component the band must not touch
                for (size_t i = 0; i < out.left.size (); ++i)
                    other = std::max (other,
                        (double)std::abs (mode == 2 ? out.left[i] - out.right[i] : out.left[i] + out.right[i]) / 2.0);
                EXPECT_EQ (other, 0.0) << (mode == 2 ? "side " : "mid ") << toDb (other) << " dBFS, slope " << slope
                                       << " at " << fs;
            }
}

// Gain and frequency moves, and cut filters switched on or off, glide: the
// output never steps further from one sample to the next than a steady sine of
// the larger of the two amplitudes does (5 % margin for the amplitude's own
// movement during the glide).
TEST (Eq, AutomationGlidesWithoutClicks)
{
    struct Case
    {
        const char* name;
        double toneHz;
        std::function<void (EqSettings&)> before, after;
        double peakGainDb = -100.0; // the most the tone is raised while gliding, if more than at either end
    };
    const Case cases[] = {
        { "bell 0 to +12", 1000.0, [] (EqSettings& s) { s.eq_b2_g = 0.0f; },
            [] (EqSettings& s) { s.eq_b2_g = 12.0f; } },
        { "bell +12 to -12", 1000.0, [] (EqSettings& s) { s.eq_b2_g = 12.0f; },
            [] (EqSettings& s) { s.eq_b2_g = -12.0f; } },
        { "low shelf 0 to +12", 60.0, [] (EqSettings& s) { s.eq_ls_g = 0.0f; },
            [] (EqSettings& s) { s.eq_ls_g = 12.0f; } },
        { "high shelf -12 to +12", 9000.0, [] (EqSettings& s) { s.eq_hs_g = -12.0f; },
            [] (EqSettings& s) { s.eq_hs_g = 12.0f; } },
        { "bell sweep 300 to 3000", 1000.0,
            [] (EqSettings& s)
            {
                s.eq_b1_g = 12.0f;
                s.eq_b1_q = 4.0f;
                s.eq_b1_f = 300.0f;
            },
            [] (EqSettings& s)
            {
                s.eq_b1_g = 12.0f;
                s.eq_b1_q = 4.0f;
                s.eq_b1_f = 3000.0f;
            },
            12.0 },
        { "mid bell on", 1000.0, [] (EqSettings& s) { s.eq_b2_ms = 1; },
            [] (EqSettings& s)
            {
                s.eq_b2_ms = 1;
                s.eq_b2_g = -12.0f;
            } },
        { "high-pass 20 to 400", 100.0,
            [] (EqSettings& s)
            {
                s.eq_hp_on = true;
                s.eq_hp_f = 20.0f;
                s.eq_hp_sl = 3;
            },
            [] (EqSettings& s)
            {
                s.eq_hp_on = true;
                s.eq_hp_f = 400.0f;
                s.eq_hp_sl = 3;
            } },
        { "high-pass switched on", 50.0, [] (EqSettings& s) { s.eq_hp_f = 400.0f; },
            [] (EqSettings& s)
            {
                s.eq_hp_on = true;
                s.eq_hp_f = 400.0f;
            } },
        { "low-pass switched off", 15000.0,
            [] (EqSettings& s)
            {
                s.eq_lp_on = true;
                s.eq_lp_f = 2000.0f;
                s.eq_lp_sl = 2;
            },
            [] (EqSettings& s)
            {
                s.eq_lp_f = 2000.0f;
                s.eq_lp_sl = 2;
            } },
    };

    for (const auto& c : cases)
        for (double fs : kTestRates)
        {
            EqSettings before, after;
            c.before (before);
            c.after (after);
            const double amplitude = 0.25;
            const double largerDb = std::max (
                { Eq::responseDb (before, c.toneHz, fs), Eq::responseDb (after, c.toneHz, fs), c.peakGainDb });
            const double larger = amplitude * fromDb (largerDb);
            const double ownStep = 2.0 * larger * std::sin (kPi * c.toneHz / fs);

            Eq eq;
            eq.settings = before;
            eq.prepare (fs, 512);
            const int n = (int)(0.6 * fs), change = (int)(0.2 * fs) / 512 * 512;
            StereoSignal in = dualMono (sine (c.toneHz, fs, n, amplitude));
            if (c.name == std::string ("mid bell on"))
                for (auto& v : in.right)
                    v *= 0.5f; // some side as well, so the conversion itself is exercised
            const StereoSignal out = processed (eq, in, 512,
                [&] (int pos)
                {
                    if (pos == change)
                        eq.settings = after;
                });
            EXPECT_LE (largestStep (out.left.data (), n), 1.05 * ownStep) << c.name << " at " << fs;
        }
}

// A band in use that changes channel glides to 0 dB, switches and glides back,
// instead of jumping: the left channel never steps further than a steady tone of
// its largest level does, the band passes through 0 dB (readout 0 for a moment)
// and then settles where a fresh instance with the new channel is.
TEST (Eq, ChannelChangeGlidesThroughZero)
{
    struct Case
    {
        const char* name;
        double toneHz;
        float EqSettings::*gain;
        int EqSettings::*mode;
        float gainDb;
        int from, to;
    };
    const Case cases[] = {
        { "bell +12 stereo to mid", 1000.0, &EqSettings::eq_b2_g, &EqSettings::eq_b2_ms, 12.0f, 0, 1 },
        { "bell +12 mid to side", 1000.0, &EqSettings::eq_b2_g, &EqSettings::eq_b2_ms, 12.0f, 1, 2 },
        { "low shelf -12 side to stereo", 60.0, &EqSettings::eq_ls_g, &EqSettings::eq_ls_ms, -12.0f, 2, 0 },
        { "high shelf +6 stereo to side", 12000.0, &EqSettings::eq_hs_g, &EqSettings::eq_hs_ms, 6.0f, 0, 2 },
    };
    for (const auto& c : cases)
        for (double fs : kTestRates)
        {
            EqSettings before;
            before.*c.gain = c.gainDb;
            before.*c.mode = c.from;
            EqSettings after = before;
            after.*c.mode = c.to;
            EqSettings stereo = before;
            stereo.*c.mode = 0;

            // L = tone, R = half of it: mid 0.75, side 0.25, both in phase with L, so
            // no channel setting lifts L above the band's own gain (or 0 dB for a cut).
            const double amplitude = 0.25;
            const double loudest = amplitude * std::max (1.0, fromDb (Eq::responseDb (stereo, c.toneHz, fs)));
            const double ownStep = 2.0 * loudest * std::sin (kPi * c.toneHz / fs);

            const int n = (int)(1.2 * fs), change = (int)(0.2 * fs) / 32 * 32;
            // The tone peaks where the change takes effect, so a jump shows as a step.
            const double phase = kPi / 2.0 - 2.0 * kPi * c.toneHz * change / fs;
            StereoSignal in = dualMono (sine (c.toneHz, fs, n, amplitude, phase));
            for (auto& v : in.right)
                v *= 0.5f;

            Eq eq;
            eq.settings = before;
            eq.prepare (fs, 512);
            float quietest = 100.0f;
            const StereoSignal out = processed (eq, in, 32,
                [&] (int pos)
                {
                    if (pos == change)
                        eq.settings = after;
                    if (pos > change)
                        quietest = std::min (quietest, eq.readout.load ());
                });
            // From the change on: the tone's abrupt start is not what this is about.
            EXPECT_LE (largestStep (out.left.data () + change - 1, n - change + 1), 1.05 * ownStep)
                << c.name << " at " << fs;
            EXPECT_EQ (quietest, 0.0f) << c.name << " at " << fs;

            Eq fresh;
            fresh.settings = after;
            fresh.prepare (fs, 512);
            const StereoSignal expected = processed (fresh, in, 512);
            const int tail = (int)(0.1 * fs);
            for (auto channel : { &StereoSignal::left, &StereoSignal::right })
                EXPECT_NEAR (toneAmplitude ((out.*channel).data () + n - tail, tail, c.toneHz, fs),
                    toneAmplitude ((expected.*channel).data () + n - tail, tail, c.toneHz, fs), 1.0e-5)
                    << c.name << " at " << fs;
        }
}

// The gain glides with a 30 ms time constant at every rate: a bell stepped from
// 0 to +12 dB reads 12 (1 - 1/e) = 7.6 dB at its centre 30 ms later.
TEST (Eq, GainGlideTimeConstant)
{
    for (double fs : kTestRates)
    {
        const double f = 1000.0;
        Eq eq;
        eq.prepare (fs, 512);
        const int change = 4096, n = change + (int)(0.2 * fs);
        const StereoSignal out = processed (eq, dualMono (sine (f, fs, n, 0.25)), 512,
            [&] (int pos)
            {
                if (pos == change)
                    eq.settings.eq_b2_g = 12.0f;
            });
        // 2 ms window centred 30 ms after the change (the bell's own settling
        // at Q 0.8 is a fraction of a millisecond).
        const int centre = change + (int)(0.03 * fs), half = (int)(0.001 * fs);
        const double db = toDb (toneAmplitude (out.left.data () + centre - half, 2 * half, f, fs) / 0.25);
        EXPECT_NEAR (db, 12.0 * (1.0 - std::exp (-1.0)), 0.6) << fs;
        // Half a control block after the change nothing has moved yet beyond one glide step.
        EXPECT_NEAR (toDb (toneAmplitude (out.left.data () + change - 2 * half, 2 * half, f, fs) / 0.25), 0.0, 0.01);
    }
}

TEST (Eq, BandGlidingToZeroSwitchesOffAndPassesBitExact)
{
    Eq eq;
    eq.settings.eq_b1_g = 6.0f;
    eq.settings.eq_hp_on = true;
    eq.prepare (48000.0, 512);
    const StereoSignal in = noiseStereo (48000);
    const int change = 4096;
    const StereoSignal out = processed (eq, in, 512,
        [&] (int pos)
        {
            if (pos == change)
            {
                eq.settings.eq_b1_g = 0.0f;
                eq.settings.eq_hp_on = false;
            }
        });
    // Gain from 6 dB to 1e-4 dB takes ln (6e4) = 11 time constants, 330 ms;
    // the last 0.5 s must be untouched.
    const int tail = 24000;
    EXPECT_TRUE (std::equal (out.left.end () - tail, out.left.end (), in.left.end () - tail));
    EXPECT_TRUE (std::equal (out.right.end () - tail, out.right.end (), in.right.end () - tail));
    EXPECT_EQ (eq.readout.load (), 0.0f);
}

// A slope change restarts the high-pass from cleared states: from that control
// block on, the output equals a fresh instance that only heard the rest.
TEST (Eq, SlopeChangeClearsStates)
{
    for (double fs : kTestRates)
    {
        const StereoSignal in = noiseStereo (8192);
        const int change = 4096;

        Eq changed;
        changed.settings.eq_hp_on = true;
        changed.settings.eq_hp_f = 120.0f;
        changed.settings.eq_hp_sl = 1;
        changed.prepare (fs, 512);
        const StereoSignal out = processed (changed, in, 512,
            [&] (int pos)
            {
                if (pos == change)
                    changed.settings.eq_hp_sl = 3;
            });

        Eq fresh;
        fresh.settings = changed.settings;
        fresh.prepare (fs, 512);
        StereoSignal rest { { in.left.begin () + change, in.left.end () }, { in.right.begin () + change, in.right.end () } };
        const StereoSignal expected = processed (fresh, rest, 512);
        EXPECT_TRUE (std::equal (expected.left.begin (), expected.left.end (), out.left.begin () + change)) << fs;
        EXPECT_TRUE (std::equal (expected.right.begin (), expected.right.end (), out.right.begin () + change)) << fs;
    }
}

// A frequency change glides: the tone under the moving corner changes level
// gradually, from the old response to the new one.
TEST (Eq, CutFrequencyChangeGlides)
{
    for (double fs : kTestRates)
    {
        const double tone = 100.0;
        EqSettings s;
        s.eq_hp_on = true;
        s.eq_hp_f = 40.0f;
        s.eq_hp_sl = 2;
        EqSettings moved = s;
        moved.eq_hp_f = 200.0f;

        Eq eq;
        eq.settings = s;
        eq.prepare (fs, 512);
        const int change = (int)(0.2 * fs) / 512 * 512, n = change + (int)(0.5 * fs);
        const StereoSignal out = processed (eq, dualMono (sine (tone, fs, n, 0.25)), 512,
            [&] (int pos)
            {
                if (pos == change)
                    eq.settings = moved;
            });
        const auto levelAt = [&] (double seconds)
        {
            const int start = change + (int)(seconds * fs), length = (int)(fs / tone) * 2;
            return toDb (toneAmplitude (out.left.data () + start, length, tone, fs) / 0.25);
        };
        const double oldDb = Eq::responseDb (s, tone, fs), newDb = Eq::responseDb (moved, tone, fs);
        ASSERT_LT (newDb, oldDb - 10.0);
        const double early = levelAt (0.0), middle = levelAt (0.02), late = levelAt (0.4);
        EXPECT_GT (early, oldDb - 3.0) << fs;
        EXPECT_LT (middle, early - 2.0) << fs;
        EXPECT_GT (middle, newDb + 2.0) << fs;
        EXPECT_NEAR (late, newDb, 0.05) << fs;
    }
}

TEST (Eq, ReadoutIsLargestCurrentBandGain)
{
    Eq eq;
    eq.settings = busySettings ();
    eq.settings.eq_b1_g = -7.0f;
    eq.prepare (48000.0, 512);
    StereoSignal in = noiseStereo (512);
    eq.process (in.left.data (), in.right.data (), 512);
    EXPECT_FLOAT_EQ (eq.readout.load (), 7.0f);
}

TEST (Eq, ZeroLengthCallChangesNothing)
{
    Eq a, b;
    a.settings = b.settings = busySettings ();
    a.prepare (48000.0, 512);
    b.prepare (48000.0, 512);
    StereoSignal in = noiseStereo (4096);
    StereoSignal first = processed (
        a, { { in.left.begin (), in.left.begin () + 1000 }, { in.right.begin (), in.right.begin () + 1000 } }, 500);
    processed (b, { { in.left.begin (), in.left.begin () + 1000 }, { in.right.begin (), in.right.begin () + 1000 } }, 500);

    float l[4] = { 0.1f, 0.2f, 0.3f, 0.4f }, r[4] = { -0.1f, -0.2f, -0.3f, -0.4f };
    a.process (l, r, 0);
    EXPECT_EQ (l[0], 0.1f);
    EXPECT_EQ (r[3], -0.4f);

    const StereoSignal rest { { in.left.begin () + 1000, in.left.end () }, { in.right.begin () + 1000, in.right.end () } };
    EXPECT_EQ (processed (a, rest, 512).left, processed (b, rest, 512).left);
}

TEST (Eq, ResetStartsAtTheSetValuesWithoutGlide)
{
    for (double fs : kTestRates)
    {
        const StereoSignal in = noiseStereo (4096);
        Eq used;
        used.prepare (fs, 512);
        processed (used, in, 512); // flat
        used.settings = busySettings ();
        used.reset ();

        Eq fresh;
        fresh.settings = busySettings ();
        fresh.prepare (fs, 512);
        const StereoSignal a = processed (used, in, 512), b = processed (fresh, in, 512);
        EXPECT_EQ (a.left, b.left);
        EXPECT_EQ (a.right, b.right);
    }
}

TEST (Eq, CallLengthDoesNotChangeOutput)
{
    const StereoSignal in = noiseStereo (12000);
    const auto render = [&] (int block)
    {
        Eq eq;
        eq.prepare (44100.0, 512);
        // A change at sample 1024 sets glides, a slope change and a fade going.
        return processed (eq, in, block,
            [&] (int pos)
            {
                if (pos >= 1024 && eq.settings.eq_lp_on == false)
                {
                    eq.settings = busySettings ();
                    eq.settings.eq_hp_on = false;
                }
            });
    };
    // Every length here has a call starting exactly at 1024.
    const StereoSignal reference = render (512);
    for (int block : { 1, 256, 1024 })
    {
        const StereoSignal other = render (block);
        EXPECT_EQ (other.left, reference.left) << block;
        EXPECT_EQ (other.right, reference.right) << block;
    }
    // Lengths that do not divide 1024: the change lands on a later call, so
    // compare with settings fixed from the start.
    const auto steady = [&] (int block)
    {
        Eq eq;
        eq.settings = busySettings ();
        eq.prepare (44100.0, 512);
        return processed (eq, in, block);
    };
    const StereoSignal steadyReference = steady (512);
    for (int block : { 1, 7, 513, 4096 })
        EXPECT_EQ (steady (block).left, steadyReference.left) << block;
}

TEST (Eq, ProcessDoesNotAllocate)
{
    Eq eq;
    eq.settings = busySettings ();
    eq.prepare (48000.0, 512);
    StereoSignal in = noiseStereo (4096);
    ScopedAllocationCounter counter;
    for (int pos = 0; pos < 4096; pos += 512)
    {
        if (pos == 2048)
        {
            eq.settings.eq_hp_sl = 3;
            eq.settings.eq_b1_f = 900.0f;
            eq.settings.eq_lp_on = false;
        }
        eq.process (in.left.data () + pos, in.right.data () + pos, 512);
    }
    eq.process (in.left.data (), in.right.data (), 0);
    (void)Eq::responseDb (eq.settings, 1000.0, 48000.0);
    EXPECT_EQ (counter.allocations (), 0u);
}

} // namespace
