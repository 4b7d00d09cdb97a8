#pragma once

#include <vector>

namespace vl::cli
{

// How far under the album's target its quietest track may land: a pre-master
// quieter than that, against the loudest, comes up to it (a mix bounced low
// should not make a whisper of its song).
constexpr double kAlbumRangeLu = 6.0;

struct AlbumTrackPlan
{
    double inputLufs = -100.0; // the pre-master's integrated loudness
    double targetLufs = 0.0;   // where its master lands, on the settings grid
    bool raised = false;       // brought up to the bottom of the range
};

// One loudness plan for a release: the loudest pre-master lands on
// `targetLufs`, every other as far under it as it is under the loudest, but
// no more than kAlbumRangeLu. A track with nothing above the gates (-100) does
// not count as the loudest and is planned at the target.
std::vector<AlbumTrackPlan> planAlbum (const std::vector<double>& inputLufs, double targetLufs);

} // namespace vl::cli
