/*
 * Turns the pre-masters' loudnesses into one target per track, in input order: a first pass finds
 * the loudest, a second places each track against it.
 */
#include "tools/AlbumPlan.h"

#include "core/LoudnessMeter.h"
#include "core/LoudnessPlan.h"
#include "tools/LoudnessTargets.h"

#include <algorithm>

namespace vl::cli
{

std::vector<AlbumTrackPlan> planAlbum (const std::vector<double>& inputLufs, double targetLufs)
{
    const auto measured = [] (double lufs) { return lufs > LoudnessMeter::kNoReading; };
    double loudest = LoudnessMeter::kNoReading;
    for (double lufs : inputLufs)
        if (measured (lufs))
            loudest = std::max (loudest, lufs);

    std::vector<AlbumTrackPlan> plan;
    for (double lufs : inputLufs)
    {
        AlbumTrackPlan track { lufs, targetLufs, false };
        if (measured (lufs))
        {
            // Inputs of -12, -15 and -22 with a target of -14 lie 0, 3 and 10 under; they aim at
            // -14, -17 and -20 before the floor and the grid apply, and only the last is raised.
            const double under = loudest - lufs;
            track.raised = under > kAlbumRangeLu;
            // Never under the quietest target a track's own master takes.
            track.targetLufs = onSettingsGrid (std::max (kMinTargetLufs, targetLufs - std::min (under, kAlbumRangeLu)));
        }
        plan.push_back (track);
    }
    return plan;
}

} // namespace vl::cli
