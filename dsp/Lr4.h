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

} // namespace vl::dsp
