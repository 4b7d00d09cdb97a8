#pragma once

#include <vector>

// Test signals and level measurements shared by the test suites.
namespace vl::test
{

constexpr double kTestRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };

std::vector<float> sine (double freqHz, double sampleRate, int numSamples, double amplitude = 1.0, double phase = 0.0);
std::vector<float> whiteNoise (int numSamples, double amplitude, unsigned seed = 1);
// Noise with the power spectral density powerPerHzAt1k * 1000 / f (one-sided, per Hz)
// from 20 Hz up, flat below: random phases on an exact spectrum, so every band holds
// exactly its share over the whole length (periodic over the next power of two).
std::vector<float> pinkNoise (int numSamples, double sampleRate, double powerPerHzAt1k, unsigned seed = 1);

// A drum loop at `bpm`, mono, peaks at -6 dBFS: on the sixteenths of each bar
// whose bits are set (bit i: sixteenth i), a pitch-swept kick (`kicks`), a
// noisy snare (`snares`) and a short noise hat (`hats`), every second
// sixteenth late by `swing` of a sixteenth. From `halfTimeFrom` to
// `halfTimeTo` seconds a half-time breakdown: the kick on beats 1 and 3 only
// under a swelling pad.
struct BeatPattern
{
    unsigned kicks = 0x1111; // four on the floor
    unsigned hats = 0;
    unsigned snares = 0;
    double swing = 0.0;
    double halfTimeFrom = 0.0, halfTimeTo = 0.0;
};
std::vector<float> beatLoop (double bpm, double sampleRate, double seconds, const BeatPattern& pattern);

double rms (const float* x, int n);
double rmsDb (const float* x, int n);
double peak (const float* x, int n);
double toDb (double linear);
double fromDb (double db);

// Amplitude of the freqHz component of x (single-bin DFT over whole periods if possible).
double toneAmplitude (const float* x, int n, double freqHz, double sampleRate);

// Largest absolute sample-to-sample difference.
double largestStep (const float* x, int n);

} // namespace vl::test
