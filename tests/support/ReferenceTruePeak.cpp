/*
 * Measures a true peak by interpolating the signal to sixteen times its rate and keeping the
 * largest magnitude. The filter table is built once, on the first call, and each output is a
 * direct sum of products with one of its phases. Input positions outside the signal count as zero,
 * so an empty signal reads 0.
 */
#include "support/ReferenceTruePeak.h"

#include <algorithm>
#include <cmath>

namespace vl::test
{

namespace
{
constexpr int kFactor = 16;
constexpr int kTapsPerPhase = 64;

double besselI0 (double x)
{
    // Power series in which each term is the last times (x / 2k) squared. At x = 8 the terms stop
    // growing at k = 4 and are negligible long before k = 59.
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// taps[p][t]: output at (t0 + p / 16) from input t0 - t + 32 ... centred.
std::vector<std::vector<double>> design()
{
    const double pi = std::acos (-1.0);
    const int length = kFactor * kTapsPerPhase;
    const double centre = length / 2.0;
    std::vector<std::vector<double>> taps (kFactor, std::vector<double> (kTapsPerPhase));
    for (int p = 0; p < kFactor; ++p)
        for (int t = 0; t < kTapsPerPhase; ++t)
        {
            const double k = kFactor * t + p;
            // Distance from the filter's centre in input samples. For p = 0 it is a whole number,
            // zero at t = 32, so that phase returns the input samples themselves and the reading
            // is at least the sample peak, rounding aside.
            const double x = (k - centre) / kFactor;
            const double r = (k - centre) / centre;
            const double s = std::abs (x) < 1e-12 ? 1.0 : std::sin (pi * x) / (pi * x);
            taps[(size_t) p][(size_t) t] = s * besselI0 (8.0 * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (8.0);
        }
    return taps;
}
} // namespace

double referenceTruePeak (const float* x, int numSamples)
{
    static const auto taps = design();
    double largest = 0.0;
    // Outputs for every window that touches the signal.
    for (int n = 0; n < numSamples + kTapsPerPhase; ++n)
        for (int p = 0; p < kFactor; ++p)
        {
            double sum = 0.0;
            for (int t = 0; t < kTapsPerPhase; ++t)
            {
                const int i = n - t;
                if (i >= 0 && i < numSamples)
                    sum += taps[(size_t) p][(size_t) t] * x[i];
            }
            largest = std::max (largest, std::abs (sum));
        }
    return largest;
}

double referenceTruePeak (const std::vector<float>& x)
{
    return referenceTruePeak (x.data(), (int) x.size());
}

} // namespace vl::test
