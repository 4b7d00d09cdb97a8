#pragma once

#include "dsp/Filters.h"

namespace vl::dsp
{

// Q of each section of a fourth-order Linkwitz-Riley split (k = sqrt 2).
constexpr double kLr4Q = 0.70710678118654752;

inline SvfCoefficients lr4Coefficients (double f, double fs) noexcept
{
    return svfCoefficients (f, kLr4Q, fs);
}

// One channel of a Linkwitz-Riley crossover: two cascaded low-pass and two
// cascaded high-pass sections sharing one set of coefficients. low + high equals
// the all-pass of a single section at the same frequency.
struct Lr4
{
    SvfState lowA, lowB, highA, highB;

    void split (const SvfCoefficients& c, double x, double& low, double& high) noexcept
    {
        low = svfTick (c, lowB, svfTick (c, lowA, x).low).low;
        high = svfTick (c, highB, svfTick (c, highA, x).high).high;
    }

    void reset() noexcept
    {
        lowA.reset();
        lowB.reset();
        highA.reset();
        highB.reset();
    }
};

// The phase of an Lr4 split, for branches that are not split there.
struct Lr4AllPass
{
    SvfState state;

    double process (const SvfCoefficients& c, double x) noexcept { return svfTick (c, state, x).allPass; }
    void reset() noexcept { state.reset(); }
};

// Two trapezoidal sections in lock step (left and right, or two independent
// sections of one path). Each lane is computed exactly as svfTick computes one
// section; the side-by-side layout lets the compiler run the two lanes as one SSE2
// instruction.
struct SvfPairState
{
    double ic1[2] = { 0.0, 0.0 }, ic2[2] = { 0.0, 0.0 };

    void reset() noexcept { ic1[0] = ic1[1] = ic2[0] = ic2[1] = 0.0; }
};

struct SvfPairOutputs
{
    double low[2], band[2], high[2], allPass[2];
};

// The coefficients of both lanes side by side, so that a loop holding them loads
// each as one pair.
struct SvfPairCoefficients
{
    double a1[2], a2[2], a3[2], k[2];
};

inline SvfPairCoefficients svfPairCoefficients (const SvfCoefficients& c0, const SvfCoefficients& c1) noexcept
{
    return { { c0.a1, c1.a1 }, { c0.a2, c1.a2 }, { c0.a3, c1.a3 }, { c0.k, c1.k } };
}

inline SvfPairOutputs svfTickPair (const SvfPairCoefficients& c, SvfPairState& s, const double (&x)[2]) noexcept
{
    SvfPairOutputs o;
    for (int ch = 0; ch < 2; ++ch)
    {
        const double t = x[ch] - s.ic2[ch];
        const double bp = c.a1[ch] * s.ic1[ch] + c.a2[ch] * t;
        const double lp = s.ic2[ch] + c.a2[ch] * s.ic1[ch] + c.a3[ch] * t;
        s.ic1[ch] = 2.0 * bp - s.ic1[ch];
        s.ic2[ch] = 2.0 * lp - s.ic2[ch];
        o.low[ch] = lp;
        o.band[ch] = bp;
        o.high[ch] = x[ch] - c.k[ch] * bp - lp;
        o.allPass[ch] = x[ch] - 2.0 * c.k[ch] * bp;
    }
    return o;
}

// Lane 0 with coefficients c0, lane 1 with c1.
inline SvfPairOutputs svfTickPair (const SvfCoefficients& c0, const SvfCoefficients& c1, SvfPairState& s,
                                   const double (&x)[2]) noexcept
{
    return svfTickPair (svfPairCoefficients (c0, c1), s, x);
}

inline SvfPairOutputs svfTickPair (const SvfCoefficients& c, SvfPairState& s, const double (&x)[2]) noexcept
{
    return svfTickPair (c, c, s, x);
}

// Lr4 for both channels at once, from two sections instead of four: low is the
// low-pass cascade and, since LP^2 + HP^2 is one section's all-pass when k = sqrt 2,
// high = all-pass - low. The same split as Lr4 up to rounding (about 1e-16 of the
// input's scale; the tests hold it to that).
struct Lr4Stereo
{
    SvfPairState first, second;

    void split (const SvfCoefficients& c, const double (&x)[2], double (&low)[2], double (&high)[2]) noexcept
    {
        const SvfPairOutputs a = svfTickPair (c, first, x);
        const SvfPairOutputs b = svfTickPair (c, second, a.low);
        for (int ch = 0; ch < 2; ++ch)
        {
            low[ch] = b.low[ch];
            high[ch] = a.allPass[ch] - low[ch];
        }
    }

    void reset() noexcept
    {
        first.reset();
        second.reset();
    }
};

// Lr4AllPass for both channels at once.

struct Lr4AllPassStereo
{
    SvfPairState state;

    void process (const SvfCoefficients& c, const double (&x)[2], double (&y)[2]) noexcept
    {
        const SvfPairOutputs o = svfTickPair (c, state, x);
        y[0] = o.allPass[0];
        y[1] = o.allPass[1];
    }
    void reset() noexcept { state.reset(); }
};

} // namespace vl::dsp
