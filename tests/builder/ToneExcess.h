#pragma once

#include "analysis/ChainSettings.h"
#include "analysis/TrackAnalysis.h"
#include "builder/BuildChain.h"
#include "core/ListenRequest.h"

#include <array>

// How far a balance lies from a genre's target: the measure the chain's tone is
// judged by, shared by the tests and the survey over every setting.
namespace vl::test
{

// The summed excess (dB) beyond the tolerance zones over the bands the EQ
// corrects, 30 Hz - 16 kHz (below and above, the high- and low-pass set the
// balance, the same at every intensity): each band's level against the target,
// relative to the mean over 100 Hz - 6.3 kHz and smoothed 1/4, 1/2, 1/4 over
// its neighbours (the balance as the EQ reads it), beyond the zone's half width
// at its centre.
double excessBeyondZones (const TrackAnalysis& a, const ChainSettings& cs);
// The same per band, signed (above the zone > 0, below < 0; 0 inside and
// outside 30 Hz - 16 kHz).
std::array<double, kNumBands> excessPerBand (const TrackAnalysis& a, const ChainSettings& cs);

// The track through the chain built for it with the capture, as the processor
// runs it, and the excess of its balance measured as LISTEN measures the input.
struct Heard
{
    BuildResult built;
    double excess;
    TrackAnalysis out;
};
Heard throughChain (const ListenRequest& audio, const TrackAnalysis& analysis, const ChainSettings& cs);

// Recipe sets taken in turn over the genres and styles: each alone, two
// together, and none.
constexpr int kRecipeSets[] = { 0, 1 << kWarmth, 1 << kTameHarshness, 1 << kLoudAndDense,
    (1 << kCleanerLowEnd) | (1 << kStereoClarity), 1 << kKeepDynamics, 1 << kMorePunch, 1 << kVinylPrep };

} // namespace vl::test
