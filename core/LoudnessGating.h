#pragma once

#include "core/LoudnessMeter.h"

#include <algorithm>

// The gates of BS.1770-4 (integrated loudness) and EBU Tech 3342 (loudness
// range), shared by the live meter, which keeps its values in histograms, and
// the whole-file meter, which keeps them exactly. Both describe their values by
// a query: sumAbove(gateLufs) gives the count and the power sum of the values
// whose loudness lies above the gate.
namespace vl::gating
{

constexpr double kAbsoluteGate = -70.0;

struct Sum
{
    double count = 0.0;
    double power = 0.0;
};

// Absolute gate -70 LUFS, relative gate 10 LU below the level above it;
// -100 when nothing passes.
template <typename SumAbove>
float integratedLoudness (SumAbove&& sumAbove) noexcept
{
    const Sum ungated = sumAbove (kAbsoluteGate);
    if (ungated.count <= 0.0)
        return LoudnessMeter::kNoReading;

    const double relativeGate = LoudnessMeter::loudnessOfPower (ungated.power / ungated.count) - 10.0;
    const Sum gated = sumAbove (std::max (relativeGate, kAbsoluteGate));
    return gated.count > 0.0 ? LoudnessMeter::loudnessOfPower (gated.power / gated.count) : LoudnessMeter::kNoReading;
}

// Short-term values pass above -70 LUFS and 20 LU below their power mean.
// False when 9 or fewer pass: the range is then 0.
template <typename SumAbove>
bool rangeGate (SumAbove&& sumAbove, double& gate, double& passing) noexcept
{
    const Sum ungated = sumAbove (kAbsoluteGate);
    if (ungated.count <= 9.0)
        return false;

    gate = std::max ((double) LoudnessMeter::loudnessOfPower (ungated.power / ungated.count) - 20.0, kAbsoluteGate);
    passing = sumAbove (gate).count;
    return passing > 9.0;
}

} // namespace vl::gating
