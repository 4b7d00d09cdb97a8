#pragma once

#include <algorithm>
#include <cmath>

// The pieces of a Kaiser-windowed sinc interpolator, shared by the true-peak
// meters' kernel and the finishing limiter's peak detector.
namespace vl::dsp
{

// Modified Bessel function of order 0, first 30 terms of its series.
inline double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    const double q = 0.25 * x * x;
    for (int k = 1; k < 30; ++k)
    {
        term *= q / ((double) k * k);
        sum += term;
    }
    return sum;
}

// sin(pi x) / (pi x), 1 at |x| < 1e-12.
inline double sinc (double x) noexcept
{
    constexpr double kPi = 3.14159265358979323846;
    return std::abs (x) < 1.0e-12 ? 1.0 : std::sin (kPi * x) / (kPi * x);
}

// Kaiser window at r in [-1, 1] (0 at the centre), 0 outside.
inline double kaiser (double r, double beta) noexcept
{
    return besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
}

} // namespace vl::dsp
