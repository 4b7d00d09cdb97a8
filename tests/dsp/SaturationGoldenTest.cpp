#include "dsp/Saturation.h"

#include "support/NamedCase.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

// Saturation against a reference spectrum worked out from its definition, with
// nothing taken from the module or the shared filter code. For a steady sine the
// driven path is a sine of known amplitude (the clean-below split, the tilt and
// the type emphasis set it), the curve turns it into harmonics (a Fourier series of
// the curve over one period), and the de-emphasis, inverse tilt, DC blocker, head
// bump and trim scale each harmonic. The oversampler is taken as ideal: it passes
// what lies below the base rate's Nyquist frequency and removes the rest.
// A wrong sign or corner in any emphasis filter changes how hard a frequency is
// driven, and so the levels of its harmonics.
namespace
{

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// A first-order section (b0 + b1 z^-1) / (1 + a1 z^-1) at frequency f.
struct FirstOrder
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;

    Complex at (double f, double fs) const
    {
        const Complex z1 = std::polar (1.0, -2.0 * kPi * f / fs);
        return (b0 + b1 * z1) / (1.0 + a1 * z1);
    }
};

FirstOrder tiltOf (double tone, double fs)
{
    const double d = std::pow (10.0, 3.0 * (tone / 100.0) / 20.0);
    const double g = std::tan (kPi * std::min (0.45 * fs, 800.0) / fs);
    return { (d + g / d) / (g + 1.0), (g / d - d) / (g + 1.0), (g - 1.0) / (g + 1.0) };
}

FirstOrder emphasisOf (int type, double fs)
{
    if (type == vl::dsp::tape)
    {
        const double m = std::pow (10.0, 5.0 / 20.0);
        const double o = std::tan (kPi * std::min (0.45 * fs, 3000.0) / fs);
        return { (o + m) / (o + 1.0), (o - m) / (o + 1.0), (o - 1.0) / (o + 1.0) };
    }
    if (type == vl::dsp::transformer)
    {
        const double r = std::pow (10.0, 4.0 / 20.0);
        const double o = std::tan (kPi * std::min (0.45 * fs, 120.0) / fs);
        return { (r * o + 1.0) / (o + 1.0), (r * o - 1.0) / (o + 1.0), (o - 1.0) / (o + 1.0) };
    }
    return {};
}

FirstOrder dcBlockerOf (double fs)
{
    const double wc = 2.0 * kPi * 7.0 / fs;
    const double a1 = -std::exp (-wc);
    const double h = (kPi / wc) / std::sqrt (1.0 + (kPi / wc) * (kPi / wc)) * (1.0 - a1) / 2.0;
    return { h, -h, a1 };
}

// Tape's head bump: the analog bell (55 Hz, +0.8 dB, Q 0.9) that its filter matches.
double headBumpGain (int type, double f)
{
    if (type != vl::dsp::tape)
        return 1.0;
    const double A = std::pow (10.0, 0.8 / 40.0), q = 0.9;
    const Complex s (0.0, f / 55.0);
    return std::abs ((1.0 + (A / q) * s + s * s) / (1.0 + s / (A * q) + s * s));
}

// Magnitudes of the fourth-order Linkwitz-Riley split of trapezoidal sections at fc.
double splitHighGain (double f, double fc, double fs)
{
    const double w = std::pow (std::tan (kPi * f / fs) / std::tan (kPi * fc / fs), 4.0);
    return w / (1.0 + w);
}

double splitLowGain (double f, double fc, double fs) { return 1.0 / (1.0 + std::pow (std::tan (kPi * f / fs) / std::tan (kPi * fc / fs), 4.0)); }

double curve (int type, double x)
{
    if (type == vl::dsp::tape)
        return (std::tanh (x + 0.12) - std::tanh (0.12)) / (1.0 - std::tanh (0.12) * std::tanh (0.12));
    if (type == vl::dsp::tube)
        return std::tanh (x) + 0.18 * std::tanh (x) * std::tanh (x);
    return x / std::cbrt (1.0 + std::abs (x) * std::abs (x) * std::abs (x));
}

struct Setting
{
    int type;
    double drive, tone, mix, trim; // dB, %, %, dB
};

constexpr int kHarmonics = 5;

// Expected output amplitudes of the fundamental and harmonics 2 ... kHarmonics for a
// sine of amplitude a at f; 0 for those the oversampler removes.
std::vector<double> expectedSpectrum (const Setting& s, double a, double f, double fs)
{
    const double cleanBelow = 20.0;
    const double driven = a * splitHighGain (f, cleanBelow, fs) * std::abs (tiltOf (s.tone, fs).at (f, fs))
                          * std::abs (emphasisOf (s.type, fs).at (f, fs));
    const double k = 0.5 * std::pow (10.0, s.drive / 20.0), mix = s.mix / 100.0;

    // Fourier series of the mixed curve output over one period of the driven sine.
    constexpr int points = 8192;
    std::vector<Complex> series (kHarmonics + 1);
    for (int m = 0; m < points; ++m)
    {
        const double theta = 2.0 * kPi * m / points;
        const double v = driven * std::sin (theta);
        const double y = (curve (s.type, k * v) / k - v) * mix + v;
        for (int h = 1; h <= kHarmonics; ++h)
            series[(size_t) h] += y * std::polar (2.0 / points, -h * theta);
    }

    std::vector<double> out (kHarmonics + 1, 0.0);
    const auto tilt = tiltOf (s.tone, fs), emphasis = emphasisOf (s.type, fs), dc = dcBlockerOf (fs);
    for (int h = 1; h <= kHarmonics; ++h)
    {
        const double fh = h * f;
        if (fh >= 0.5 * fs)
            continue;
        double post = std::pow (10.0, s.trim / 20.0) * headBumpGain (s.type, fh) / std::abs (tilt.at (fh, fs))
                      / std::abs (emphasis.at (fh, fs));
        if (s.type != vl::dsp::transformer)
            post *= std::abs (dc.at (fh, fs));
        out[(size_t) h] = std::abs (series[(size_t) h]) * post;
    }
    // The clean low band adds the little of the fundamental that lies below the split.
    out[1] += a * splitLowGain (f, cleanBelow, fs);
    return out;
}

using GoldenCase = vl::test::NamedCase<Setting>;

class SaturationGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P (SaturationGolden, HarmonicsMatchTheReferenceSpectrum)
{
    const auto& c = GetParam();
    // The channels are driven at different levels: each is shaped on its own.
    const double amplitudes[2] = { 0.25, 0.1 };
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (double f : { 200.0, 1000.0, 5000.0 })
        {
            vl::dsp::Saturation module;
            module.settings = { c.data.type, (float) c.data.drive, (float) c.data.tone, 20.0f, (float) c.data.mix,
                                (float) c.data.trim };
            module.prepare (fs, 512);

            // Half a second to settle (the DC blocker), then exactly one second, so every
            // whole-Hz component has whole periods in the window.
            const int settle = (int) (0.5 * fs), window = (int) fs;
            const auto out = vl::test::processed (module,
                                                  { vl::test::sine (f, fs, settle + window, amplitudes[0]),
                                                    vl::test::sine (f, fs, settle + window, amplitudes[1]) },
                                                  512);

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto expected = expectedSpectrum (c.data, amplitudes[ch], f, fs);
                const auto& channel = ch == 0 ? out.left : out.right;
                for (int h = 1; h <= kHarmonics && h * f < 0.45 * fs; ++h)
                {
                    const double measured = vl::test::toneAmplitude (channel.data() + settle, window, h * f, fs);
                    const double want = expected[(size_t) h];
                    // 0.02 dB on what stands clear of the noise floor; below -100 dBFS, just as quiet.
                    EXPECT_NEAR (measured, want, std::max (0.0023 * want, 1.0e-5))
                        << c.name << ", channel " << ch << ", " << f << " Hz at " << fs << " Hz, harmonic " << h
                        << ": measured " << vl::test::toDb (measured) << " dB, expected " << vl::test::toDb (want) << " dB";
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, SaturationGolden,
    ::testing::Values (GoldenCase { "TapeFlat", { vl::dsp::tape, 12.0, 0.0, 100.0, 0.0 } },
                       GoldenCase { "TapeTopDriven", { vl::dsp::tape, 12.0, 100.0, 100.0, -2.0 } },
                       GoldenCase { "TubeBottomDriven", { vl::dsp::tube, 15.0, -100.0, 100.0, 0.0 } },
                       GoldenCase { "TubeHalfTiltHalfMix", { vl::dsp::tube, 9.0, 50.0, 50.0, 3.0 } },
                       GoldenCase { "TransformerFlat", { vl::dsp::transformer, 12.0, 0.0, 100.0, 0.0 } },
                       GoldenCase { "TransformerTopDriven", { vl::dsp::transformer, 18.0, 100.0, 100.0, 0.0 } }),
    vl::test::CaseName());

} // namespace
