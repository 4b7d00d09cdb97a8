/*
 * Generates test signals from closed formulas: stepped tones, a sine faded at both ends, and a
 * short burst inside a steady tone. The functions keep no state, so equal arguments give equal
 * samples.
 */
#include "support/EbuSignals.h"

#include <algorithm>
#include <cmath>

namespace vl::test
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
}

std::vector<float> toneSegments (const std::vector<ToneSegment>& segments, double fs, double freqHz)
{
    // One period as a table when it is a whole number of samples (48 at 48 kHz).
    const double period = fs / freqHz;
    // 48000 / 1000 is exactly 48, so the table serves; 44100 / 1000 is 44.1, so each sine is
    // computed directly.
    const bool periodic = period == std::floor (period);
    std::vector<double> table;
    if (periodic)
        for (int i = 0; i < (int) period; ++i)
            table.push_back (std::sin (2.0 * kPi * i / period));

    size_t total = 0;
    for (const auto& s : segments)
        total += (size_t) std::llround (s.seconds * fs);
    std::vector<float> out;
    out.reserve (total);

    // Runs on across the segments, unlike i, which keeps the phase continuous where the level
    // changes.
    long long n = 0;
    for (const auto& s : segments)
    {
        const auto count = (long long) std::llround (s.seconds * fs);
        const double amp = s.levelDb <= kSilenceDb ? 0.0 : std::pow (10.0, s.levelDb / 20.0);
        for (long long i = 0; i < count; ++i, ++n)
        {
            const double v = periodic ? table[(size_t) (n % (long long) period)] : std::sin (2.0 * kPi * freqHz * (double) n / fs);
            out.push_back ((float) (amp * v));
        }
    }
    return out;
}

std::vector<float> fadedSine (double cyclesPerSample, double amplitude, double phaseDegrees, double fs)
{
    const int n = (int) fs, fade = (int) std::lround (0.01 * fs);
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // Distance to the nearer end, so one formula shapes both fades. At 48 kHz a fade lasts 480
        // samples, with a gain of 0.5 at 240.
        const int edge = std::min (i, n - 1 - i);
        const double g = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos (kPi * edge / fade);
        x[(size_t) i] = (float) (g * amplitude * std::sin (2.0 * kPi * cyclesPerSample * i + phaseDegrees * kPi / 180.0));
    }
    return x;
}

double burstSignal (double t, double centre)
{
    // At the centre e is 1: the steady tone vanishes and the cosine peaks at exactly 1.
    const double e = std::exp (-(t - centre) * (t - centre) / (2.0 * 9.0));
    return 0.5 * std::sin (2.0 * kPi * t / 6.0) * (1.0 - e) + e * std::cos (2.0 * kPi * (t - centre) / 4.0);
}

std::vector<float> burstAtOffset (double offset, int numSamples)
{
    const double centre = numSamples / 2 + offset;
    std::vector<float> x ((size_t) numSamples);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) burstSignal ((double) i, centre);
    return x;
}

} // namespace vl::test
