#include "dsp/Filters.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vl::dsp
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

double clampDesignFrequency (double w) noexcept
{
    return std::clamp (w, 1.0e-7, 0.98 * kPi);
}

double toW (double f, double fs) noexcept
{
    return 2.0 * kPi * f / fs;
}

// Poles by impulse invariance from the analog denominator (steps 1-2 of the match).
void matchPoles (const AnalogPrototype& p, double wc, double& a1, double& a2) noexcept
{
    const double omega0 = std::sqrt (p.den0 / p.den2);
    const double wp = std::min (omega0 * wc, 0.97 * kPi);
    const double zeta = p.den1 / (2.0 * std::sqrt (p.den0 * p.den2));
    const double r = std::exp (-zeta * wp);
    a2 = r * r;
    a1 = zeta <= 1.0 ? -2.0 * r * std::cos (std::sqrt (1.0 - zeta * zeta) * wp)
                     : -2.0 * r * std::cosh (std::sqrt (zeta * zeta - 1.0) * wp);
}

double analogPower (const AnalogPrototype& p, double omega) noexcept
{
    const double nr = p.num0 - p.num2 * omega * omega;
    const double ni = p.num1 * omega;
    const double dr = p.den0 - p.den2 * omega * omega;
    const double di = p.den1 * omega;
    return (nr * nr + ni * ni) / std::max (1.0e-300, dr * dr + di * di);
}
} // namespace

// Magnitude-matched second-order section after Vicanek, "Matched Second Order
// Digital Filters" (2016): impulse-invariant poles, zeros fitted to the analog
// magnitude at DC, Nyquist and one frequency in between.
Biquad matchBiquad (const AnalogPrototype& p, double w) noexcept
{
    const double wc = clampDesignFrequency (w);

    Biquad h;
    matchPoles (p, wc, h.a1, h.a2);

    const double A0 = (1.0 + h.a1 + h.a2) * (1.0 + h.a1 + h.a2);
    const double A1 = (1.0 - h.a1 + h.a2) * (1.0 - h.a1 + h.a2);
    const double A2 = -4.0 * h.a2;

    const double B0 = analogPower (p, 0.0) * A0;
    const double B1 = analogPower (p, kPi / wc) * A1;

    const double wm = std::min (wc, 0.85 * kPi);
    const double phi1 = std::sin (wm / 2.0) * std::sin (wm / 2.0);
    const double phi0 = 1.0 - phi1;
    const double phi2 = 4.0 * phi0 * phi1;
    const double B2 = (analogPower (p, wm / wc) * (A0 * phi0 + A1 * phi1 + A2 * phi2) - B0 * phi0 - B1 * phi1) / phi2;

    const double r0 = std::sqrt (std::max (B0, 0.0));
    const double r1 = std::sqrt (std::max (B1, 0.0));
    h.b1 = (r0 - r1) / 2.0;
    const double W = (r0 + r1) / 2.0;
    h.b0 = (W + std::sqrt (std::max (W * W + B2, 0.0))) / 2.0;
    h.b2 = h.b0 > 1.0e-30 ? -B2 / (4.0 * h.b0) : 0.0;
    return h;
}

Biquad invertBiquad (const Biquad& h) noexcept
{
    return { 1.0 / h.b0, h.a1 / h.b0, h.a2 / h.b0, h.b1 / h.b0, h.b2 / h.b0 };
}

double biquadPower (const Biquad& h, double w) noexcept
{
    const std::complex<double> z1 = std::polar (1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    const double num = std::norm (h.b0 + h.b1 * z1 + h.b2 * z2);
    const double den = std::norm (1.0 + h.a1 * z1 + h.a2 * z2);
    return num / std::max (1.0e-300, den);
}

Biquad peakMatched (double f, double gainDb, double q, double fs) noexcept
{
    const double A = std::pow (10.0, std::abs (gainDb) / 40.0);
    const Biquad boost = matchBiquad ({ 1.0, A / q, 1.0, 1.0, 1.0 / (A * q), 1.0 }, toW (f, fs));
    return gainDb >= 0.0 ? boost : invertBiquad (boost);
}

Biquad lowShelfMatched (double f, double gainDb, double q, double fs) noexcept
{
    const double A = std::pow (10.0, std::abs (gainDb) / 40.0);
    const double sqrtA = std::sqrt (A);
    const Biquad boost = matchBiquad ({ A * A, A * sqrtA / q, A, 1.0, sqrtA / q, A }, toW (f, fs));
    return gainDb >= 0.0 ? boost : invertBiquad (boost);
}

Biquad highShelfMatched (double f, double gainDb, double q, double fs) noexcept
{
    const double A = std::pow (10.0, -std::abs (gainDb) / 40.0);
    const double sqrtA = std::sqrt (A);
    const Biquad cut = matchBiquad ({ A, A * sqrtA / q, A * A, A, sqrtA / q, 1.0 }, toW (f, fs));
    return gainDb <= 0.0 ? cut : invertBiquad (cut);
}

Biquad lowPass2Matched (double f, double q, double fs) noexcept
{
    return matchBiquad ({ 1.0, 0.0, 0.0, 1.0, 1.0 / q, 1.0 }, toW (f, fs));
}

// (1 - A(z)) / 2 for a second-order all-pass A that turns by half a cycle at
// w: it lies on the circle |H - 1/2| = 1/2, touching 1 only at w. With
// alpha = w / (2q) the phase slope there matches the analog band-pass
// (alpha = sin w / (2q) would narrow it towards Nyquist).
Biquad bandPassCentred (double f, double q, double fs) noexcept
{
    const double w = clampDesignFrequency (toW (f, fs));
    const double alpha = w / (2.0 * q);
    const double norm = 1.0 / (1.0 + alpha);
    return { alpha * norm, 0.0, -alpha * norm, -2.0 * std::cos (w) * norm, (1.0 - alpha) * norm };
}

// Matched poles with the numerator fixed to g (1 - z^-1)^2, g set so the gain at
// the corner equals q as in the analog prototype.
Biquad highPass2Matched (double f, double q, double fs) noexcept
{
    const double wc = clampDesignFrequency (toW (f, fs));
    Biquad h;
    matchPoles ({ 0.0, 0.0, 1.0, 1.0, 1.0 / q, 1.0 }, wc, h.a1, h.a2);

    const double phi1 = std::sin (wc / 2.0) * std::sin (wc / 2.0);
    const double sumPlus = 1.0 + h.a1 + h.a2;
    const double sumMinus = 1.0 - h.a1 + h.a2;
    const double D = sumMinus * sumMinus * phi1 + sumPlus * sumPlus * (1.0 - phi1) - 16.0 * h.a2 * phi1 * (1.0 - phi1);
    const double g = std::sqrt (std::max (D, 0.0)) * q / (4.0 * phi1);
    h.b0 = g;
    h.b1 = -2.0 * g;
    h.b2 = g;
    return h;
}

// Unity at DC, the analog first-order magnitude at Nyquist.
Biquad lowPass1Matched (double f, double fs) noexcept
{
    const double wc = clampDesignFrequency (toW (f, fs));
    const double p = std::exp (-wc);
    const double ratio = kPi / wc;
    const double h = (1.0 + p) / std::sqrt (1.0 + ratio * ratio);
    return { ((1.0 - p) + h) / 2.0, ((1.0 - p) - h) / 2.0, 0.0, -p, 0.0 };
}

Biquad highPass1Matched (double f, double fs) noexcept
{
    const double wc = clampDesignFrequency (toW (f, fs));
    const double a1 = -std::exp (-wc);
    const double ratio = kPi / wc;
    const double h = ratio / std::sqrt (1.0 + ratio * ratio) * (1.0 - a1) / 2.0;
    return { h, -h, 0.0, a1, 0.0 };
}

double onePoleCoefficient (double seconds, double rate) noexcept
{
    return seconds <= 0.0 ? 0.0 : std::exp (-1.0 / (seconds * rate));
}

// Trapezoidal state-variable filter (Simper, "Linear trap integrated SVF").
SvfCoefficients svfCoefficients (double f, double q, double fs) noexcept
{
    const double fc = std::clamp (f, 1.0, 0.49 * fs);
    SvfCoefficients c;
    c.g = std::tan (kPi * fc / fs);
    c.k = 1.0 / q;
    c.a1 = 1.0 / (1.0 + c.g * (c.g + c.k));
    c.a2 = c.g * c.a1;
    c.a3 = c.g * c.a2;
    return c;
}

} // namespace vl::dsp
