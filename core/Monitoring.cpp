/*
 * Applies the listening aids to the audio buffers in place, in two passes that keep separate
 * state. processCompare() blends in the level-matched dry signal through two one-pole glides.
 * processMonitoring() turns the aids into a Route and compares it with the one in use: while they
 * differ it renders the old route under a falling fade, installs the new one at silence, then
 * renders that under a rising fade. prepare() has to run first, since it sets the coefficients,
 * filters and fade length that depend on the sample rate.
 */
#include "core/Monitoring.h"

#include "core/Crossfade.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
constexpr double kMatchGlideSeconds = 0.25, kMixGlideSeconds = 0.012, kTrimGlideSeconds = 0.15;
constexpr double kSwitchFadeSeconds = 0.006;
constexpr float kNoReadingLufs = -60.0f;
constexpr float kMaxMatchDb = 24.0f;
// A COMPARE mix below this is inaudible, and the stage is skipped.
constexpr double kMixAtRest = 1.0e-5;

// A cube monitor: 170 Hz high-pass, 7 kHz low-pass (both Q 0.7071), +4 dB at 1.2 kHz.
constexpr double kSmallHighPassHz = 170.0, kSmallLowPassHz = 7000.0, kSmallQ = 0.7071;
constexpr double kSmallBumpHz = 1200.0, kSmallBumpDb = 4.0, kSmallBumpQ = 1.2;
} // namespace

void Monitoring::prepare (double sampleRate, float trimDb)
{
    matchGain = matchTarget = 1.0;
    // A time constant, not a full duration: at 48 kHz, after 12000 samples about 37 % of the
    // distance to the target is still left.
    matchCoefficient = std::exp (-1.0 / (kMatchGlideSeconds * sampleRate));
    mix = 0.0;
    mixCoefficient = std::exp (-1.0 / (kMixGlideSeconds * sampleRate));

    inUse = {};
    // 288 samples at 48 kHz; the minimum of 1 keeps fade() and loudStep from dividing by zero.
    fadeLength = std::max (1, (int) std::lround (kSwitchFadeSeconds * sampleRate));
    fadePosition = fadeLength;

    bandSolo.prepare (sampleRate);
    smallSections[0] = dsp::highPass2Matched (kSmallHighPassHz, kSmallQ, sampleRate);
    smallSections[1] = dsp::lowPass2Matched (kSmallLowPassHz, kSmallQ, sampleRate);
    smallSections[2] = dsp::peakMatched (kSmallBumpHz, kSmallBumpDb, kSmallBumpQ, sampleRate);
    for (auto& state : smallStates)
        state.reset();
    loud.prepare (sampleRate);
    loudMix = 0.0f;
    loudStep = 1.0f / (float) fadeLength;

    trim.prepare (sampleRate, kTrimGlideSeconds, dbToGain (trimDb));
}

void Monitoring::processCompare (float* left, float* right, const float* dryLeft, const float* dryRight, int n,
                                 bool asked, bool realtime, float inputShortTerm, float outputShortTerm) noexcept
{
    if (inputShortTerm > kNoReadingLufs && outputShortTerm > kNoReadingLufs)
    {
        // Input at -18 and output at -10 give +8 dB, a gain of about 2.5 on the dry signal; a 36
        // dB difference stops at 24.
        const float d = std::clamp (outputShortTerm - inputShortTerm, -kMaxMatchDb, kMaxMatchDb);
        matchTarget = dbToGain (d);
        compareMatchDb.store (d, std::memory_order_relaxed);
    }

    const bool heard = asked && realtime;
    const double mixTarget = heard ? 1.0 : 0.0;
    // After COMPARE is released in real time, the mix still has to glide out, so the stage is left
    // only once it is at rest.
    if (! realtime || (! heard && mix <= kMixAtRest))
    {
        // Jumping while nothing is heard lets the next COMPARE start at the current match instead
        // of gliding from an old one.
        matchGain = matchTarget;
        mix = 0.0;
        return;
    }

    double m = mix, g = matchGain;
    if (m == mixTarget && g == matchTarget)
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] = (float) ((g * dryLeft[i] - left[i]) * m + left[i]);
            right[i] = (float) ((g * dryRight[i] - right[i]) * m + right[i]);
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        m = (m - mixTarget) * mixCoefficient + mixTarget;
        g = (g - matchTarget) * matchCoefficient + matchTarget;
        left[i] = (float) ((g * dryLeft[i] - left[i]) * m + left[i]);
        right[i] = (float) ((g * dryRight[i] - right[i]) * m + right[i]);
    }
    mix = settle (m, mixTarget);
    matchGain = settle (g, matchTarget);
}

Monitoring::Route Monitoring::routeFor (const ListeningAids& aids) noexcept
{
    Route r;
    r.band = std::clamp (aids.bandSolo, 0, kNumSoloBands - 1);
    // SMALL without SIDE forces mono, so a route with smallSpeaker always has a fold; render()
    // relies on this, as it runs those filters only inside the fold.
    r.fold = aids.side ? Fold::side : aids.mono || aids.smallSpeaker ? Fold::mono : Fold::none;
    r.smallSpeaker = aids.smallSpeaker;
    r.delta = aids.delta;
    return r;
}

// Called while the output is faded out: whatever starts now starts from rest.
void Monitoring::install (const Route& route) noexcept
{
    if (route.smallSpeaker && ! inUse.smallSpeaker)
        for (auto& state : smallStates)
            state.reset();
    inUse = route;
}

void Monitoring::processMonitoring (float* left, float* right, int n, const ListeningAids& aids,
                                    float outputShortTerm, float trimDb) noexcept
{
    const Route wanted = routeFor (aids);
    bool installAtEnd = false;

    for (int i = 0; i < n;)
    {
        // Also reached when a change is withdrawn mid-fade: the gain then climbs back from where
        // it stood.
        if (wanted == inUse)
        {
            render (left + i, right + i, n - i, aids.loud, outputShortTerm, trimDb);
            fade (left + i, right + i, n - i, +1);
            break;
        }
        if (fadePosition == 0)
        {
            // With a 288-sample fade in a 512-sample chunk, the last 224 samples are silent and
            // the next chunk fades in.
            if (wanted.delta != inUse.delta)
            {
                // The chain has played this chunk with the old DELTA: stay silent
                // and switch for the next one.
                std::fill (left + i, left + n, 0.0f);
                std::fill (right + i, right + n, 0.0f);
                loud.follow (left + i, right + i, n - i);
                installAtEnd = true;
                break;
            }
            // Consumes no samples: the next pass finds the routes equal and fades in the rest of
            // this chunk.
            install (wanted);
            continue;
        }
        // Ending the run where the fade reaches 0 puts the switch on that exact sample;
        // fadePosition is above 0 here, so the loop always advances.
        const int run = std::min (n - i, fadePosition);
        render (left + i, right + i, run, aids.loud, outputShortTerm, trimDb);
        fade (left + i, right + i, run, -1);
        i += run;
    }

    if (installAtEnd)
        install (wanted);
}

void Monitoring::render (float* left, float* right, int n, bool loudAsked, float outputShortTerm,
                         float trimDb) noexcept
{
    bandSolo.process (left, right, n, inUse.band);

    if (inUse.fold != Fold::none)
    {
        const double sign = inUse.fold == Fold::side ? -1.0 : 1.0;
        for (int i = 0; i < n; ++i)
        {
            // Left 0.8 and right 0.2 give 0.5 for mono and 0.3 for side. Both channels become this
            // one signal, so one filter state per section is enough.
            double x = ((double) left[i] + sign * right[i]) * 0.5;
            if (inUse.smallSpeaker)
                for (int s = 0; s < 3; ++s)
                    x = smallStates[s].process (smallSections[s], x);
            left[i] = right[i] = (float) x;
        }
    }

    // The trim goes before LOUD, so the limiter stays the last word on the level.
    trim.target = dbToGain (trimDb);
    trim.apply (left, right, n);

    renderLoud (left, right, n, loudAsked, LoudPreview::targetGainDb (outputShortTerm, trimDb));
}

// The limiter keeps what it would be fed while LOUD is off, so that switching on
// starts from a full look-ahead: the crossfade meets the same signal, delayed.
void Monitoring::renderLoud (float* left, float* right, int n, bool asked, double liftDb) noexcept
{
    // Restarts only from full rest; asking again during the fade-out carries on from the current
    // mix.
    if (asked && loudMix == 0.0f)
        loud.start();
    // Has to come before process(), which works in place on the same buffers.
    loud.follow (left, right, n);
    if (loudMix == (asked ? 1.0f : 0.0f))
    {
        if (asked)
            loud.process (left, right, n, liftDb);
        return;
    }

    // Fixed stack buffers avoid allocation for any n: 150 samples go as 64, 64 and 22.
    constexpr int kPiece = 64;
    const float step = asked ? loudStep : -loudStep;
    for (int done = 0; done < n; done += kPiece)
    {
        const int m = std::min (kPiece, n - done);
        float limitedLeft[kPiece], limitedRight[kPiece];
        std::copy (left + done, left + done + m, limitedLeft);
        std::copy (right + done, right + done + m, limitedRight);
        loud.process (limitedLeft, limitedRight, m, liftDb);
        loudMix = crossfade (loudMix, step, limitedLeft, limitedRight, left + done, right + done, m);
        std::copy (limitedLeft, limitedLeft + m, left + done);
        std::copy (limitedRight, limitedRight + m, right + done);
    }
}

// Moves the switch fade by one step per sample in `direction` and applies it.
void Monitoring::fade (float* left, float* right, int n, int direction) noexcept
{
    if (direction > 0 && fadePosition == fadeLength)
        return;

    const auto length = (float) fadeLength;
    int position = fadePosition;
    for (int i = 0; i < n; ++i)
    {
        // Stepping before the gain is taken makes a fade-out end on exactly 0 and the following
        // fade-in start at 1 / length.
        position = std::clamp (position + direction, 0, fadeLength);
        const float gain = (float) position / length; // exactly 1 at the top
        left[i] *= gain;
        right[i] *= gain;
    }
    fadePosition = position;
}

} // namespace vl
