/*
 * Synthesises repeatable stereo test loops at 124 BPM, sample by sample, from kick, bass, hats,
 * pad and a few extras that depend on the kind. Each kind changes levels, swaps a part or adds a
 * layer to the same arrangement, and two of them are then distorted. A second pass fades the ends
 * and finds the peak, and a third scales both channels by one gain. Noise state runs from sample
 * to sample, so the samples must be made in order.
 */
#include "builder/TestTracks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vl::test
{

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kBpm = 124.0;

struct Noise
{
    // The fixed seed, with a fresh Noise in each makeTrack call, makes equal arguments give equal
    // tracks.
    uint32_t state = 0x2468acu;
    double next () noexcept
    {
        // Relies on unsigned 32-bit wrap-around. The top 24 bits are then scaled to the range from
        // -1 up to, but not including, 1.
        state = state * 1664525u + 1013904223u;
        return (double)(state >> 8) / 8388608.0 - 1.0;
    }
};

double midiToHz (int note)
{
    // Note 69 is 440 Hz and twelve notes make an octave, so note 33 gives 55 Hz.
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

// A few harmonics of a sawtooth, from a one-cycle table (linear interpolation):
// the tracks are made often, and summing sines per sample is slow.
double softSaw (double phase, int harmonics)
{
    constexpr int kSize = 4096;
    static const auto tables = []
    {
        // One entry more than the cycle length lets the interpolation read i + 1 at the last step
        // without wrapping. Row 0 stays silent and is never picked, as the harmonics are clamped
        // to 1 to 6.
        std::array<std::array<float, kSize + 1>, 7> t {};
        for (int h = 1; h <= 6; ++h)
            for (int i = 0; i <= kSize; ++i)
            {
                double v = 0.0;
                for (int k = 1; k <= h; ++k)
                    v += std::sin (kTwoPi * k * i / kSize) / k;
                t[(size_t)h][(size_t)i] = (float)(v * 0.55);
            }
        return t;
    }();
    const auto& table = tables[(size_t)std::clamp (harmonics, 1, 6)];
    // Only the fraction of the phase counts, so callers may pass an ever-growing one: 2.25 cycles
    // lands on entry 1024.
    const double x = (phase - std::floor (phase)) * kSize;
    const int i = (int)x;
    return table[(size_t)i] + (x - i) * (table[(size_t)i + 1] - table[(size_t)i]);
}
} // namespace

ListenRequest makeTrack (TrackKind kind, double sampleRate, double seconds)
{
    const int length = (int)(seconds * sampleRate);
    ListenRequest r;
    r.sampleRate = sampleRate;
    r.hostBpm = (float)kBpm;
    r.left.assign ((size_t)length, 0.0f);
    r.right.assign ((size_t)length, 0.0f);

    const double beat = 60.0 / kBpm;
    const int bassLine[8] = { 33, 33, 36, 33, 31, 31, 38, 36 };
    const int chords[4][3] = { { 57, 60, 64 }, { 55, 59, 62 }, { 53, 57, 60 }, { 55, 59, 64 } };
    Noise noise;
    double hatState = 0.0, brightState = 0.0;

    const bool sparse = kind == TrackKind::sparse;
    const double kickLevel = sparse ? 0.0 : (kind == TrackKind::dynamic ? 1.0 : 0.9);
    // Turning down bass, hats and pad to a quarter, about 12 dB, leaves the kick standing out.
    const double bedLevel = kind == TrackKind::dynamic ? 0.25 : 1.0;
    const double hatLevel = kind == TrackKind::bright ? 0.6 : 0.12;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double beatPos = t / beat;
        const double inBeat = (beatPos - std::floor (beatPos)) * beat;

        // Broken: the kick falls on one and on the and of three of each bar.
        const double inBar = std::fmod (beatPos, 4.0);
        // Time since the last kick in seconds. At 3.0 beats into the bar the second kick is 0.5
        // beat old, about 0.24 s.
        const double inKick = kind == TrackKind::broken ? (inBar >= 2.5 ? inBar - 2.5 : inBar) * beat : inBeat;
        // Phase in cycles, not frequency. Its slope is 48 + 420 * exp(-30 * inKick) Hz, so the
        // pitch drops from 468 Hz towards 48 Hz.
        const double kickPhase = 48.0 * inKick + 14.0 * (1.0 - std::exp (-inKick * 30.0));
        const double kickDecay = kind == TrackKind::dynamic ? 14.0 : 9.0;
        const double kick = std::sin (kTwoPi * kickPhase) * std::exp (-inKick * kickDecay) * kickLevel;

        const int beatIndex = (int)beatPos;
        // Negative in the first half of the beat, which keeps the bass silent until the off-beat
        // and starts its phase and decay from zero there.
        const double offBeat = inBeat - beat * 0.5;
        double bass = 0.0;
        if (kind == TrackKind::bassHeavy)
        {
            // A sub note per bar that rings on: its sine carries the peaks.
            const double intoBar = std::fmod (t, 4.0 * beat);
            const int noteNumber = bassLine[((int)(beatPos / 4.0)) % 8] - 12;
            bass = std::sin (kTwoPi * midiToHz (noteNumber) * intoBar) * std::exp (-intoBar * 0.4) * 1.4;
        }
        else if (offBeat >= 0.0 && !sparse)
        {
            const int boomyLine[8] = { 33, 38, 36, 38, 31, 38, 38, 36 };
            const int noteNumber = (kind == TrackKind::boomy ? boomyLine : bassLine)[beatIndex % 8];
            if (kind == TrackKind::boomy && noteNumber == 38) // D2, 73.4 Hz: a sine that rings far louder
                bass = std::sin (kTwoPi * midiToHz (noteNumber) * offBeat) * std::exp (-offBeat * 1.5) * 1.1;
            else
                bass = softSaw (midiToHz (noteNumber) * offBeat, 6) * std::exp (-offBeat * 5.0) * 0.45;
        }

        const double sixteenth = beat / 4.0;
        const double inSixteenth = std::fmod (t, sixteenth);
        const double n = noise.next ();
        // The difference of neighbouring noise samples favours the high frequencies, so the hat
        // has little low end.
        const double hp = n - hatState;
        hatState = n;
        const double hat = hp * std::exp (-inSixteenth * 60.0) * hatLevel;
        const bool hatLeft = ((int)(t / sixteenth)) % 2 == 0;
        const double hatFar = kind == TrackKind::wide ? 0.0 : 0.4;

        // Bright: an extra layer of steady first-difference noise (+6 dB/oct).
        double air = 0.0;
        if (kind == TrackKind::bright)
        {
            const double m = noise.next ();
            air = (m - brightState) * 0.06;
            brightState = m;
        }

        // A chord lasts eight beats, so all four take 32 beats, about 15.5 s; a shorter track does
        // not reach the last ones in full.
        const int chord = ((int)(beatPos / 8.0)) % 4;
        double padL = 0.0, padR = 0.0;
        for (int v = 0; v < 3; ++v)
        {
            const double f = midiToHz (chords[chord][v]);
            padL += softSaw (f * 0.997 * t, 4);
            padR += softSaw (f * 1.003 * t + 0.25, 4);
        }
        double padLevel = 0.05 * (0.8 + 0.2 * std::sin (kTwoPi * 0.25 * t));
        double antiPhase = 0.0;
        if (kind == TrackKind::wide)
        {
            // The pad three times as loud, its right side a fifth above, and an
            // octave layer in opposite polarity on the two sides.
            padLevel *= 3.0;
            // Throws away the right-hand pad made above, so that only the voices a fifth up
            // remain.
            padR = 0.0;
            for (int v = 0; v < 3; ++v)
            {
                const double f = midiToHz (chords[chord][v] + 7);
                padR += softSaw (f * 1.004 * t + 0.6, 4);
                // Added to the left and subtracted from the right below, so this layer cancels in
                // a mono sum. It does not follow padLevel.
                antiPhase += softSaw (2.0 * f * t, 3) * 0.03;
            }
        }

        // Sparse: a plucked chord tone every second beat. Peaky: a noise crack on two and four.
        double extra = 0.0;
        if (sparse)
        {
            const double inTwo = std::fmod (t, 2.0 * beat);
            const double f = midiToHz (chords[chord][((int)(beatPos / 2.0)) % 3] + 12);
            extra = softSaw (f * inTwo, 5) * std::exp (-inTwo * 9.0) * 0.7;
        }
        // beatIndex counts from zero, so odd values are beats two and four.
        if (kind == TrackKind::peaky && beatIndex % 2 == 1)
            extra = noise.next () * std::exp (-inBeat * 120.0) * 1.6;
        if (kind == TrackKind::broken && beatIndex % 2 == 1)
            extra = (std::sin (kTwoPi * 185.0 * inBeat) * std::exp (-inBeat * 18.0)
                        + noise.next () * std::exp (-inBeat * 30.0) * 0.5)
                * 0.8;

        // bedLevel scales only bass, hats and pad; kick, extra, air and the opposite-polarity
        // layer keep their own levels.
        double left
            = extra + kick + bedLevel * (bass + hat * (hatLeft ? 1.0 : hatFar) + padL * padLevel) + air + antiPhase;
        double right
            = extra + kick + bedLevel * (bass + hat * (hatLeft ? hatFar : 1.0) + padR * padLevel) + air - antiPhase;
        if (kind == TrackKind::dense)
        {
            // Driven hard into a soft clipper: the crest factor collapses.
            left = std::tanh (4.0 * left);
            right = std::tanh (4.0 * right);
        }
        if (kind == TrackKind::clipped)
        {
            // Anything beyond about 0.36 before the gain is cut flat. The final scaling lowers
            // those flat tops along with the rest and does not restore them.
            left = std::clamp (2.8 * left, -1.0, 1.0);
            right = std::clamp (2.8 * right, -1.0, 1.0);
        }
        r.left[(size_t)i] = (float)left;
        r.right[(size_t)i] = (float)right;
    }

    // Short fades, then peaks at -3 dBFS.
    const int fade = (int)(0.01 * sampleRate);
    double peak = 0.0;
    for (int i = 0; i < length; ++i)
    {
        // Rises from zero at the first sample and returns to zero at the last; at 48 kHz each ramp
        // is 480 samples.
        const double g = std::min ({ 1.0, (double)i / fade, (double)(length - 1 - i) / fade });
        r.left[(size_t)i] = (float)(r.left[(size_t)i] * g);
        r.right[(size_t)i] = (float)(r.right[(size_t)i] * g);
        peak = std::max ({ peak, (double)std::abs (r.left[(size_t)i]), (double)std::abs (r.right[(size_t)i]) });
    }
    // Measured after the fades, so the loudest remaining sample lands at -3 dBFS, about 0.708. One
    // gain for both channels keeps the stereo balance, and the floor avoids dividing by zero on
    // silence.
    const double gain = std::pow (10.0, -3.0 / 20.0) / std::max (peak, 1.0e-9);
    for (int i = 0; i < length; ++i)
    {
        r.left[(size_t)i] = (float)(r.left[(size_t)i] * gain);
        r.right[(size_t)i] = (float)(r.right[(size_t)i] * gain);
    }
    return r;
}

} // namespace vl::test
