#pragma once

#include "core/ListenRequest.h"

// Short synthetic mixes for the chain builder's tests: a kick / bass / hat / pad
// loop and variants that are off in one obvious way.
namespace vl::test
{

enum class TrackKind
{
    balanced, // the plain loop
    bright, // hats and a top-end tilt far above any genre target
    boomy, // one bass note rings far louder than the rest
    dynamic, // loud kicks over a quiet bed: high peak-to-loudness ratio
    dense, // driven into a soft clipper: low peak-to-loudness ratio
    sparse, // no kick or bass: plucks and hats over a quiet pad, peaks above 100 Hz
    bassHeavy, // a long sub bass under the kick: the low end makes the peaks
    peaky, // sharp snare cracks on two and four far above the loop
    wide, // a loud pad spread far apart and an anti-phase layer: most of the mids and highs are side
    clipped, // the plain loop driven 9 dB into a hard clip: flat-topped peaks
    broken // a broken beat: kicks on one and the and of three, a snare with a 185 Hz body on two and four
};

// seconds of the loop at sampleRate, peaks at -3 dBFS, tempo 124 BPM.
ListenRequest makeTrack (TrackKind kind, double sampleRate = 48000.0, double seconds = 6.0);

} // namespace vl::test
