/*
 * Works out once, for one FFT size and rate, which bins feed each grid point and with what weight,
 * so that add() is a plain weighted sum. The points with a value run unbroken from 0, as the
 * constructor stops at the first one past Nyquist.
 */
#include "analysis/SpectrumGrid.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace spectrumgrid
{
double hz (int point) noexcept
{
    return 1000.0 * std::exp2 ((double) (kFirstIndex + point) / kPerOctave);
}

// Spans half a step to either side, so neighbouring widths meet without gaps: about 14.4 Hz at 1
// kHz.
double widthHz (int point) noexcept
{
    return hz (point) * (std::exp2 (0.5 / kPerOctave) - std::exp2 (-0.5 / kPerOctave));
}
} // namespace spectrumgrid

GridMap::GridMap (int fftSize, double sampleRate)
{
    const double binHz = sampleRate / fftSize;
    const int lastBin = fftSize / 2;
    const double halfStep = std::exp2 (0.5 / spectrumgrid::kPerOctave);

    // The leading 0 lets add() read firstTap[p + 1] for the last point too.
    firstTap.push_back (0);
    for (int p = 0; p < spectrumgrid::kPoints; ++p)
    {
        const double f = spectrumgrid::hz (p);
        if (f * halfStep > lastBin * binHz)
            break;
        const int first = (int) std::ceil (f / halfStep / binHz);
        const int last = (int) std::ceil (f * halfStep / binHz) - 1; // bins in [f / step, f * step)
        if (last >= first)
        {
            for (int b = first; b <= last; ++b)
                taps.push_back ({ b, 1.0 / (last - first + 1) });
        }
        else
        {
            // A point at bin position 8.47 takes 0.53 of bin 8 and 0.47 of bin 9.
            const double at = f / binHz;
            const int below = std::min ((int) at, lastBin - 1);
            taps.push_back ({ below, below + 1 - at });
            taps.push_back ({ below + 1, at - below });
        }
        firstTap.push_back ((int) taps.size());
        ++count;
    }
}

void GridMap::add (const double* binPsd, double* grid) const noexcept
{
    for (int p = 0; p < count; ++p)
    {
        double v = 0.0;
        for (int t = firstTap[(size_t) p]; t < firstTap[(size_t) p + 1]; ++t)
            v += taps[(size_t) t].weight * binPsd[taps[(size_t) t].bin];
        grid[p] += v;
    }
}

} // namespace vl
