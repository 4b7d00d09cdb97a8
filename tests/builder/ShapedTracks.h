#pragma once

#include "core/ListenRequest.h"

// Test loops whose long-term balance sits near a genre's tonal target, off in
// one way real pre-masters often are: the tracks on which the chain's tone is
// judged (the plain test loops are far from every target).
namespace vl::test
{

enum class ShapedKind
{
    denseTechno, // driven hard (low PLR), heavy sub and a slightly bright top, near the Techno target
    dull, // low-passed: the top falls away above 5 kHz, near the House target
    brightHats, // loud, spiky hats and a bright top end, near the Techno target
    darkAmbient, // no kick: plucks and pads, a low-mid build-up and a dark top, near the Ambient target
    widePads // very wide pads with a low-mid build-up, near the Deep House target
};

constexpr ShapedKind kShapedKinds[] = { ShapedKind::denseTechno, ShapedKind::dull, ShapedKind::brightHats,
    ShapedKind::darkAmbient, ShapedKind::widePads };

const char* shapedName (ShapedKind kind);

// seconds of the loop at sampleRate, peaks at -3 dBFS, 124 BPM.
ListenRequest makeShapedTrack (ShapedKind kind, double sampleRate = 48000.0, double seconds = 6.0);

} // namespace vl::test
