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
