#pragma once

#include "core/FinishingRender.h"

#include <cmath>
#include <optional>

namespace vl
{

// Where a finished programme should land: its integrated loudness, and the
// true peak that the file as written must stay under.
struct LoudnessTarget
{
    double lufs = -14.0;
    double ceilingDb = -1.0; // dBTP
};

// A level on the plan's grid of 1e-6 dB, far finer than anything heard. Its
// decimal text (six places at most) read back by any parser and snapped
// again is the same double, so a report's settings replay a plan bit for bit.
inline double onSettingsGrid (double db) { return std::round (db * 1.0e6) / 1.0e6; }

// The gains a plan tries, and the most a stored plan may hold (earlier plans went to +40 dB).
constexpr double kMinPlanGainDb = -60.0, kMaxPlanGainDb = 24.0;
constexpr double kMaxStoredGainDb = 40.0;

// The most limiting a plan takes, on average and at the deepest: past these
// more gain crushes the programme rather than making it louder.
constexpr double kMaxAverageReductionDb = 8.0, kMaxPeakReductionDb = 18.0;

// What held a plan under its target, if anything: the most gain, either bound
// on the limiting, or a limiter that more gain made no louder.
enum class PlanBound
{
    none,
    gain,
    averageReduction,
    peakReduction,
    noLouder
};

// Limiting heavier than either of these earns the user a note.
constexpr double kHeavyReductionDb = 4.0;
constexpr double kHeavyPlrDb = 7.0;

// How to start a plan: what is already known of the programme and of an earlier plan.
struct PlanStart
{
    std::optional<double> inputLufs; // the programme's integrated loudness, if measured
    std::optional<double> gainDb;    // a first gain to try
    std::optional<double> slope;     // LU of output per dB of gain near it (else estimated)
    double marginDb = 0.0;           // the limiter's ceiling this far under the target's
};

// The gain into the finishing limiter that lands the programme on a target.
struct LoudnessPlan
{
    // False when nothing of the programme passes the loudness gates (silence, or
    // shorter than 400 ms): the limiter then only holds the ceiling, at gain 0 dB.
    bool solved = false;
    dsp::LimiterSettings limiter; // the settings of the last render: the plan
    double inputLufs = -100.0;
    double lufs = -100.0;         // the last render's integrated loudness
    LimiterReduction reduction;   // the last render's
    double slope = 1.0;           // of loudness against gain near the plan
    int renders = 0;              // limiter renders it took
    PlanBound bound = PlanBound::none;

    // More than kHeavyReductionDb of peak reduction, or a peak-to-loudness
    // ratio (the ceiling over the loudness landed or asked, whichever is
    // lower, once the limiter works) under kHeavyPlrDb; and a target, to
    // 0.1 LU, that would need neither (the target itself when the limiting is
    // not heavy): at most the loudness landed, and at least the programme's
    // with its peaks on the ceiling.
    bool heavy = false;
    double gentleLufs = 0.0;
};

// Solves the gain with as few renders as it can (every gain and the ceiling on
// the settings grid): a secant on loudness against gain from the programme's
// own loudness, kept inside the bracket that the renders so far have found,
// and within the plan's bounds: a render whose limiting went past one counts
// as over the target by as much, so the plan stops at the bound it meets
// first. Done within 0.015 LU (0.2 dB of a limiting bound), after eight
// renders, at the gain's end, or when more gain made it no louder. The plan
// is the render that came closest, or where none within the bounds got to the
// target, the loudest within them with the least gain (rendered once more if
// it was not the last), so `lufs` tells how near it landed and `bound` what
// held it.
// Every render goes to `sink`, each from position 0, so after the call the
// sink has received the planned programme last. Offline;
// allocates.
LoudnessPlan planLoudness (ProgrammeSource& source, const LoudnessTarget& target, const PlanStart& start = {},
                           const FinishedChunk& sink = {});

// Integrated loudness (BS.1770-4) of a whole programme from its start.
double integratedLoudness (ProgrammeSource& source);

} // namespace vl
