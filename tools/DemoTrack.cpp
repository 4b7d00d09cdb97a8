#include "tools/DemoTrack.h"

#include <cmath>
#include <cstdint>

namespace vl::cli
{

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kBpm = 124.0;

// Our own generator: the standard library's distributions differ between platforms.
struct Noise
{
    uint32_t state = 0x1234567u;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / 8388608.0 - 1.0);
    }
};

double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

// Band-limited enough for a demo: a few harmonics of a sawtooth.
double softSaw (double phase, int harmonics)
{
    double v = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        v += std::sin (kTwoPi * phase * h) / h;
    return v * 0.55;
}
} // namespace

juce::AudioBuffer<float> makeDemoTrack (double sampleRate, double seconds)
{
    const int length = (int) (seconds * sampleRate);
    juce::AudioBuffer<float> out (2, length);
    out.clear();
    float* left = out.getWritePointer (0);
    float* right = out.getWritePointer (1);

    const double beat = 60.0 / kBpm;
    const int bassLine[8] = { 33, 33, 36, 33, 31, 31, 38, 36 };
    const int chords[4][3] = { { 57, 60, 64 }, { 55, 59, 62 }, { 53, 57, 60 }, { 55, 59, 64 } };
    Noise noise;
    double hatState = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double beatPos = t / beat;
        const double inBeat = (beatPos - std::floor (beatPos)) * beat;

        // Kick: a pitch-swept sine on every beat.
        const double kickPhase = 48.0 * inBeat + 14.0 * (1.0 - std::exp (-inBeat * 30.0));
        const double kick = std::sin (kTwoPi * kickPhase) * std::exp (-inBeat * 9.0) * 0.9;

        // Bass: one note per beat, on the off-beat half.
        const int beatIndex = (int) beatPos;
        const double offBeat = inBeat - beat * 0.5;
        double bass = 0.0;
        if (offBeat >= 0.0)
            bass = softSaw (midiToHz (bassLine[beatIndex % 8]) * offBeat, 6) * std::exp (-offBeat * 5.0) * 0.45;

        // Hats: high-passed noise bursts on the sixteenths, alternating sides.
        const double sixteenth = beat / 4.0;
        const double inSixteenth = std::fmod (t, sixteenth);
        const float n = noise.next();
        const double hp = n - hatState;
        hatState = n;
        const double hat = hp * std::exp (-inSixteenth * 60.0) * 0.12;
        const bool hatLeft = ((int) (t / sixteenth)) % 2 == 0;

        // Pad: detuned chords, one per two bars, spread across the sides.
        const int chord = ((int) (beatPos / 8.0)) % 4;
        double padL = 0.0, padR = 0.0;
        for (int v = 0; v < 3; ++v)
        {
            const double f = midiToHz (chords[chord][v]);
            padL += softSaw (f * 0.997 * t, 4);
            padR += softSaw (f * 1.003 * t + 0.25, 4);
        }
        const double padLevel = 0.05 * (0.8 + 0.2 * std::sin (kTwoPi * 0.25 * t));

        const double mono = kick + bass;
        left[i] = (float) (mono + hat * (hatLeft ? 1.0 : 0.4) + padL * padLevel);
        right[i] = (float) (mono + hat * (hatLeft ? 0.4 : 1.0) + padR * padLevel);
    }

    // Short fades so the loop starts and ends without a click.
    const int fade = (int) (0.01 * sampleRate);
    out.applyGainRamp (0, fade, 0.0f, 1.0f);
    out.applyGainRamp (length - fade, fade, 1.0f, 0.0f);

    // A pre-master with headroom: peaks at -3 dBFS.
    out.applyGain (juce::Decibels::decibelsToGain (-3.0f) / std::max (out.getMagnitude (0, 0, length), out.getMagnitude (1, 0, length)));
    return out;
}

} // namespace vl::cli
