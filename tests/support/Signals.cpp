/*
 * Makes repeatable test signals and measures levels in them. The noise and drum generators seed
 * their own random engine on each call, so equal arguments give the same samples with the same
 * standard library. The measurements accumulate in double precision over raw float samples, and
 * the drum loop uses the peak measurement to set its own level.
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
    // Each phase is worked out from the sample's index, not from a running sum, so rounding does
    // not build up over long signals. The starting phase is in radians.
    std::vector<float> out ((size_t) numSamples);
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
    // Finds the smallest power of two that holds the output, at least 2: 48000 samples take order
    // 16, a transform of 65536 points, of which the first 48000 are kept.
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
    // Bins 0 and size / 2 stay zero, so over the whole transform the noise has no DC and nothing
    // at the Nyquist frequency.
    for (int k = 1; k < size / 2; ++k)
    {
        const double f = k * sampleRate / size;
        const double density = powerPerHzAt1k * 1000.0 / std::max (f, 20.0);
        const double magnitude = size * std::sqrt (0.5 * density * sampleRate / size);
        const auto bin = std::polar (magnitude, phase (rng));
        freq[(size_t) k] = { (float) bin.real(), (float) bin.imag() };
        freq[(size_t) (size - k)] = { (float) bin.real(), (float) -bin.imag() };
    }
    juce::dsp::FFT fft (order);
    fft.perform (freq.data(), time.data(), true);

    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = time[(size_t) i].real();
    return out;
}

std::vector<float> beatLoop (double bpm, double sampleRate, double seconds, const BeatPattern& pattern)
{
    const int length = (int) (seconds * sampleRate);
    std::vector<float> out ((size_t) length, 0.0f);
    // Snares and hats draw from this one generator in turn, so adding a hat to a pattern also
    // changes the noise of the snares after it.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);
    auto inBreakdown = [&pattern] (double t) { return t >= pattern.halfTimeFrom && t < pattern.halfTimeTo; };

    const double sixteenth = 60.0 / bpm / 4.0;
    for (int n = 0;; ++n)
    {
        // At 120 BPM a sixteenth is 0.125 s, and a swing of 0.5 moves step 1 from there to 0.1875
        // s. bpm must be above zero; a swing of at most 1 keeps the onsets in order, which the
        // break below relies on.
        const double onset = (n + (n % 2 == 1 ? pattern.swing : 0.0)) * sixteenth;
        const int start = (int) std::lround (onset * sampleRate);
        if (start >= length)
            break;
        const unsigned bit = 1u << (n % 16);
        // Decided at the onset, so a hit that starts just before the breakdown still rings on into
        // it.
        const bool breakdown = inBreakdown (onset);
        const bool kick = (breakdown ? 0x0101u : pattern.kicks) & bit;
        const bool hat = ! breakdown && (pattern.hats & bit);
        const bool snare = ! breakdown && (pattern.snares & bit);
        // Kick: 150 Hz falling to 50 Hz within about 30 ms, 0.3 s long.
        for (int i = 0; kick && i < (int) (0.3 * sampleRate) && start + i < length; ++i)
        {
            const double t = i / sampleRate;
            // Phase in cycles, the integral of the falling frequency 50 + 100 * exp (-30 t) Hz.
            // Multiplying that frequency by t instead would bend the sweep away from those
            // pitches.
            const double phase = 50.0 * t + (100.0 / 30.0) * (1.0 - std::exp (-30.0 * t));
            out[(size_t) (start + i)] += (float) (0.7 * std::sin (kTwoPi * phase) * std::exp (-8.0 * t));
        }
        // Snare: a 180 Hz body and low-passed noise, 150 ms.
        double body = 0.0;
        for (int i = 0; snare && i < (int) (0.15 * sampleRate) && start + i < length; ++i)
        {
            const double t = i / sampleRate;
            body += (noise (rng) - body) * 0.3;
            out[(size_t) (start + i)] += (float) ((0.3 * std::sin (kTwoPi * 180.0 * t) + 0.6 * body) * std::exp (-25.0 * t));
        }
        // Hat: differenced noise, 40 ms.
        double last = 0.0;
        for (int i = 0; hat && i < (int) (0.04 * sampleRate) && start + i < length; ++i)
        {
            const double x = noise (rng);
            out[(size_t) (start + i)] += (float) (0.2 * (x - last) * std::exp (-90.0 * i / sampleRate));
            last = x;
        }
    }
    // The breakdown's pad: a slowly swelling chord, nothing on the beat.
    for (int i = 0; i < length; ++i)
        if (const double t = i / sampleRate; inBreakdown (t))
            out[(size_t) i] += (float) (0.05 * (1.0 - std::cos (kTwoPi * 0.25 * t))
                                        * (std::sin (kTwoPi * 220.0 * t) + std::sin (kTwoPi * 277.2 * t) + std::sin (kTwoPi * 329.6 * t)));

    // The floor avoids a division by zero when the pattern leaves the loop silent. Scaling the
    // peak to 0.5 puts it at -6.02 dBFS.
    const float top = std::max (1.0e-9f, (float) peak (out.data(), length));
    for (auto& x : out)
        x *= 0.5f / top;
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

// The floor makes silence read -240 dB instead of minus infinity, so results can still be compared
// and subtracted.
double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }
double fromDb (double db) { return std::pow (10.0, db / 20.0); }

double toneAmplitude (const float* x, int n, double freqHz, double sampleRate)
{
    const double samplesPerPeriod = sampleRate / freqHz;
    // Whole periods keep DC and harmonics out of the sums: 1 kHz at 48 kHz has 48 samples per
    // period, so n = 1000 uses 20 periods, 960 samples. Input shorter than one period is used
    // whole; n must be above zero.
    const int periods = (int) std::floor (n / samplesPerPeriod);
    const int len = periods > 0 ? (int) std::lround (periods * samplesPerPeriod) : n;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < std::min (len, n); ++i)
    {
        const double ph = kTwoPi * freqHz * i / sampleRate;
        re += x[i] * std::cos (ph);
        im += x[i] * std::sin (ph);
    }
    // A sine of amplitude A gives sums of size A * len / 2, split between re and im by its phase.
    // hypot joins the two and the factor 2 / len brings back A at any phase.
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
