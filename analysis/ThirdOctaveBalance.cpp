#include "analysis/ThirdOctaveBalance.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
// Bands by their index k: the mean is taken over 100 Hz - 6.3 kHz, the
// distance over 31.5 Hz - 16 kHz.
constexpr int kMeanFirst = -10, kMeanLast = 8;
constexpr int kDistanceFirst = -15, kDistanceLast = 12;

int bandOf (int k) noexcept { return k - ThirdOctaveBalance::kFirstIndex; }
} // namespace

double ThirdOctaveBalance::centreHz (int band) noexcept
{
    return 1000.0 * std::exp2 ((kFirstIndex + band) / 3.0);
}

WelchBands::WelchBands (int bins, double hzPerBin)
    : binHz (hzPerBin), midSum ((size_t) bins), sideSum ((size_t) bins)
{
}

void WelchBands::addFrame (const double* midPsd, const double* sidePsd) noexcept
{
    for (size_t k = 0; k < midSum.size(); ++k)
    {
        midSum[k] += midPsd[k];
        sideSum[k] += sidePsd[k];
    }
    ++count;
}

ThirdOctaveBalance WelchBands::balance() const
{
    return { relativeLevels (midSum), relativeLevels (sideSum) };
}

// Band power: each bin stands for the binHz around its centre and counts with
// the part of that which lies within the band's edges, so a band's power does
// not jump with how many bin centres it happens to hold (at 40 Hz, three or four).
std::array<float, ThirdOctaveBalance::kBands> WelchBands::relativeLevels (const std::vector<double>& psd) const
{
    const int lastBin = (int) psd.size() - 1;
    const double edge = std::exp2 (1.0 / 6.0);
    std::array<double, ThirdOctaveBalance::kBands> db {};
    for (int b = 0; b < ThirdOctaveBalance::kBands; ++b)
    {
        const double lo = ThirdOctaveBalance::centreHz (b) / edge, hi = ThirdOctaveBalance::centreHz (b) * edge;
        double power = 0.0;
        for (int k = std::max (1, (int) (lo / binHz)); k <= std::min (lastBin, (int) (hi / binHz) + 1); ++k)
        {
            const double overlap = std::min (hi, (k + 0.5) * binHz) - std::max (lo, (k - 0.5) * binHz);
            power += psd[(size_t) k] * std::max (0.0, overlap);
        }
        db[(size_t) b] = 10.0 * std::log10 (std::max (1.0e-24, power));
    }

    double mean = 0.0;
    for (int k = kMeanFirst; k <= kMeanLast; ++k)
        mean += db[(size_t) bandOf (k)];
    mean /= kMeanLast - kMeanFirst + 1;

    std::array<float, ThirdOctaveBalance::kBands> relative {};
    for (int b = 0; b < ThirdOctaveBalance::kBands; ++b)
        relative[(size_t) b] = (float) (db[(size_t) b] - mean);
    return relative;
}

double tonalDistanceDb (const ThirdOctaveBalance& a, const ThirdOctaveBalance& b) noexcept
{
    return tonalDistanceDb (a, b, 0.0);
}

double tonalDistanceDb (const ThirdOctaveBalance& a, const ThirdOctaveBalance& b, double sideFromHz) noexcept
{
    const auto kept = [sideFromHz] (int k) { return ThirdOctaveBalance::centreHz (bandOf (k)) * std::exp2 (-1.0 / 6.0) >= sideFromHz; };
    double sideA = 0.0, sideB = 0.0; // the kept side bands' own mean, where the mean lost some
    if (! kept (kMeanFirst))
    {
        int count = 0;
        for (int k = kMeanFirst; k <= kMeanLast; ++k)
            if (kept (k))
            {
                sideA += a.sideDb[(size_t) bandOf (k)];
                sideB += b.sideDb[(size_t) bandOf (k)];
                ++count;
            }
        sideA /= std::max (1, count);
        sideB /= std::max (1, count);
    }
    double sum = 0.0;
    int values = 0;
    for (int k = kDistanceFirst; k <= kDistanceLast; ++k)
    {
        const auto i = (size_t) bandOf (k);
        const double side = kept (k) ? std::pow (((double) a.sideDb[i] - sideA) - ((double) b.sideDb[i] - sideB), 2.0) : 0.0;
        sum += std::pow ((double) a.midDb[i] - b.midDb[i], 2.0) + side;
        values += kept (k) ? 2 : 1;
    }
    return std::sqrt (sum / values);
}

} // namespace vl
