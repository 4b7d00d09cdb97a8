/*
 * Makes test signals as float vectors and measures level, tone and steps over a pointer and a
 * count, so a test can measure part of a buffer. Both noises draw from a generator seeded in the
 * call, and no state outlives a call, so a signal depends only on its arguments. Sums and phases
 * are held in double and only stored samples are float. Levels in dB pass through toDb, whose
 * floor keeps silence finite.
 */
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <complex>
#include <cmath>
#include <random>

namespace vl::test
{

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
}

std::vector<float> sine (double freqHz, double sampleRate, int numSamples, double amplitude, double phase)
{
    std::vector<float> out ((size_t) numSamples);
    // The phase is worked out anew from i for each sample, so rounding errors don't add up over a
    // long signal.
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = (float) (amplitude * std::sin (kTwoPi * freqHz * i / sampleRate + phase));
    return out;
}

std::vector<float> whiteNoise (int numSamples, double amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);
    for (auto& s : out)
        s = (float) dist (rng);
    return out;
}

std::vector<float> pinkNoise (int numSamples, double sampleRate, double powerPerHzAt1k, unsigned seed)
{
    // Finds the smallest power of two that holds numSamples, at least 2: 48000 samples give order
    // 16 and a transform of 65536.
    int order = 1;
    while ((1 << order) < numSamples)
        ++order;
    const int size = 1 << order;

    // Every bin of one transform over the whole length gets exactly the power the
    // density asks for and a random phase; the conjugate bins mirror it, so the result
    // is real. A bin of width fs / size holds density * fs / size, half of it in each
    // of its two mirrored bins, and the inverse transform divides by size.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> phase (0.0, kTwoPi);
    std::vector<juce::dsp::Complex<float>> freq ((size_t) size), time ((size_t) size);
    // Bins 0 and size / 2 stay zero. Each is its own mirror and would need a real value, so the
    // noise has no DC and nothing at half the sample rate.
    for (int k = 1; k < size / 2; ++k)
    {
        const double f = k * sampleRate / size;
        // At 1000 Hz this is powerPerHzAt1k, at 100 Hz ten times as much, and from 20 Hz down it
        // stays at fifty times.
        const double density = powerPerHzAt1k * 1000.0 / std::max (f, 20.0);
        const double magnitude = size * std::sqrt (0.5 * density * sampleRate / size);
        const auto bin = std::polar (magnitude, phase (rng));
        freq[(size_t) k] = { (float) bin.real(), (float) bin.imag() };
        freq[(size_t) (size - k)] = { (float) bin.real(), (float) -bin.imag() };
    }
    juce::dsp::FFT fft (order);
    fft.perform (freq.data(), time.data(), true);

    std::vector<float> out ((size_t) numSamples);
    // Only the start of the period is kept. Unless numSamples is a power of two, a band's power in
    // the result is close to its share but not exact.
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = time[(size_t) i].real();
    return out;
}

double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

double rmsDb (const float* x, int n) { return toDb (rms (x, n)); }

double peak (const float* x, int n)
{
    double p = 0.0;
    for (int i = 0; i < n; ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

// The floor of 1.0e-12 turns zero into -240 dB instead of minus infinity.
double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }
double fromDb (double db) { return std::pow (10.0, db / 20.0); }

double toneAmplitude (const float* x, int n, double freqHz, double sampleRate)
{
    const double samplesPerPeriod = sampleRate / freqHz;
    const int periods = (int) std::floor (n / samplesPerPeriod);
    // Whole periods keep the sums free of leakage from a cut-off cycle. For 1000 Hz at 44100 Hz
    // and n = 1000, a period is 44.1 samples, 22 periods fit, and len is 970. With less than one
    // period, all n samples are used.
    const int len = periods > 0 ? (int) std::lround (periods * samplesPerPeriod) : n;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < std::min (len, n); ++i)
    {
        const double ph = kTwoPi * freqHz * i / sampleRate;
        re += x[i] * std::cos (ph);
        im += x[i] * std::sin (ph);
    }
    // A sine of amplitude A sums to about A * len / 2, hence the factor 2; hypot makes the result
    // independent of its phase. n must be above 0.
    return 2.0 * std::hypot (re, im) / std::min (len, n);
}

double largestStep (const float* x, int n)
{
    double step = 0.0;
    for (int i = 1; i < n; ++i)
        step = std::max (step, (double) std::abs (x[i] - x[i - 1]));
    return step;
}

} // namespace vl::test
