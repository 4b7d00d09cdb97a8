#pragma once

// Magnitude-matched biquad designs and the trapezoidal state-variable section
// shared by the modules, the monitoring stage, the analysis and the builder.
// Pure functions of their arguments: any thread, no allocation.
namespace vl::dsp
{

// N(s) / D(s), normalised so the design frequency is 1 rad/s.
struct AnalogPrototype
{
    double num0, num1, num2, den0, den1, den2;
};

// b0 + b1 z^-1 + b2 z^-2 over 1 + a1 z^-1 + a2 z^-2.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Transposed direct form II state of one channel.
struct BiquadState
{
    double s1 = 0.0, s2 = 0.0;

    double process (const Biquad& h, double x) noexcept
    {
        const double y = h.b0 * x + s1;
        s1 = h.b1 * x - h.a1 * y + s2;
        s2 = h.b2 * x - h.a2 * y;
        return y;
    }

    void reset() noexcept { s1 = s2 = 0.0; }
};

// The coefficients of two sections side by side, one per lane of a BiquadPairState,
// so that a loop running several sections per sample loads each as one pair.
struct BiquadPair
{
    double b0[2], b1[2], b2[2], a1[2], a2[2];
};

inline BiquadPair biquadPair (const Biquad& lane0, const Biquad& lane1) noexcept
{
    return { { lane0.b0, lane1.b0 }, { lane0.b1, lane1.b1 }, { lane0.b2, lane1.b2 }, { lane0.a1, lane1.a1 }, { lane0.a2, lane1.a2 } };
}

// Two channels of BiquadState in lock step (left and right lanes). Each lane is
// computed exactly as BiquadState::process; the side-by-side layout lets the
// compiler run both lanes as one SSE2 instruction.
struct BiquadPairState
{
    double s1[2] = { 0.0, 0.0 }, s2[2] = { 0.0, 0.0 };

    void process (const Biquad& h, const double (&x)[2], double (&y)[2]) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            y[ch] = h.b0 * x[ch] + s1[ch];
            s1[ch] = h.b1 * x[ch] - h.a1 * y[ch] + s2[ch];
            s2[ch] = h.b2 * x[ch] - h.a2 * y[ch];
        }
    }

    // Each lane with its own coefficients.
    void process (const BiquadPair& h, const double (&x)[2], double (&y)[2]) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            y[ch] = h.b0[ch] * x[ch] + s1[ch];
            s1[ch] = h.b1[ch] * x[ch] - h.a1[ch] * y[ch] + s2[ch];
            s2[ch] = h.b2[ch] * x[ch] - h.a2[ch] * y[ch];
        }
    }

    // Lane 0 alone, for a single (mid or side) signal.
    double processFirst (const Biquad& h, double x) noexcept
    {
        const double y = h.b0 * x + s1[0];
        s1[0] = h.b1 * x - h.a1 * y + s2[0];
        s2[0] = h.b2 * x - h.a2 * y;
        return y;
    }

    void reset() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0; }
};

// w = 2 pi f / fs, the digital design frequency.
Biquad matchBiquad (const AnalogPrototype& p, double w) noexcept;
Biquad invertBiquad (const Biquad& h) noexcept;
double biquadPower (const Biquad& h, double w) noexcept;

Biquad peakMatched (double f, double gainDb, double q, double fs) noexcept;
Biquad lowShelfMatched (double f, double gainDb, double q, double fs) noexcept;
Biquad highShelfMatched (double f, double gainDb, double q, double fs) noexcept;
Biquad highPass2Matched (double f, double q, double fs) noexcept;
Biquad lowPass2Matched (double f, double q, double fs) noexcept;
// Band-pass that is exactly 1 (unity gain, zero phase) at f for any f below
// Nyquist and never above 1 elsewhere, so x + (G - 1) * band-pass(x) is a bell
// whose centre is exactly G and which never goes beyond G. Bilinear with the
// centre pre-warped; the bandwidth makes the phase slope at the centre equal the
// analog prototype's, which keeps the skirts close to it up to high frequencies.
Biquad bandPassCentred (double f, double q, double fs) noexcept;
Biquad lowPass1Matched (double f, double fs) noexcept;
Biquad highPass1Matched (double f, double fs) noexcept;

// exp(-1 / (seconds * rate)); 0 when seconds <= 0.
double onePoleCoefficient (double seconds, double rate) noexcept;

struct SvfCoefficients
{
    double g = 0.0, k = 1.0, a1 = 1.0, a2 = 0.0, a3 = 0.0;
};

struct SvfState
{
    double ic1 = 0.0, ic2 = 0.0;

    void reset() noexcept { ic1 = ic2 = 0.0; }
};

struct SvfOutputs
{
    double low, band, high, allPass;
};

// f is clamped to [1, 0.49 fs].
SvfCoefficients svfCoefficients (double f, double q, double fs) noexcept;

inline SvfOutputs svfTick (const SvfCoefficients& c, SvfState& s, double x) noexcept
{
    const double t = x - s.ic2;
    const double bp = c.a1 * s.ic1 + c.a2 * t;
    const double lp = s.ic2 + c.a2 * s.ic1 + c.a3 * t;
    s.ic1 = 2.0 * bp - s.ic1;
    s.ic2 = 2.0 * lp - s.ic2;
    return { lp, bp, x - c.k * bp - lp, x - 2.0 * c.k * bp };
}

} // namespace vl::dsp
