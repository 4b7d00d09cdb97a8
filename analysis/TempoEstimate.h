#pragma once

#include <memory>

namespace vl
{

// What the tempo is taken as when a recording has no steady beat (silence, a
// drone, noise) or is too short to tell: a host's own default.
constexpr double kFallbackBpm = 120.0;

struct TempoEstimate
{
    double bpm = kFallbackBpm;
    bool found = false; // false: no steady beat, and bpm is kFallbackBpm
};

// estimateTempo as the recording streams by, in blocks of any length: only the
// onset envelope (100 values a second) and one window of samples are kept.
// The same result as estimateTempo on the whole recording. Allocates.
class TempoEstimator
{
public:
    explicit TempoEstimator (double sampleRate);
    ~TempoEstimator();

    void add (const float* left, const float* right, int numSamples);
    TempoEstimate finish();

private:
    struct OnsetFlux;
    std::unique_ptr<OnsetFlux> flux;
    double sampleRate;
};

// The tempo of a recording from the autocorrelation of its onset envelope
// (spectral flux of band amplitudes in 10 ms frames) over 60-200 BPM. Of two readings an
// octave apart the one within 80-160 BPM is taken when the recording holds it
// at least 60 % as strongly as the stronger (a 174 BPM break reads 87; a
// 70 BPM kick with nothing between its beats stays 70). `right` may be `left`.
// A pure function of the samples and the rate; never NaN, whatever the input
// holds. Allocates; about 75 ms of CPU per minute of 48 kHz stereo.
TempoEstimate estimateTempo (const float* left, const float* right, int numSamples, double sampleRate);

} // namespace vl
