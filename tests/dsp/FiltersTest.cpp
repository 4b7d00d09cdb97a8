#include "dsp/Filters.h"
#include "dsp/Lr4.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{

using namespace vl::dsp;
using vl::test::kTestRates;

constexpr double kPi = 3.14159265358979323846;

double powerDb (double power)
{
    return 10.0 * std::log10 (std::max (1.0e-30, power));
}

// Textbook analog power |N(jW)|^2 / |D(jW)|^2 at normalised frequency W.
double analogPower (double n0, double n1, double n2, double d0, double d1, double d2, double W)
{
    const double nr = n0 - n2 * W * W, ni = n1 * W, dr = d0 - d2 * W * W, di = d1 * W;
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

// Analog references written from the usual s-domain forms, independently of the
// code under test. A cut is the reciprocal of the equal boost.
double bellPower (double g, double q, double W)
{
    const double A = std::pow (10.0, std::abs (g) / 40.0);
    const double p = analogPower (1, A / q, 1, 1, 1 / (A * q), 1, W);
    return g >= 0 ? p : 1 / p;
}

double lowShelfPower (double g, double q, double W)
{
    // H(s) = A (s^2 + sqrt(A)/q s + A) / (A s^2 + sqrt(A)/q s + 1)
    const double A = std::pow (10.0, std::abs (g) / 40.0), r = std::sqrt (A);
    const double p = A * A * analogPower (A, r / q, 1, 1, r / q, A, W);
    return g >= 0 ? p : 1 / p;
}

double highShelfPower (double g, double q, double W)
{
    // H(s) = A (A s^2 + sqrt(A)/q s + 1) / (s^2 + sqrt(A)/q s + A)
    const double A = std::pow (10.0, std::abs (g) / 40.0), r = std::sqrt (A);
    const double p = A * A * analogPower (1, r / q, A, A, r / q, 1, W);
    return g >= 0 ? p : 1 / p;
}

struct DesignCase
{
    const char* name;
    std::function<Biquad (double f, double g, double q, double fs)> design;
    std::function<double (double g, double q, double W)> analog;
    std::vector<double> qs, gains;
    // Worst dB error allowed (see MatchesAnalogPrototype).
    double tightDb, looseDb;
};

const std::vector<DesignCase>& designCases ()
{
    static const std::vector<double> bellQs { 0.2, 0.5, 0.8, 2.0, 8.0 }, shelfQs { 0.3, 0.6, 1.0, 1.5 };
    static const std::vector<double> butterworthQs { 0.5098, 0.5412, 0.7071, 1.3066, 2.5629 };
    static const std::vector<double> gains { -12.0, -3.0, 1.0, 6.0, 12.0 }, noGain { 0.0 }, noQ { 1.0 };
    static const std::vector<DesignCase> cases {
        { "peak", [] (double f, double g, double q, double fs) { return peakMatched (f, g, q, fs); }, bellPower, bellQs,
            gains, 0.35, 2.3 },
        { "lowShelf", [] (double f, double g, double q, double fs) { return lowShelfMatched (f, g, q, fs); },
            lowShelfPower, shelfQs, gains, 0.55, 1.5 },
        { "highShelf", [] (double f, double g, double q, double fs) { return highShelfMatched (f, g, q, fs); },
            highShelfPower, shelfQs, gains, 0.55, 1.5 },
        { "lowPass2", [] (double f, double, double q, double fs) { return lowPass2Matched (f, q, fs); },
            [] (double, double q, double W) { return analogPower (1, 0, 0, 1, 1 / q, 1, W); }, butterworthQs, noGain,
            0.1, 1.5 },
        { "highPass2", [] (double f, double, double q, double fs) { return highPass2Matched (f, q, fs); },
            [] (double, double q, double W) { return analogPower (0, 0, 1, 1, 1 / q, 1, W); }, butterworthQs, noGain,
            0.1, 4.5 },
        { "lowPass1", [] (double f, double, double, double fs) { return lowPass1Matched (f, fs); },
            [] (double, double, double W) { return 1 / (1 + W * W); }, noQ, noGain, 0.45, 1.1 },
        { "highPass1", [] (double f, double, double, double fs) { return highPass1Matched (f, fs); },
            [] (double, double, double W) { return W * W / (1 + W * W); }, noQ, noGain, 0.4, 1.5 },
    };
    return cases;
}

// Every design against its analog prototype over design frequencies from 20 Hz to
// 0.45 fs, compared wherever the analog response is above -24 dB (deeper in a
// stop band a fraction of a dB means nothing). "Tight": design and test
// frequency both at most 0.4 of Nyquist. "Loose": anything up to 0.49 fs, where
// a second-order section cannot follow a prototype that continues past Nyquist.
// The tolerances are the matched method's own fitting error (three magnitude
// points; the first-order sections have only two) with about 15 % margin; a
// wrong prototype, Q mapping or pole placement misses by several dB.
TEST (Filters, MatchesAnalogPrototype)
{
    for (const auto& c : designCases ())
    {
        for (double fs : kTestRates)
        {
            double worstTight = 0.0, worstLoose = 0.0;
            for (double f = 20.0; f <= 0.45 * fs; f *= 1.5)
                for (double g : c.gains)
                    for (double q : c.qs)
                    {
                        const Biquad h = c.design (f, g, q, fs);
                        for (int k = 0; k < 120; ++k)
                        {
                            const double x = 10.0 * std::pow (0.49 * fs / 10.0, (k + 0.5) / 120.0);
                            const double analogDb = powerDb (c.analog (g, q, x / f));
                            if (analogDb < -24.0)
                                continue;
                            const double error = std::abs (powerDb (biquadPower (h, 2 * kPi * x / fs)) - analogDb);
                            double& worst = (f <= 0.2 * fs && x <= 0.2 * fs) ? worstTight : worstLoose;
                            worst = std::max (worst, error);
                        }
                    }
            EXPECT_LE (worstTight, c.tightDb) << c.name << " at " << fs;
            EXPECT_LE (worstLoose, c.looseDb) << c.name << " at " << fs;
        }
    }
}

// The matched method is exact at DC, Nyquist and its third match frequency (the
// design frequency below 0.85 pi): only rounding may differ there (low design
// frequencies cancel about 8 digits in the numerator fit, hence 1e-6).
TEST (Filters, ExactAtTheMatchPoints)
{
    for (const auto& c : designCases ())
    {
        const bool secondOrder = std::string (c.name).find ('1') == std::string::npos;
        const bool fixedNumerator = std::string (c.name) == "highPass2"; // matched at the corner only
        for (double fs : kTestRates)
            for (double f : { 50.0, 1000.0, 0.3 * fs })
                for (double g : c.gains)
                    for (double q : c.qs)
                    {
                        const Biquad h = c.design (f, g, q, fs);
                        const double wc = 2 * kPi * f / fs;
                        std::vector<double> points { wc };
                        if (!fixedNumerator)
                            points = secondOrder ? std::vector<double> { 1.0e-9, wc, kPi }
                                                 : std::vector<double> { 1.0e-9, kPi };
                        for (double w : points)
                        {
                            const double expected = c.analog (g, q, w / wc);
                            EXPECT_NEAR (biquadPower (h, w), expected, 1.0e-6 * std::max (1.0, expected))
                                << c.name << " f " << f << " g " << g << " q " << q << " w " << w << " fs " << fs;
                        }
                    }
    }
}

TEST (Filters, ZeroGainBellIsIdentity)
{
    for (double fs : kTestRates)
        for (double f : { 30.0, 1000.0, 15000.0 })
            for (double q : { 0.2, 0.8, 8.0 })
            {
                const Biquad h = peakMatched (f, 0.0, q, fs);
                // Numerator equals denominator (to rounding): the transfer function is 1.
                EXPECT_NEAR (h.b0, 1.0, 1.0e-9);
                EXPECT_NEAR (h.b1, h.a1, 1.0e-9);
                EXPECT_NEAR (h.b2, h.a2, 1.0e-9);
            }
}

// Cut and equal boost cascade to unity, in the frequency domain and sample by
// sample, also at the top clamp.
TEST (Filters, CutIsExactInverseOfBoost)
{
    using Design = Biquad (*) (double, double, double, double);
    const Design designs[] = { peakMatched, lowShelfMatched, highShelfMatched };
    for (Design design : designs)
        for (double fs : kTestRates)
            for (double f : { 40.0, 2000.0, 0.4 * fs, 0.6 * fs })
                for (double g : { 0.5, 6.0, 12.0 })
                {
                    const Biquad boost = design (f, g, 0.7, fs), cut = design (f, -g, 0.7, fs);
                    for (double w = 0.01; w < kPi; w += 0.1)
                        EXPECT_NEAR (biquadPower (boost, w) * biquadPower (cut, w), 1.0, 1.0e-9);

                    BiquadState a, b;
                    for (int i = 0; i < 256; ++i)
                    {
                        const double y = b.process (cut, a.process (boost, i == 0 ? 1.0 : 0.0));
                        EXPECT_NEAR (y, i == 0 ? 1.0 : 0.0, 1.0e-12) << "sample " << i;
                    }
                }
}

// Above 0.98 pi the design frequency is clamped: a bell at 23 kHz at 44.1 kHz is
// the bell at 0.98 of Nyquist, and every design stays stable up there.
TEST (Filters, ClampedAndStableNearNyquist)
{
    const Biquad above = peakMatched (23000.0, 9.0, 2.0, 44100.0);
    const Biquad atClamp = peakMatched (0.98 * 22050.0, 9.0, 2.0, 44100.0);
    EXPECT_NEAR (above.b0, atClamp.b0, 1.0e-9);
    EXPECT_NEAR (above.b1, atClamp.b1, 1.0e-9);
    EXPECT_NEAR (above.b2, atClamp.b2, 1.0e-9);
    EXPECT_NEAR (above.a1, atClamp.a1, 1.0e-9);
    EXPECT_NEAR (above.a2, atClamp.a2, 1.0e-9);

    for (const auto& c : designCases ())
        for (double fs : kTestRates)
            for (double f : { 0.45 * fs, 0.49 * fs, 0.6 * fs })
                for (double g : c.gains)
                    for (double q : c.qs)
                    {
                        const Biquad h = c.design (f, g, q, fs);
                        // Poles inside the unit circle (Jury conditions for a biquad).
                        EXPECT_LT (h.a2, 1.0) << c.name;
                        EXPECT_LT (std::abs (h.a1), 1.0 + h.a2) << c.name << " f " << f << " fs " << fs;

                        BiquadState s;
                        double tail = 0.0;
                        for (int i = 0; i < 4096; ++i)
                        {
                            const double y = s.process (h, i == 0 ? 1.0 : 0.0);
                            ASSERT_TRUE (std::isfinite (y)) << c.name;
                            if (i >= 4000)
                                tail = std::max (tail, std::abs (y));
                        }
                        EXPECT_LT (tail, 1.0e-6) << c.name << " f " << f << " q " << q << " fs " << fs;
                    }
}

// The centred band-pass the dynamic bells use: exactly 1 (unity, zero phase) at
// its centre at every design frequency up to 0.45 fs, never above 1, nothing
// at DC; and the bell x + (G - 1) band-pass(x) it makes follows the analog bell
// 1 + (G - 1) / (1 + jq (W - 1/W)) within 0.8 dB while design and test
// frequency stay below 0.2 fs (the bandwidth of the plain bilinear design,
// alpha = sin w / 2q, misses by up to 1.9 dB there).
TEST (Filters, CentredBandPassIsExactAtItsCentre)
{
    const auto response = [] (const Biquad& h, double w)
    {
        const std::complex<double> z1 = std::polar (1.0, -w), z2 = z1 * z1;
        return (h.b0 + h.b1 * z1 + h.b2 * z2) / (1.0 + h.a1 * z1 + h.a2 * z2);
    };
    for (double fs : kTestRates)
    {
        double worstBellDb = 0.0;
        for (double f = 10.0; f <= 0.45 * fs; f *= 1.25)
            for (double q : { 0.3, 0.8, 1.5, 4.0, 8.0 })
            {
                const Biquad h = bandPassCentred (f, q, fs);
                // 1e-7: at low, narrow centres numerator and denominator are about
                // 1e-5, so rounding of the evaluation reaches 1e-8.
                const std::complex<double> centre = response (h, 2 * kPi * f / fs);
                EXPECT_NEAR (centre.real (), 1.0, 1.0e-7) << f << " Hz q " << q << " at " << fs;
                EXPECT_NEAR (centre.imag (), 0.0, 1.0e-7) << f << " Hz q " << q << " at " << fs;
                EXPECT_NEAR (std::abs (response (h, 0.0)), 0.0, 1.0e-12);

                double largest = 0.0;
                for (int k = 0; k < 200; ++k)
                {
                    const double x = 10.0 * std::pow (0.5 * fs / 10.0, (k + 0.5) / 200.0);
                    const std::complex<double> H = response (h, 2 * kPi * x / fs);
                    largest = std::max (largest, std::abs (H));
                    if (f > 0.2 * fs || x > 0.2 * fs)
                        continue;
                    const double W = x / f;
                    const std::complex<double> analog = 1.0 / std::complex<double> (1.0, q * (W - 1.0 / W));
                    for (double g : { -12.0, 12.0 })
                    {
                        const double G = std::pow (10.0, g / 20.0);
                        worstBellDb = std::max (worstBellDb,
                            std::abs (20.0 * std::log10 (std::abs (1.0 + (G - 1.0) * H) / std::abs (1.0 + (G - 1.0) * analog))));
                    }
                }
                EXPECT_LE (largest, 1.0 + 1.0e-12) << f << " Hz q " << q << " at " << fs;
            }
        EXPECT_LE (worstBellDb, 0.8) << fs;
    }
}

// Steady-state amplitude of a sine through a per-sample process.
double sineGain (double freqHz, double fs, const std::function<double (double)>& tick)
{
    const int settle = (int)fs / 2, measure = (int)fs / 4;
    std::vector<float> out ((size_t)measure);
    for (int i = 0; i < settle + measure; ++i)
    {
        const double y = tick (std::sin (2 * kPi * freqHz * i / fs));
        if (i >= settle)
            out[(size_t)(i - settle)] = (float)y;
    }
    return vl::test::toneAmplitude (out.data (), measure, freqHz, fs);
}

TEST (Filters, SvfCoefficientsClampAndMatchCorner)
{
    for (double fs : kTestRates)
    {
        const SvfCoefficients above = svfCoefficients (0.7 * fs, 0.7, fs), top = svfCoefficients (0.49 * fs, 0.7, fs);
        EXPECT_EQ (above.g, top.g);
        EXPECT_EQ (above.a1, top.a1);
        const SvfCoefficients below = svfCoefficients (0.1, 0.7, fs), bottom = svfCoefficients (1.0, 0.7, fs);
        EXPECT_EQ (below.g, bottom.g);
        EXPECT_NEAR (svfCoefficients (fs / 4, 0.7, fs).g, 1.0, 1.0e-12); // tan (pi/4)

        // Trapezoidal integration keeps the analog value at the prewarped corner:
        // low-pass and high-pass both have gain q there.
        for (double q : { 0.5, 0.7071, 2.0 })
        {
            const double fc = 1000.0;
            const SvfCoefficients c = svfCoefficients (fc, q, fs);
            SvfState lowState, highState;
            EXPECT_NEAR (sineGain (fc, fs, [&] (double x) { return svfTick (c, lowState, x).low; }), q, 1.0e-3 * q);
            EXPECT_NEAR (sineGain (fc, fs, [&] (double x) { return svfTick (c, highState, x).high; }), q, 1.0e-3 * q);
        }
    }
}

// Linkwitz-Riley: low + high is the all-pass of one section (same samples), so
// the sum is flat; each branch is -6 dB at the crossover.
TEST (Filters, Lr4SumIsSingleSectionAllPass)
{
    const auto noise = vl::test::whiteNoise (4096, 0.5);
    for (double fs : kTestRates)
        for (double fc : { 80.0, 1000.0, 12000.0 })
        {
            const SvfCoefficients c = lr4Coefficients (fc, fs);
            Lr4 split;
            Lr4AllPass allPass;
            double worst = 0.0;
            for (float x : noise)
            {
                double low, high;
                split.split (c, x, low, high);
                worst = std::max (worst, std::abs (low + high - allPass.process (c, x)));
            }
            EXPECT_LT (worst, 1.0e-12) << fc << " at " << fs;

            for (double f : { fc / 4, fc, std::min (4 * fc, 0.2 * fs) })
            {
                Lr4 sumSplit;
                EXPECT_NEAR (sineGain (f, fs,
                                 [&] (double x)
                                 {
                                     double l, h;
                                     sumSplit.split (c, x, l, h);
                                     return l + h;
                                 }),
                    1.0, 1.0e-4)
                    << f << " at " << fs;
            }
            Lr4 lowSplit;
            EXPECT_NEAR (vl::test::toDb (sineGain (fc, fs,
                             [&] (double x)
                             {
                                 double l, h;
                                 lowSplit.split (c, x, l, h);
                                 return l;
                             })),
                -6.0206, 0.01);
        }
}

TEST (Filters, Lr4AboveTheClampActsAtTheClamp)
{
    const double fs = 48000.0;
    const SvfCoefficients above = lr4Coefficients (30000.0, fs), clamp = lr4Coefficients (0.49 * fs, fs);
    Lr4 a, b;
    for (float x : vl::test::whiteNoise (512, 0.5))
    {
        double la, ha, lb, hb;
        a.split (above, x, la, ha);
        b.split (clamp, x, lb, hb);
        ASSERT_EQ (la, lb);
        ASSERT_EQ (ha, hb);
    }
}

TEST (Filters, OnePoleCoefficient)
{
    EXPECT_EQ (onePoleCoefficient (0.0, 48000.0), 0.0);
    EXPECT_EQ (onePoleCoefficient (-1.0, 48000.0), 0.0);
    // After tau seconds of steps the remaining fraction is 1/e at every rate.
    for (double fs : kTestRates)
        EXPECT_NEAR (std::pow (onePoleCoefficient (0.01, fs), 0.01 * fs), std::exp (-1.0), 1.0e-9);
}

// The lane forms the modules run their stereo filters with: each lane must be
// exactly the single-channel section (same operations in the same order), and the
// two-section Lr4Stereo must give Lr4's bands to rounding. The worst case for the
// latter is a low crossover, where high = all-pass - low cancels: held to 1e-14, a
// few units in the last place of the input's scale (inputs up to 0.5; seen: 1.7e-15).
TEST (Filters, PairLanesMatchTheSingleChannelForms)
{
    const auto left = vl::test::whiteNoise (4096, 0.5, 3);
    const auto right = vl::test::whiteNoise (4096, 0.5, 4);
    for (double fs : kTestRates)
        for (double fc : { 20.0, 1000.0, 15000.0 })
        {
            const SvfCoefficients c = lr4Coefficients (fc, fs), other = svfCoefficients (2.5 * fc, 3.0, fs);
            const Biquad h = peakMatched (fc, 4.0, 0.7, fs);
            SvfState sl, sr;
            SvfPairState pair;
            BiquadState bl, br, single;
            BiquadPairState biquads, first;
            Lr4 lr4L, lr4R;
            Lr4Stereo lr4;
            double worstHigh = 0.0;
            for (size_t i = 0; i < left.size(); ++i)
            {
                const double x[2] = { left[i], right[i] };
                const SvfPairOutputs p = svfTickPair (c, other, pair, x);
                const SvfOutputs l = svfTick (c, sl, x[0]), r = svfTick (other, sr, x[1]);
                ASSERT_EQ (p.low[0], l.low);
                ASSERT_EQ (p.band[0], l.band);
                ASSERT_EQ (p.high[0], l.high);
                ASSERT_EQ (p.allPass[0], l.allPass);
                ASSERT_EQ (p.low[1], r.low);
                ASSERT_EQ (p.band[1], r.band);
                ASSERT_EQ (p.high[1], r.high);
                ASSERT_EQ (p.allPass[1], r.allPass);

                double y[2];
                biquads.process (h, x, y);
                ASSERT_EQ (y[0], bl.process (h, x[0]));
                ASSERT_EQ (y[1], br.process (h, x[1]));
                ASSERT_EQ (first.processFirst (h, x[0]), single.process (h, x[0]));

                double low[2], high[2], lowL, highL, lowR, highR;
                lr4.split (c, x, low, high);
                lr4L.split (c, x[0], lowL, highL);
                lr4R.split (c, x[1], lowR, highR);
                ASSERT_EQ (low[0], lowL);
                ASSERT_EQ (low[1], lowR);
                worstHigh = std::max ({ worstHigh, std::abs (high[0] - highL), std::abs (high[1] - highR) });
            }
            EXPECT_LT (worstHigh, 1.0e-14) << fc << " at " << fs;
        }
}

} // namespace
