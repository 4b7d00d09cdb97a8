/*
 * Isolates one band of a stereo signal in place with a high-pass followed by a low-pass. process
 * calls select only when the band differs from the one in use, because select recomputes the
 * coefficients and clears the filter states. prepare marks no band as in use, so the next process
 * call designs the filters for the new rate.
 */
#include "core/BandSolo.h"

#include <algorithm>

namespace vl
{

namespace
{
// A slope at the very ends of the range would only colour the band.
constexpr double kLowestSlopeHz = 25.0, kHighestSlopeHz = 19000.0;
constexpr double kLowestEdgeHz = 20.0, kHighestEdgeRatio = 0.45;
} // namespace

void BandSolo::prepare (double rate) noexcept
{
    sampleRate = rate;
    bandInUse = -1;
}

void BandSolo::select (int band) noexcept
{
    bandInUse = band;
    highPassOn = band > 0 && kLowEdgeHz[band] > kLowestSlopeHz;
    lowPassOn = band > 0 && kHighEdgeHz[band] < kHighestSlopeHz;
    if (band > 0)
    {
        const auto low = dsp::lr4Coefficients (std::max (kLowEdgeHz[band], kLowestEdgeHz), sampleRate);
        // The cap keeps the corner below half the sample rate: at 44.1 kHz band 5's 20000 Hz
        // becomes 19845 Hz.
        const auto high = dsp::lr4Coefficients (std::min (kHighEdgeHz[band], kHighestEdgeRatio * sampleRate), sampleRate);
        highPass = dsp::svfPairCoefficients (low, low);
        lowPass = dsp::svfPairCoefficients (high, high);
    }
    highPassA.reset();
    highPassB.reset();
    lowPassA.reset();
    lowPassB.reset();
}

// Each slope is two cascaded trapezoidal sections of Q 1/sqrt 2 (Linkwitz-Riley).
void BandSolo::process (float* left, float* right, int n, int band) noexcept
{
    // select indexes the edge tables with this value, so it is clamped first; it can then never
    // equal the -1 left by prepare.
    band = std::clamp (band, 0, kNumSoloBands - 1);
    if (band != bandInUse)
        select (band);
    if (band == 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        double x[2] = { left[i], right[i] };
        if (highPassOn)
        {
            // Both sections share coefficients but need their own state, since the second filters
            // the first one's output.
            const auto a = dsp::svfTickPair (highPass, highPassA, x);
            const auto b = dsp::svfTickPair (highPass, highPassB, a.high);
            x[0] = b.high[0];
            x[1] = b.high[1];
        }
        if (lowPassOn)
        {
            const auto a = dsp::svfTickPair (lowPass, lowPassA, x);
            const auto b = dsp::svfTickPair (lowPass, lowPassB, a.low);
            x[0] = b.low[0];
            x[1] = b.low[1];
        }
        left[i] = (float) x[0];
        right[i] = (float) x[1];
    }
}

} // namespace vl
