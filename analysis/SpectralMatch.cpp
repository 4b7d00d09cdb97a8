#include "analysis/SpectralMatch.h"

#include "core/LoudnessMeter.h"
#include "dsp/Filters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vl
{

namespace
{
constexpr double kRangeDb = dsp::MatchCurve::kRangeDb;
constexpr int kSmoothPoints = 8; // Hann of 1/6 octave at half height, on the 1/48-octave grid
constexpr double kFloorFullDb = -60.0, kFloorNoneDb = -80.0;
constexpr double kBalanceLowHz = 100.0, kBalanceHighHz = 6300.0;
constexpr double kWidthDb = 3.0;
// Over this much above the mono frequency side may rise again, from not at all to fully.
constexpr double kMonoFadeOctaves = 1.0;
// The curve fades to 0 dB at its ends, 20 Hz and 20 kHz: over the 2/3 octave
// below 31.5 Hz and the 1/3 octave above 16 kHz, so nothing outside the bands
// the match is judged on is boosted.
constexpr int kLowEdgePoints = 8, kHighEdgePoints = 4;
// The curve's point j lies on grid point 4 j + kGridOffset.
constexpr int kGridOffset = 4 * dsp::MatchCurve::kFirstIndex - spectrumgrid::kFirstIndex;
static_assert (spectrumgrid::kPerOctave == 4 * 12 && kGridOffset >= 0
               && 4 * (dsp::MatchCurve::kPoints - 1) + kGridOffset < spectrumgrid::kPoints);

using GridLevels = std::array<double, spectrumgrid::kPoints>;

// A channel's levels (dB) smoothed over the points that hold content; -300 where none is near.
GridLevels smoothedDb (const std::vector<double>& psd, int points)
{
    GridLevels db {};
    for (int p = 0; p < spectrumgrid::kPoints; ++p)
    {
        double sum = 0.0, weights = 0.0;
        for (int m = -kSmoothPoints + 1; m < kSmoothPoints; ++m)
            if (const int q = p + m; q >= 0 && q < points)
            {
                const double w = 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * m / kSmoothPoints);
                sum += w * psd[(size_t) q];
                weights += w;
            }
        db[(size_t) p] = 10.0 * std::log10 (std::max (1.0e-30, weights > 0.0 ? sum / weights : 0.0));
    }
    return db;
}

struct Levels
{
    GridLevels mid, side; // relative to the mean mid level over 100 Hz - 6.3 kHz
    double sideMean;      // the side's mean over the same points, likewise
    int points;
};

double balanceMean (const GridLevels& db, int points) noexcept
{
    double sum = 0.0;
    int count = 0;
    for (int p = 0; p < points; ++p)
        if (const double f = spectrumgrid::hz (p); f >= kBalanceLowHz && f <= kBalanceHighHz)
        {
            sum += db[(size_t) p];
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

Levels levelsOf (const LongTermSpectrum& s)
{
    Levels l { smoothedDb (s.mid, s.points), smoothedDb (s.side, s.points), 0.0, s.points };
    const double reference = balanceMean (l.mid, s.points);
    for (int p = 0; p < spectrumgrid::kPoints; ++p)
    {
        l.mid[(size_t) p] -= reference;
        l.side[(size_t) p] -= reference;
    }
    l.sideMean = balanceMean (l.side, s.points);
    return l;
}

// 0 ... 1 as x goes from `none` to `full`, a raised cosine in between.
double fade (double x, double none, double full) noexcept
{
    const double t = std::clamp ((x - none) / (full - none), 0.0, 1.0);
    return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t);
}

double edgeWeight (int point) noexcept
{
    return fade (point, 0.0, kLowEdgePoints) * fade (dsp::MatchCurve::kPoints - 1 - point, 0.0, kHighEdgePoints);
}

float stored (double db) noexcept
{
    return (float) (std::round (std::clamp (db, -kRangeDb, kRangeDb) * 100.0) / 100.0);
}

// The correction of one channel at curve point j, before scaling: the
// difference less `held`, the part of it that is not to be matched.
double correctionAt (int j, const GridLevels& input, const GridLevels& reference, double held, int contentPoints) noexcept
{
    const int p = 4 * j + kGridOffset;
    if (p >= contentPoints)
        return 0.0;
    const double floorWeight = fade (std::min (input[(size_t) p], reference[(size_t) p]), kFloorNoneDb, kFloorFullDb);
    const double difference = std::clamp (reference[(size_t) p] - input[(size_t) p] - held, -kRangeDb, kRangeDb);
    return difference * floorWeight * edgeWeight (j);
}

using CurveGains = std::array<double, dsp::MatchCurve::kPoints>;

// Side at or under min (0 dB, mid) below monoHz; above it, what the side
// would rise over that comes back over kMonoFadeOctaves, so the curve stays smooth.
void holdMonoBass (const CurveGains& mid, CurveGains& side, double monoHz) noexcept
{
    if (monoHz <= 0.0)
        return;
    for (int j = 0; j < dsp::MatchCurve::kPoints; ++j)
    {
        const double held = std::min (0.0, mid[(size_t) j]);
        auto& s = side[(size_t) j];
        if (s > held)
            s = held + (s - held) * fade (std::log2 (dsp::MatchCurve::pointHz (j) / monoHz), 0.0, kMonoFadeOctaves);
    }
}

void store (const CurveGains& mid, const CurveGains& side, dsp::MatchCurve& curve) noexcept
{
    for (int j = 0; j < dsp::MatchCurve::kPoints; ++j)
    {
        curve.midDb[(size_t) j] = stored (mid[(size_t) j]);
        curve.sideDb[(size_t) j] = stored (side[(size_t) j]);
    }
}
} // namespace

double loudnessChangeDb (const dsp::MatchCurve& curve, const LongTermSpectrum& s) noexcept
{
    dsp::Biquad shelf, highPass;
    LoudnessMeter::designKWeighting (s.sampleRate, shelf, highPass);
    double before = 0.0, after = 0.0;
    for (int p = 0; p < s.points; ++p)
    {
        const double f = spectrumgrid::hz (p);
        const double w = juce::MathConstants<double>::twoPi * f / s.sampleRate;
        const double weight = dsp::biquadPower (shelf, w) * dsp::biquadPower (highPass, w) * spectrumgrid::widthHz (p);
        const double mid = s.mid[(size_t) p], side = s.side[(size_t) p];
        before += weight * (mid + side);
        after += weight * (mid * std::pow (10.0, curve.gainDbAt (false, f) / 10.0)
                           + side * std::pow (10.0, curve.gainDbAt (true, f) / 10.0));
    }
    return before > 0.0 && after > 0.0 ? 10.0 * std::log10 (after / before) : 0.0;
}

MatchDesign designMatch (const LongTermSpectrum& input, const LongTermSpectrum& reference, double percent,
                         double monoBelowHz)
{
    const auto in = levelsOf (input), ref = levelsOf (reference);
    const int content = std::min (in.points, ref.points);
    const double scale = std::clamp (percent, 0.0, 100.0) / 100.0;

    // Side follows the reference's side in shape, but its balance to mid moves
    // only so far toward the reference's.
    const double sideBalance = ref.sideMean - in.sideMean;
    const double width = std::clamp (sideBalance, -kWidthDb, kWidthDb);

    CurveGains mid {}, side {};
    MatchDesign d;
    d.widthDb = (float) (scale * width);
    for (int j = 0; j < dsp::MatchCurve::kPoints; ++j)
    {
        mid[(size_t) j] = scale * correctionAt (j, in.mid, ref.mid, 0.0, content);
        side[(size_t) j] = scale * correctionAt (j, in.side, ref.side, sideBalance - width, content);
    }
    holdMonoBass (mid, side, monoBelowHz);
    store (mid, side, d.curve);

    // Broadband, on mid and side alike: it moves no side against the rest.
    d.neutralGainDb = (float) -loudnessChangeDb (d.curve, input);
    for (int j = 0; j < dsp::MatchCurve::kPoints; ++j)
    {
        mid[(size_t) j] += d.neutralGainDb;
        side[(size_t) j] += d.neutralGainDb;
    }
    store (mid, side, d.curve);
    d.loudnessChangeDb = (float) loudnessChangeDb (d.curve, input);
    return d;
}

} // namespace vl
