/*
 * Works out the index ranges and noise scale for one bin ahead of time, so that measuring a
 * spectrum takes only differences of running sums. Sides are clamped first, then a short one is
 * replaced, and the scale comes last because it depends on the final ranges.
 */
#include "dsp/NarrowPeak.h"

namespace vl::dsp
{

namespace
{
// Sum of 1/j over bins [first, end): what a side holds of the spectrum P[j] = 1/j.
double pinkShare (int first, int end) noexcept
{
    double sum = 0.0;
    for (int j = first; j < end; ++j)
        sum += 1.0 / j;
    return sum;
}
} // namespace

PeakRegion PeakRegion::of (int bin, int lastBin, double sideRatio) noexcept
{
    PeakRegion r;
    r.lobeFirst = std::max (1, bin - 1);
    r.lobeEnd = std::min (lastBin, bin + 1) + 1;
    r.lobeBins = (float) (r.lobeEnd - r.lobeFirst);
    r.comparisonBins = (float) std::max (1.0, kComparisonWidth * bin);

    const int lowLast = bin - kGuardBins - 1, highFirst = bin + kGuardBins + 1;
    r.lowEnd = std::max (kLowestSideBin, lowLast + 1);
    // The low side first reaches six bins at bin 11 (3 .. 8); bin 10 has only 3 .. 7.
    r.lowFirst = std::max (kLowestSideBin, std::min ((int) std::floor (bin / sideRatio), lowLast - kMinSideBins + 1));
    r.highFirst = std::min (lastBin + 1, highFirst);
    r.highEnd = std::min (lastBin, std::max ((int) std::ceil (bin * sideRatio), highFirst + kMinSideBins - 1)) + 1;

    const bool hasLow = r.lowEnd - r.lowFirst >= kMinSideBins, hasHigh = r.highEnd - r.highFirst >= kMinSideBins;
    // noiseScale stays 0 here, which makes heightGate infinite, so passes() rejects the bin.
    if (! hasLow && ! hasHigh)
        return r;
    if (! hasLow)
    {
        r.lowFirst = r.highFirst;
        r.lowEnd = r.highEnd;
    }
    else if (! hasHigh)
    {
        r.highFirst = r.lowFirst;
        r.highEnd = r.lowEnd;
    }
    // For P[j] = A/j the sides sum to A times their shares, so noiseLevel gives exactly A/bin.
    // Neither share is zero, as both ranges now hold at least kMinSideBins bins.
    r.noiseScale = 1.0 / (pinkShare (r.lowFirst, r.lowEnd) * pinkShare (r.highFirst, r.highEnd) * (double) bin * bin);
    return r;
}

} // namespace vl::dsp
