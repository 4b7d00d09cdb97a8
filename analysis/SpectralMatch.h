#pragma once

#include "analysis/PassageSpectrum.h"
#include "dsp/MatchCurve.h"

namespace vl
{

// A match of one file's tone to another's, ready to store and to build filters from.
struct MatchDesign
{
    dsp::MatchCurve curve;
    // The broadband gain (dB) included in the curve so that the input's loudness stays.
    float neutralGainDb = 0.0f;
    // How far side moved against mid on the whole (dB, within +-3; positive: wider).
    float widthDb = 0.0f;
    // What the curve still changes: the K-weighted loudness of the input's loudest
    // passages after the match less before, in LU (near 0 unless the range clips).
    float loudnessChangeDb = 0.0f;
};

// The correction of mid and side that moves the input's long-term spectra toward
// the reference's. Both spectra are smoothed to a sixth of an octave (Hann, in
// power) and taken relative to their own mid level over 100 Hz - 6.3 kHz, so
// the files' loudness does not count. Mid follows the reference's mid; side
// follows the reference's side in shape, while its balance to mid (the mean
// over the same band) moves by 3 dB at most: width is the stereo stage's to
// change, and a whole-band side move would spend the range the shape needs.
// The difference is held within +-12 dB and faded out where either file is near
// its noise floor (from 60 dB under that mid level to none at 80), past either
// file's Nyquist, and below 31.5 Hz and above 16 kHz toward the curve's ends;
// then scaled by percent (0 ... 100) and given the broadband gain that keeps the
// input's loudness. Below `monoBelowHz`, the chain's mono frequency (0: none),
// side is never raised, neither against that broadband gain nor against mid:
// the chain made the bass mono for clubs and vinyl, whatever the reference does
// there; over the octave above it the hold fades out. Both spectra must come
// from files that matchProblem() passes.
MatchDesign designMatch (const LongTermSpectrum& input, const LongTermSpectrum& reference, double percent = 100.0,
                         double monoBelowHz = 0.0);

// The change (LU) the curve makes to the K-weighted loudness of a spectrum.
double loudnessChangeDb (const dsp::MatchCurve& curve, const LongTermSpectrum& spectrum) noexcept;

} // namespace vl
