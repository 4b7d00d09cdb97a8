#pragma once

#include <vector>

// The minimum-requirement signals of EBU Tech 3341 and 3342, generated from
// their published definitions: levels are per-channel sample peaks in dBFS,
// frequencies of the true-peak cases fractions of the sample rate.
namespace vl::test
{

constexpr double kSilenceDb = -1000.0;

struct ToneSegment
{
    double seconds;
    double levelDb; // kSilenceDb for digital silence
};

// A phase-continuous sine (1 kHz unless said) stepping through the segments.
std::vector<float> toneSegments (const std::vector<ToneSegment>& segments, double sampleRate, double freqHz = 1000.0);

// 3341-15...19: 1 s of a sine at cyclesPerSample of the rate with 10 ms
// raised-cosine fades.
std::vector<float> fadedSine (double cyclesPerSample, double amplitude, double phaseDegrees, double sampleRate);

// 3341-20...23: an fs/6 sine at 0.50 with an fs/4 burst of peak 1.00 centred
// at `centre` (in samples), as a continuous signal of t (in samples): a
// Gaussian envelope of sigma 3 samples keeps everything above fs/2 under -95 dB.
double burstSignal (double t, double centre);

// That signal sampled at 0 ... numSamples - 1 with the burst at the middle plus
// `offset` (a fraction of a sample).
std::vector<float> burstAtOffset (double offset, int numSamples = 4800);

} // namespace vl::test
