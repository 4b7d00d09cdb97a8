#pragma once

#include "analysis/TrackAnalysis.h"
#include "core/ListenRequest.h"

namespace vl
{

// Turns a capture into its analysis record: loudness, peaks, third-octave
// balance, stereo per band, bass-note peaks, short-frame statistics, narrow
// resonances, crest factors and peak-envelope percentiles. A pure function of
// its input; runs on the worker thread and allocates its own buffers. Captures
// shorter than 3 s, or without signal, come back with valid = 0.
TrackAnalysis analyseTrack (const ListenRequest& capture, bool isLearnCapture);

// Transform sizes used for a sample rate: long-term spectrum and short frames.
int longTermFftSize (double sampleRate) noexcept;
int shortFrameFftSize (double sampleRate) noexcept;

// The long-term spectrum as LISTEN measures it: only `bandLevel`,
// `bandSideToMid`, `bandCorrelation` and the bass-note peaks of `a` are written.
// False when no frame has signal. The chain builder measures its renders with
// it. Allocates.
bool measureLongTermSpectrum (const float* left, const float* right, int numSamples, double sampleRate,
                              TrackAnalysis& a);

// Median crest factors (dB) of 50 ms blocks below and above 150 Hz: the
// `lowCrest` / `highCrest` measure, also used by the chain builder. Allocates.
void measureCrestFactors (const float* left, const float* right, int numSamples, double sampleRate,
                          float& lowCrest, float& highCrest);

} // namespace vl
