#include "dsp/Saturation.h"

#include "dsp/FastMath.h"
#include "dsp/Filters.h"
#include "dsp/Lr4.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using vl::dsp::Saturation;
using vl::dsp::SaturationSettings;
using namespace vl::test;

constexpr double kPi = 3.14159265358979323846;
constexpr int kTypes[] = { vl::dsp::tape, vl::dsp::tube, vl::dsp::transformer };

std::unique_ptr<Saturation> makeSaturation (double fs, const SaturationSettings& s)
{
    auto sat = std::make_unique<Saturation>();
    sat->settings = s;
    sat->prepare (fs, 512);
    return sat;
}

SaturationSettings settingsFor (int type, float driveDb, float mixPercent = 100.0f)
{
    SaturationSettings s;
    s.sa_type = type;
    s.sa_drive = driveDb;
    s.sa_mix = mixPercent;
    return s;
}

// Runs a mono signal through both channels in calls of `block` samples; returns the left output.
std::vector<float> run (Saturation& sat, std::vector<float> x, int block = 512)
{
    std::vector<float> r = x;
    for (int i = 0; i < (int) x.size(); i += block)
        sat.process (x.data() + i, r.data() + i, std::min (block, (int) x.size() - i));
    return x;
}

std::vector<float> impulse (int n, int at)
{
    std::vector<float> x ((size_t) n, 0.0f);
    x[(size_t) at] = 1.0f;
    return x;
}

int argMaxAbs (const std::vector<float>& x)
{
    return (int) (std::max_element (x.begin(), x.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - x.begin());
}

// Fourier amplitudes 1..maxHarmonic of shape(type, a sin t) / k, by dense sampling of one period.
std::vector<double> curveHarmonics (int type, double k, double amplitude, int maxHarmonic)
{
    constexpr int points = 4096; // ten times the highest harmonic asked for
    std::vector<double> y (points);
    for (int i = 0; i < points; ++i)
        y[(size_t) i] = Saturation::shape (type, k * amplitude * std::sin (2.0 * kPi * i / points)) / k;
    std::vector<double> c ((size_t) maxHarmonic + 1, 0.0);
    for (int h = 1; h <= maxHarmonic; ++h)
    {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < points; ++i)
        {
            re += y[(size_t) i] * std::cos (2.0 * kPi * h * i / points);
            im += y[(size_t) i] * std::sin (2.0 * kPi * h * i / points);
        }
        c[(size_t) h] = 2.0 * std::hypot (re, im) / points;
    }
    return c;
}

TEST (SaturationShape, ZeroValueUnitSlopeAndKnownLimits)
{
    // Central difference with h = 1e-6: truncation error ~h^2, far below 1e-8.
    for (int type : kTypes)
    {
        EXPECT_NEAR (Saturation::shape (type, 0.0), 0.0, 1e-15) << type;
        const double slope = (Saturation::shape (type, 1e-6) - Saturation::shape (type, -1e-6)) / 2e-6;
        EXPECT_NEAR (slope, 1.0, 1e-8) << type;
    }

    // Tape saturates at (1 - tanh 0.12) / (1 - tanh^2 0.12) = 1 / (1 + tanh 0.12) above, and
    // at -1 / (1 - tanh 0.12) below: asymmetric.
    const double t12 = std::tanh (0.12);
    EXPECT_NEAR (Saturation::shape (vl::dsp::tape, 40.0), 1.0 / (1.0 + t12), 1e-12);
    EXPECT_NEAR (Saturation::shape (vl::dsp::tape, -40.0), -1.0 / (1.0 - t12), 1e-12);
    // Tube: t + 0.18 t^2 tends to 1.18 and -0.82.
    EXPECT_NEAR (Saturation::shape (vl::dsp::tube, 40.0), 1.18, 1e-12);
    EXPECT_NEAR (Saturation::shape (vl::dsp::tube, -40.0), -0.82, 1e-12);
    // Transformer: x / cbrt(1 + |x|^3) is odd, 2^(-1/3) at 1, firmer than tanh there.
    EXPECT_NEAR (Saturation::shape (vl::dsp::transformer, 1.0), std::pow (2.0, -1.0 / 3.0), 1e-15);
    EXPECT_GT (Saturation::shape (vl::dsp::transformer, 1.0), std::tanh (1.0));
    for (double x : { 0.3, 1.0, 3.0, 100.0 })
        EXPECT_DOUBLE_EQ (Saturation::shape (vl::dsp::transformer, -x), -Saturation::shape (vl::dsp::transformer, x));
}

TEST (SaturationShape, InlineFormsMatchTheLibraryFunctions)
{
    // The per-sample loops use branch-free forms of exp and tanh; they must agree with
    // the library to about 1e-15 over the whole range the curves see (relative for exp,
    // absolute for tanh, relative near 0 where tanh(x) ~ x). The single-precision
    // curves of the saturation have their own test (FastMath).
    double worstExp = 0.0, worstTanh = 0.0, worstTanhSmall = 0.0;
    for (int i = -40000; i <= 40000; ++i)
    {
        const double x = i * 1.0e-3 + 1.0e-7 * (i % 7); // -40 ... 40, off the grid
        worstExp = std::max (worstExp, std::abs (vl::dsp::expBounded (x) / std::exp (x) - 1.0));
        worstTanh = std::max (worstTanh, std::abs (vl::dsp::tanhFast (x) - std::tanh (x)));
        const double tiny = x * 1.0e-6; // -120 dB and below
        if (std::abs (tiny) >= 1.0e-6)
            worstTanhSmall = std::max (worstTanhSmall, std::abs (vl::dsp::tanhFast (tiny) / std::tanh (tiny) - 1.0));
    }
    EXPECT_LT (worstExp, 1e-15);
    EXPECT_LT (worstTanh, 1e-15);
    EXPECT_LT (worstTanhSmall, 1e-9); // quiet signals keep their shape: absolute ~1e-16 over |x| >= 1e-6
    EXPECT_EQ (vl::dsp::tanhFast (0.0), 0.0);
    EXPECT_EQ (vl::dsp::tanhFast (1.0e6), 1.0);
    EXPECT_EQ (vl::dsp::tanhFast (-1.0e6), -1.0);
}

TEST (SaturationShape, HarmonicSignatures)
{
    // A sine of amplitude 1 into each curve: Transformer makes odd harmonics only,
    // Tube a strong second, Tape both even and odd.
    const auto tape = curveHarmonics (vl::dsp::tape, 1.0, 1.0, 4);
    const auto tube = curveHarmonics (vl::dsp::tube, 1.0, 1.0, 4);
    const auto xfmr = curveHarmonics (vl::dsp::transformer, 1.0, 1.0, 4);
    EXPECT_LT (xfmr[2], 1e-12);
    EXPECT_LT (xfmr[4], 1e-12);
    EXPECT_GT (xfmr[3] / xfmr[1], 0.03);
    EXPECT_GT (tube[2] / tube[1], 0.05);
    EXPECT_GT (tape[2] / tape[1], 0.01);
    EXPECT_GT (tape[3] / tape[1], 0.01);
}

TEST (Saturation, LatencyIsTheOversamplersAndExact)
{
    // At neutral settings (mix 0) an impulse comes out exactly getLatency() samples
    // later: the low band's delay line and the oversampled path must line up.
    int latencyAt48k = 0, latencyAt96k = 0;
    for (double fs : kTestRates)
    {
        for (int type : kTypes)
        {
            auto sat = makeSaturation (fs, settingsFor (type, 12.0f, 0.0f));
            const int latency = sat->getLatency();
            EXPECT_GT (latency, 0);
            const auto y = run (*sat, impulse (4096, 100));
            EXPECT_EQ (argMaxAbs (y), 100 + latency) << fs << " type " << type;
            // Band-limited by the half-band filters (-6 dB each at the base Nyquist), the
            // impulse keeps about 3/4 of its height.
            EXPECT_GT (y[(size_t) (100 + latency)], 0.7f) << fs << " type " << type;
            if (fs == 48000.0)
                latencyAt48k = latency;
            if (fs == 96000.0)
                latencyAt96k = latency;
        }
    }
    // 4x at 48 kHz, 2x at 96 kHz: the second half-band stage is gone, so fewer base-rate samples.
    EXPECT_NE (latencyAt48k, latencyAt96k);
}

// The linear path at mix 0 and trim 0: high band (+ DC blocker for Tape and Tube, + head
// bump for Tape) plus low band, both delayed by the latency. Emphasis and its inverse
// must cancel, whatever the tone.
std::vector<float> linearModel (const std::vector<float>& x, int type, double cleanBelowHz, double fs, int latency)
{
    const auto split = vl::dsp::lr4Coefficients (std::max (cleanBelowHz, 20.0), fs);
    const auto dc = vl::dsp::highPass1Matched (7.0, fs);
    const auto bump = vl::dsp::peakMatched (55.0, 0.8, 0.9, fs);
    vl::dsp::Lr4 lr4;
    vl::dsp::BiquadState dcState, bumpState;
    std::vector<float> y (x.size(), 0.0f);
    for (size_t i = 0; i + (size_t) latency < x.size(); ++i)
    {
        double lo, hi;
        lr4.split (split, x[i], lo, hi);
        if (type != vl::dsp::transformer)
            hi = dcState.process (dc, hi);
        if (type == vl::dsp::tape)
            hi = bumpState.process (bump, hi);
        y[i + (size_t) latency] = (float) (lo + hi);
    }
    return y;
}

TEST (Saturation, MixZeroIsTheDelayedInput)
{
    // Up to 1 kHz the output must equal the linear model sample by sample (-55 dB: the
    // residual there is the oversampler's own, -70 dB and below; a path one sample off
    // would leave -30 dB at 1 kHz). Higher up the framework's integer-latency
    // compensation (a first-order fractional-delay all-pass at 4x) bends the phase, so
    // there the magnitude is checked: flat to 0.01 dB (half-band passband ripple).
    struct Case { int type; float toneP; float cleanBelowHz; };
    const Case cases[] = { { vl::dsp::transformer, 0.0f, 20.0f }, { vl::dsp::transformer, 100.0f, 250.0f },
                           { vl::dsp::tape, -100.0f, 20.0f }, { vl::dsp::tube, 60.0f, 120.0f } };
    for (double fs : kTestRates)
    {
        const int n = (int) (0.25 * fs);
        std::vector<float> x ((size_t) n, 0.0f);
        for (double f : { 40.0, 150.0, 440.0, 1000.0 })
        {
            const auto t = sine (f, fs, n, 0.2, f / 100.0);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] += t[(size_t) i];
        }
        for (const auto& c : cases)
        {
            auto s = settingsFor (c.type, 18.0f, 0.0f);
            s.sa_tone = c.toneP;
            s.sa_x = c.cleanBelowHz;
            auto sat = makeSaturation (fs, s);
            const auto y = run (*sat, x);
            const auto e = linearModel (x, c.type, c.cleanBelowHz, fs, sat->getLatency());
            std::vector<float> diff (x.size());
            for (size_t i = 0; i < x.size(); ++i)
                diff[i] = y[i] - e[i];
            const int from = (int) (0.05 * fs);
            EXPECT_LT (rmsDb (diff.data() + from, n - from) - rmsDb (x.data() + from, n - from), -55.0)
                << fs << " type " << c.type << " tone " << c.toneP;

            for (double f : { 3000.0, 8000.0, 12000.0, 16000.0 })
            {
                sat->reset();
                const int m = (int) (0.05 * fs);
                const auto hf = run (*sat, sine (f, fs, m, 0.5));
                EXPECT_NEAR (toDb (toneAmplitude (hf.data() + m / 2, m / 2, f, fs) / 0.5), 0.0, 0.01)
                    << fs << " " << f << " Hz type " << c.type << " tone " << c.toneP;
            }
        }
    }
}

TEST (Saturation, QuietSineKeepsItsLevelAtEveryDriveAndType)
{
    // -60 dBFS: the curve is entered at most at 0.5 * 15.8 * 1.8e-3 (24 dB drive, Tape's
    // 5 dB emphasis), where its cubic term changes the gain by < 0.001 dB. The one
    // expected deviation is Tape's 55 Hz head bump, taken from its design.
    const double amplitude = fromDb (-60.0);
    for (double fs : { 44100.0, 96000.0 })
    {
        const int n = (int) (0.2 * fs);
        for (double f : { 1000.0, 6000.0 })
        {
            const auto x = sine (f, fs, n, amplitude);
            for (int type : kTypes)
            {
                for (float driveDb : { 0.0f, 6.0f, 12.0f, 24.0f })
                {
                    for (float toneP : { -100.0f, 0.0f, 100.0f })
                    {
                        auto s = settingsFor (type, driveDb);
                        s.sa_tone = toneP;
                        auto sat = makeSaturation (fs, s);
                        const auto y = run (*sat, x);
                        const int from = n / 2;
                        const double outDb = toDb (toneAmplitude (y.data() + from, n - from, f, fs));
                        double expectedDb = -60.0;
                        if (type == vl::dsp::tape)
                            expectedDb += 10.0 * std::log10 (vl::dsp::biquadPower (vl::dsp::peakMatched (55.0, 0.8, 0.9, fs), 2.0 * kPi * f / fs));
                        EXPECT_NEAR (outDb, expectedDb, 0.01) << fs << " " << f << " Hz type " << type << " drive " << driveDb << " tone " << toneP;
                    }
                }
            }
        }
    }
}

TEST (Saturation, LoudSineIsCompressedMoreWithDrive)
{
    const double fs = 48000.0;
    const int n = 9600;
    const auto x = sine (1000.0, fs, n, 1.0);
    for (int type : kTypes)
    {
        double previousDb = 1.0;
        for (float driveDb : { 0.0f, 12.0f, 24.0f })
        {
            auto sat = makeSaturation (fs, settingsFor (type, driveDb));
            const auto y = run (*sat, x);
            const double outDb = toDb (toneAmplitude (y.data() + n / 2, n / 2, 1000.0, fs));
            EXPECT_LT (outDb, previousDb - 0.5) << "type " << type << " drive " << driveDb;
            previousDb = outDb;
            // The readouts: the drive setting, and the curve's input peak: 0 dBFS * k with
            // k = drive / 2 (Tube has no emphasis; the others lift 1 kHz a little).
            EXPECT_EQ (sat->readout.load(), driveDb);
            if (type == vl::dsp::tube)
                EXPECT_NEAR (sat->shaperPeakDb.load(), driveDb - 6.0206, 0.02);
            else
                EXPECT_GT (sat->shaperPeakDb.load(), driveDb - 6.0206 - 0.02);
        }
        EXPECT_LT (previousDb, -10.0) << "type " << type;
    }
}

TEST (Saturation, AsymmetricCurvesLeaveNoDcAfterTheBlocker)
{
    // 100 Hz at 0 dBFS, 24 dB drive: Tape's and Tube's curves produce a DC offset of
    // order 1e-2 (checked below from the curve itself); after the 7 Hz blocker and 1 s
    // of settling (its transient has decayed by e^-44) the mean over whole periods must
    // vanish to float rounding. Transformer is symmetric and needs no blocker.
    for (double fs : kTestRates)
    {
        const int n = (int) (1.5 * fs);
        const auto x = sine (100.0, fs, n, 1.0);
        for (int type : kTypes)
        {
            auto sat = makeSaturation (fs, settingsFor (type, 24.0f));
            const auto y = run (*sat, x);
            const int from = (int) fs; // 1 s in; the last 0.5 s holds 50 whole periods
            double mean = 0.0;
            for (int i = from; i < n; ++i)
                mean += y[(size_t) i];
            mean /= (n - from);
            EXPECT_LT (std::abs (mean), 1e-5) << fs << " type " << type;
        }
    }
    const double k = 0.5 * fromDb (24.0);
    for (int type : { vl::dsp::tape, vl::dsp::tube })
    {
        double mean = 0.0;
        for (int i = 0; i < 4096; ++i)
            mean += Saturation::shape (type, k * std::sin (2.0 * kPi * i / 4096.0)) / k;
        EXPECT_GT (std::abs (mean / 4096.0), 1e-3) << "type " << type;
    }
}

TEST (Saturation, BandBelowCleanBelowStaysClean)
{
    // 50 Hz at 0 dBFS, 24 dB drive. With the split at 200 Hz the 50 Hz tone reaches the
    // curve 48 dB down (LR4 high-pass two octaves below its corner), so its third
    // harmonic vanishes; with the split at 20 Hz it is strong. 2 kHz above the split is
    // still saturated.
    for (double fs : { 48000.0, 192000.0 })
    {
        const int n = (int) (0.6 * fs);
        const int from = n - (int) (0.2 * fs); // whole periods of 50, 150, 2000 and 6000 Hz
        struct Case { double toneHz; float cleanBelowHz; bool expectHarmonics; };
        for (const Case& c : { Case { 50.0, 200.0f, false }, Case { 50.0, 20.0f, true }, Case { 2000.0, 200.0f, true } })
        {
            auto sat = makeSaturation (fs, [&] { auto s = settingsFor (vl::dsp::transformer, 24.0f); s.sa_x = c.cleanBelowHz; return s; }());
            const auto y = run (*sat, sine (c.toneHz, fs, n, 1.0));
            const double fundDb = toDb (toneAmplitude (y.data() + from, n - from, c.toneHz, fs));
            const double h3Db = toDb (toneAmplitude (y.data() + from, n - from, 3.0 * c.toneHz, fs)) - fundDb;
            if (c.expectHarmonics)
            {
                EXPECT_GT (h3Db, -30.0) << fs << " " << c.toneHz << " Hz split " << c.cleanBelowHz;
            }
            else
            {
                EXPECT_LT (h3Db, -60.0) << fs << " " << c.toneHz << " Hz split " << c.cleanBelowHz;
                EXPECT_NEAR (fundDb, 0.0, 0.05) << fs;
            }
        }
    }
}

TEST (Saturation, CleanBelowUnder20HzActsAs20Hz)
{
    const auto x = whiteNoise (4800, 0.5, 3);
    auto a = settingsFor (vl::dsp::tape, 12.0f);
    auto b = a;
    a.sa_x = 5.0f;
    b.sa_x = 20.0f;
    auto satA = makeSaturation (48000.0, a);
    auto satB = makeSaturation (48000.0, b);
    EXPECT_EQ (run (*satA, x), run (*satB, x));
}

TEST (Saturation, AliasProductsOfALoud10kHzSineAt48kHz)
{
    // Harmonics of 10 kHz that leak back into 0-24 kHz land on the even kHz other than
    // 0, 10 and 20. Bound, from the curve's own Fourier series (c_h):
    //  - harmonics above the 4x Nyquist (96 kHz) fold inside the oversampled domain;
    //    those landing within 24 kHz of a multiple of 192 kHz pass the decimator;
    //  - harmonics 3-9 (30-90 kHz) meet at least the first decimator stage's 75 dB
    //    stop band (the second stage's transition band only passes them on to it).
    // The measured alias products must stay below twice that sum, or -140 dB (the
    // float floor of a 4800-point single-bin DFT), relative to the fundamental.
    const double fs = 48000.0;
    const int n = 24000;
    const int from = n - 4800; // 100 ms: every 1 kHz multiple is a whole number of periods
    struct Case { int type; float driveDb; double amplitude; };
    const Case cases[] = { { vl::dsp::tube, 6.0f, 0.5 }, { vl::dsp::transformer, 6.0f, 1.0 }, { vl::dsp::tape, 6.0f, 0.5 },
                           { vl::dsp::tube, 12.0f, 1.0 }, { vl::dsp::tape, 24.0f, 1.0 }, { vl::dsp::transformer, 24.0f, 1.0 } };
    for (const auto& c : cases)
    {
        auto sat = makeSaturation (fs, settingsFor (c.type, c.driveDb));
        const auto y = run (*sat, sine (10000.0, fs, n, c.amplitude));
        const double fund = toneAmplitude (y.data() + from, n - from, 10000.0, fs);

        double worst = 0.0;
        for (int kHz = 2; kHz <= 22; kHz += 2)
            if (kHz != 10 && kHz != 20)
                worst = std::max (worst, toneAmplitude (y.data() + from, n - from, kHz * 1000.0, fs));

        // The sine reaches the curve at k times its amplitude after the emphasis (Tape
        // lifts 10 kHz); the shaper-peak readout of the last call tells that amplitude.
        const double k = 0.5 * fromDb (c.driveDb);
        const double atCurve = fromDb (sat->shaperPeakDb.load()) / k;
        const auto ch = curveHarmonics (c.type, k, atCurve, 400);
        double bound = 0.0;
        for (int h = 3; h <= 400; ++h)
        {
            const int fold = (h * 10) % 192; // kHz within the 192 kHz oversampled rate
            if (h <= 9)
                bound += ch[(size_t) h] * fromDb (-75.0);
            else if (fold <= 24 || fold >= 168)
                bound += ch[(size_t) h];
        }
        const double worstDb = toDb (worst / fund);
        const double boundDb = std::max (toDb (2.0 * bound / ch[1]), -140.0);
        EXPECT_LT (worstDb, boundDb) << "type " << c.type << " drive " << c.driveDb << " amplitude " << c.amplitude;
        std::printf ("[ alias    ] type %d drive %.0f dB, 10 kHz at %.1f dBFS: worst alias %.1f dB re fundamental (bound %.1f dB)\n",
                     c.type, c.driveDb, toDb (c.amplitude), worstDb, boundDb);
    }
}

TEST (Saturation, ProcessWithZeroSamplesChangesNothing)
{
    const auto x = whiteNoise (2048, 0.7, 11);
    auto reference = makeSaturation (48000.0, settingsFor (vl::dsp::tape, 18.0f, 80.0f));
    const auto expected = run (*reference, x);

    auto sat = makeSaturation (48000.0, settingsFor (vl::dsp::tape, 18.0f, 80.0f));
    std::vector<float> l = x, r = x;
    sat->process (l.data(), r.data(), 1000);
    // A zero-length call with other settings must not step a glide or touch a filter.
    const auto kept = sat->settings;
    sat->settings = settingsFor (vl::dsp::transformer, 0.0f, 10.0f);
    sat->settings.sa_tone = 70.0f;
    sat->settings.sa_x = 300.0f;
    sat->process (l.data() + 1000, r.data() + 1000, 0);
    EXPECT_EQ (sat->readout.load(), 0.0f);
    sat->settings = kept;
    sat->process (l.data() + 1000, r.data() + 1000, 1048);
    EXPECT_EQ (l, expected);
}

TEST (Saturation, ResetStartsAtTheSetValuesWithoutGlide)
{
    SaturationSettings target = settingsFor (vl::dsp::tube, 20.0f, 60.0f);
    target.sa_trim = -6.0f;
    target.sa_x = 150.0f;
    target.sa_tone = -40.0f;
    const auto x = whiteNoise (4096, 0.8, 5);

    auto fresh = makeSaturation (44100.0, target);
    const auto expected = run (*fresh, x);

    auto sat = makeSaturation (44100.0, settingsFor (vl::dsp::tape, 0.0f, 100.0f));
    run (*sat, whiteNoise (3000, 0.9, 6));
    sat->settings = target;
    sat->reset();
    EXPECT_EQ (run (*sat, x), expected);
}

TEST (Saturation, CallLengthDoesNotChangeTheOutput)
{
    // Includes a clean-below glide: its steps are counted in audio, not in calls.
    for (double fs : { 48000.0, 96000.0 })
    {
        const auto x = whiteNoise ((int) (0.3 * fs), 0.8, 9);
        auto start = settingsFor (vl::dsp::tape, 12.0f, 70.0f);
        auto moved = start;
        moved.sa_x = 300.0f;
        moved.sa_drive = 20.0f;
        moved.sa_trim = 3.0f;

        auto reference = makeSaturation (fs, start);
        reference->settings = moved;
        const auto expected = run (*reference, x, 512);
        for (int block : { 1, 7, 513, 4096 })
        {
            auto sat = makeSaturation (fs, start);
            sat->settings = moved;
            EXPECT_EQ (run (*sat, x, block), expected) << fs << " block " << block;
        }
    }
}

TEST (Saturation, SettingChangesGlideWithoutJumps)
{
    // A 200 Hz sine at -6 dBFS; halfway one group of settings jumps. Each case moves
    // the level one way only (or not at all), so with working glides no output step may
    // exceed the largest step of the steady output on either side by more than 25 %:
    // drive (30 ms per oversampled frame), mix and trim (20 ms), and the clean-below
    // frequency (per chunk; at mix 0 the split only turns the phase).
    struct Case { SaturationSettings from, to; };
    auto base = [] (int type, float driveDb, float mixP, float trimDb, float cleanBelowHz)
    {
        auto s = settingsFor (type, driveDb, mixP);
        s.sa_trim = trimDb;
        s.sa_x = cleanBelowHz;
        return s;
    };
    const Case cases[] = {
        { base (vl::dsp::tape, 0.0f, 100.0f, 0.0f, 20.0f), base (vl::dsp::tape, 24.0f, 100.0f, 0.0f, 20.0f) },
        { base (vl::dsp::tube, 18.0f, 0.0f, 0.0f, 20.0f), base (vl::dsp::tube, 18.0f, 100.0f, 0.0f, 20.0f) },
        { base (vl::dsp::tube, 6.0f, 100.0f, -6.0f, 20.0f), base (vl::dsp::tube, 6.0f, 100.0f, 9.0f, 20.0f) },
        { base (vl::dsp::transformer, 12.0f, 0.0f, 0.0f, 20.0f), base (vl::dsp::transformer, 12.0f, 0.0f, 0.0f, 400.0f) },
    };
    for (double fs : { 44100.0, 192000.0 })
    {
        for (const auto& c : cases)
        {
            const int n = (int) (0.6 * fs), half = n / 2;
            const auto x = sine (200.0, fs, n, 0.5);
            auto sat = makeSaturation (fs, c.from);
            std::vector<float> l = x, r = x;
            sat->process (l.data(), r.data(), half);
            sat->settings = c.to;
            for (int i = half; i < n; i += 256)
                sat->process (l.data() + i, r.data() + i, std::min (256, n - i));
            const double before = largestStep (l.data() + half / 2, half / 2);
            const double after = largestStep (l.data() + n - half / 4, half / 4);
            const double across = largestStep (l.data() + half - 64, (int) (0.1 * fs));
            EXPECT_LT (across, 1.25 * std::max (before, after)) << fs << " to type " << c.to.sa_type << " drive " << c.to.sa_drive;
        }
    }
}

TEST (Saturation, ProcessDoesNotAllocate)
{
    auto sat = makeSaturation (48000.0, settingsFor (vl::dsp::tape, 12.0f, 70.0f));
    auto l = whiteNoise (5000, 0.5, 1), r = l;
    ScopedAllocationCounter counter;
    for (int block : { 0, 1, 7, 512, 4096 })
    {
        sat->settings.sa_type = (sat->settings.sa_type + 1) % 3;
        sat->settings.sa_x += 40.0f;
        sat->process (l.data(), r.data(), block);
    }
    EXPECT_EQ (counter.allocations(), 0u);
}

TEST (Saturation, SilenceStaysSilent)
{
    for (int type : kTypes)
    {
        auto sat = makeSaturation (48000.0, settingsFor (type, 24.0f));
        const auto y = run (*sat, std::vector<float> (2048, 0.0f));
        EXPECT_EQ (peak (y.data(), (int) y.size()), 0.0) << type;
    }
}

} // namespace
