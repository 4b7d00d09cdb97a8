#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace vl::dsp
{

// The gains a reference match applies to mid and to side: what a report stores
// and a replay rebuilds the same filters from. Gains in dB at 121 points a
// twelfth of an octave apart, 1000 * 2^(j / 12) Hz for j = -68 ... 52 (19.7 Hz
// to 20.2 kHz; every fourth point is an ISO third-octave centre, 20 Hz to
// 20 kHz), each read to the nearest 0.01 dB so that values written with two
// decimals replay exactly. Between points the gain follows a Catmull-Rom spline
// in log frequency; beyond the ends it holds the end point's. No gain lies
// beyond +-12 dB.
struct MatchCurve
{
    static constexpr int kPoints = 121;
    static constexpr int kFirstIndex = -68;
    static constexpr int kPointsPerBand = 4; // points per third of an octave
    static constexpr float kRangeDb = 12.0f;

    std::array<float, kPoints> midDb {}, sideDb {};

    // 1000 * 2^((kFirstIndex + point) / 12).
    static double pointHz (int point) noexcept;

    // A gain as the filters use it: dB to the nearest 0.01.
    static double quantisedDb (float db) noexcept;

    // The gain (dB) at hz of the mid (side false) or side curve.
    double gainDbAt (bool side, double hz) const noexcept;

    // The gain at ISO third-octave band b (0 ... 30: 20 Hz ... 20 kHz), as stored.
    float bandDb (bool side, int band) const noexcept { return (side ? sideDb : midDb)[(size_t) (band * kPointsPerBand)]; }

    // {"midDb": [121 gains], "sideDb": [121 gains]}, each to 0.01 dB, as a report stores it.
    juce::var toVar() const;
    // Reads toVar()'s form into `curve`: false, and `curve` untouched, unless
    // both lists hold 121 finite gains within the range.
    static bool fromVar (const juce::var& stored, MatchCurve& curve);
};

} // namespace vl::dsp
