#include "dsp/Saturation.h"

#include "dsp/Avx2.h"
#include "dsp/FastMath.h"
#include "dsp/Lr4.h"
#include "dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vl::dsp
{

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Tape's curve is tanh shifted by this much, which makes it asymmetric
// (even harmonics); the constants below undo the offset's value and slope at 0.
constexpr double kTapeBias = 0.12;
const double kTapeBiasTanh = std::tanh (kTapeBias);
const double kTapeSlopeInverse = 1.0 / (1.0 - kTapeBiasTanh * kTapeBiasTanh);

constexpr double kTubeSecond = 0.18; // weight of t^2: the second harmonic

// Clean-below glide steps stop once the log frequency is this close to its target.
constexpr double kCleanBelowTolerance = 1.0e-5;
// Type and tone are compared at this tolerance before the emphasis is redesigned.
constexpr double kToneTolerance = 1.0e-9;
constexpr double kMinCleanBelowHz = 20.0;

// First-order sections in Biquad form (b2 = a2 = 0) from the bilinear transform
// with prewarped corner o = tan(pi fc / fs).
Biquad firstOrder (double b0, double b1, double a1) noexcept
{
    Biquad h;
    h.b0 = b0;
    h.b1 = b1;
    h.a1 = a1;
    return h;
}

// The curves as the per-sample loops evaluate them, in single precision (see
// FastMath.h). The offset is taken with the same tanh as the signal, so that 0 maps to
// exactly 0 (silence stays silence, no DC from rounding).
const float kTapeBiasFloat = (float) kTapeBias;
const float kTapeBiasTanhFloat = tanhFloat (kTapeBiasFloat);
const float kTapeSlopeInverseFloat = (float) kTapeSlopeInverse;

struct TapeCurve
{
    float operator() (float x) const noexcept { return (tanhFloat (x + kTapeBiasFloat) - kTapeBiasTanhFloat) * kTapeSlopeInverseFloat; }
};

struct TubeCurve
{
    float operator() (float x) const noexcept
    {
        const float t = tanhFloat (x);
        return t + (float) kTubeSecond * t * t;
    }
};

struct TransformerCurve
{
    float operator() (float x) const noexcept { return transformerCurve (x); }
};

// A Biquad with b2 = a2 = 0 (the emphasis filters, the DC blocker), in the same
// transposed direct form II without its second state; both channels as lanes.
inline void firstOrderTick (const Biquad& h, BiquadPairState& s, double (&x)[2]) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        const double y = h.b0 * x[ch] + s.s1[ch];
        s.s1[ch] = h.b1 * x[ch] - h.a1 * y;
        x[ch] = y;
    }
}

// Linkwitz-Riley split from two sections: low is the low-pass cascade, and since
// LP^2 + HP^2 equals one section's all-pass when k = sqrt 2, high = all-pass - low.
inline void splitSample (const SvfCoefficients& c, SvfPairState& first, SvfPairState& second, const double (&x)[2],
                         double (&low)[2], double (&high)[2]) noexcept
{
    const auto a = svfTickPair (c, first, x);
    const auto b = svfTickPair (c, second, a.low);
    for (int ch = 0; ch < 2; ++ch)
    {
        low[ch] = b.low[ch];
        high[ch] = a.allPass[ch] - low[ch];
    }
}

// Drive and mix glides snap to their targets once this close (relative).
constexpr double kSettled = 1.0e-9;

bool settled (const Smoother& s) noexcept
{
    return std::abs (s.current - s.target) <= kSettled * std::max (1.0, std::abs (s.target));
}

// v' = (curve(k v) / k - v) mix + v over one channel, with settled drive and mix.
// No calls or branches in the loop: it vectorises.
template <typename Curve>
VL_ALWAYS_INLINE void shapeSettled (float* y, int n, double k, double mix, Curve curve) noexcept
{
    const float kf = (float) k, invK = (float) (1.0 / k), mixf = (float) mix;
    for (int i = 0; i < n; ++i)
    {
        const float v = y[i];
        y[i] = (curve (kf * v) * invK - v) * mixf + v;
    }
}

// The same with drive and mix per frame.
template <typename Curve>
VL_ALWAYS_INLINE void shapeGliding (float* y, int n, const double* k, const double* invK, const double* mix, Curve curve) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float v = y[i];
        y[i] = (curve ((float) k[i] * v) * (float) invK[i] - v) * (float) mix[i] + v;
    }
}

template <typename Curve>
VL_ALWAYS_INLINE void shapeBoth (float* l, float* r, int frames, bool settledGains, double k, double mix,
                    const double* kFrames, const double* invKFrames, const double* mixFrames, Curve curve) noexcept
{
    if (settledGains)
    {
        shapeSettled (l, frames, k, mix, curve);
        shapeSettled (r, frames, k, mix, curve);
    }
    else
    {
        shapeGliding (l, frames, kFrames, invKFrames, mixFrames, curve);
        shapeGliding (r, frames, kFrames, invKFrames, mixFrames, curve);
    }
}

template <typename Curve>
VL_AVX2_TARGET void shapeBothAvx2 (float* l, float* r, int frames, bool settledGains, double k, double mix,
                                   const double* kFrames, const double* invKFrames, const double* mixFrames, Curve curve) noexcept
{
    shapeBoth (l, r, frames, settledGains, k, mix, kFrames, invKFrames, mixFrames, curve);
}

// shapeBoth as built, and its AVX2 build for processors that have it.
template <typename Curve>
void shapeChannels (bool avx2, float* l, float* r, int frames, bool settledGains, double k, double mix,
                    const double* kFrames, const double* invKFrames, const double* mixFrames, Curve curve) noexcept
{
    if (avx2)
        shapeBothAvx2 (l, r, frames, settledGains, k, mix, kFrames, invKFrames, mixFrames, curve);
    else
        shapeBoth (l, r, frames, settledGains, k, mix, kFrames, invKFrames, mixFrames, curve);
}
} // namespace

Saturation::Saturation() = default;
Saturation::~Saturation() = default;

double Saturation::shape (int type, double x) noexcept
{
    switch (type)
    {
        case tape:
            return (std::tanh (x + kTapeBias) - kTapeBiasTanh) * kTapeSlopeInverse;
        case tube:
        {
            const double t = std::tanh (x);
            return t + kTubeSecond * t * t;
        }
        default:
            return x / std::cbrt (1.0 + std::abs (x) * std::abs (x) * std::abs (x));
    }
}

void Saturation::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    chunk = oversamplerBlockSize (maxBlockSize);
    oversampler = std::make_unique<Oversampler>();
    oversampler->prepare (sampleRate, maxBlockSize);
    factor = oversampler->getFactor();
    avx2 = cpuHasAvx2();
    latency = oversampler->getLatency();

    for (int ch = 0; ch < 2; ++ch)
    {
        driven[ch].assign ((size_t) chunk, 0.0f);
        lowBand[ch].assign ((size_t) chunk, 0.0f);
        lowDelay[(size_t) ch].prepare (latency);
    }
    trimGain.assign ((size_t) chunk, 1.0f);
    frameGain.assign ((size_t) (chunk * factor), 0.0);
    frameInverse.assign ((size_t) (chunk * factor), 0.0);
    frameMix.assign ((size_t) (chunk * factor), 0.0);

    drive.setCoefficient (std::exp (-1.0 / (0.03 * factor * sampleRate)));
    mix.setCoefficient (std::exp (-1.0 / (0.02 * factor * sampleRate)));
    trim.setCoefficient (sampleGlideCoefficient (sampleRate));
    cleanBelow.setCoefficient (std::exp (-1.0 / (0.03 * sampleRate / chunk)));

    designed = false;
    reset();
}

void Saturation::reset()
{
    if (oversampler != nullptr)
        oversampler->reset();

    channels = {};
    for (auto& d : lowDelay)
        d.clear();

    drive.snapTo (std::pow (10.0, settings.sa_drive / 20.0));
    mix.snapTo (settings.sa_mix / 100.0);
    gainsGliding = false;
    trim.snapTo (std::pow (10.0, settings.sa_trim / 20.0));
    cleanBelow.snapTo (std::log (std::max ((double) settings.sa_x, kMinCleanBelowHz)));
    designSplit (cleanBelow.current);
    chunkPhase = 0;

    shaperPeakDb.store (-100.0f, std::memory_order_relaxed);
}

void Saturation::designSplit (double logHz) noexcept
{
    split = lr4Coefficients (std::exp (logHz), sampleRate);
}

// Emphasis around the curve: a tilt (tone) and a per-type shelf drive one end of
// the spectrum harder, their exact inverses after the curve restore the balance,
// so only the curve's compression and harmonics remain.
Biquad Saturation::tiltFilter (double tone, double fs) noexcept
{
    const double tiltHz = std::min (0.45 * fs, 800.0);
    const double d = std::pow (10.0, 3.0 * (tone / 100.0) / 20.0);
    const double g = std::tan (kPi * tiltHz / fs);
    return firstOrder ((d + g / d) / (g + 1.0), (g / d - d) / (g + 1.0), (g - 1.0) / (g + 1.0));
}

Biquad Saturation::emphasisFilter (int type, double fs) noexcept
{
    if (type == tape)
    {
        const double m = std::pow (10.0, 5.0 / 20.0);
        const double o = std::tan (kPi * std::min (0.45 * fs, 3000.0) / fs);
        return firstOrder ((o + m) / (o + 1.0), (o - m) / (o + 1.0), (o - 1.0) / (o + 1.0));
    }
    if (type == transformer)
    {
        const double r = std::pow (10.0, 4.0 / 20.0);
        const double o = std::tan (kPi * std::min (0.45 * fs, 120.0) / fs);
        return firstOrder ((r * o + 1.0) / (o + 1.0), (r * o - 1.0) / (o + 1.0), (o - 1.0) / (o + 1.0));
    }
    return Biquad {};
}

Biquad Saturation::headBumpFilter (int type, double fs) noexcept
{
    return type == tape ? peakMatched (55.0, 0.8, 0.9, fs) : Biquad {};
}

double Saturation::driveEmphasisDb (int type, double tone, double freqHz, double fs) noexcept
{
    const double w = 2.0 * kPi * std::min (freqHz, 0.499 * fs) / fs;
    return 10.0 * std::log10 (std::max (1.0e-30, biquadPower (tiltFilter (tone, fs), w) * biquadPower (emphasisFilter (type, fs), w)));
}

double Saturation::headBumpDb (int type, double freqHz, double fs) noexcept
{
    const double w = 2.0 * kPi * std::min (freqHz, 0.499 * fs) / fs;
    return 10.0 * std::log10 (std::max (1.0e-30, biquadPower (headBumpFilter (type, fs), w)));
}

// Emphasis around the curve: a tilt (tone) and a per-type shelf drive one end of
// the spectrum harder, their exact inverses after the curve restore the balance,
// so only the curve's compression and harmonics remain.
void Saturation::designEmphasis (int type, double tone) noexcept
{
    tilt = tiltFilter (tone, sampleRate);
    emphasis = emphasisFilter (type, sampleRate);
    inverseTilt = invertBiquad (tilt);
    inverseEmphasis = invertBiquad (emphasis);
    headBump = headBumpFilter (type, sampleRate);
    dcBlocker = highPass1Matched (7.0, sampleRate);

    designedType = type;
    designedTone = tone;
    designed = true;
}

void Saturation::process (float* left, float* right, int numSamples)
{
    const auto s = settings;
    readout.store (s.sa_drive, std::memory_order_relaxed);
    if (numSamples <= 0 || oversampler == nullptr)
        return;

    const int type = std::clamp (s.sa_type, 0, 2);
    if (! designed || type != designedType || std::abs ((double) s.sa_tone - designedTone) > kToneTolerance)
        designEmphasis (type, s.sa_tone);

    drive.setTarget (std::pow (10.0, s.sa_drive / 20.0));
    mix.setTarget (s.sa_mix / 100.0);
    gainsGliding = gainsGliding || drive.current != drive.target || mix.current != mix.target;
    trim.setTarget (std::pow (10.0, s.sa_trim / 20.0));
    cleanBelow.setTarget (std::log (std::max ((double) s.sa_x, kMinCleanBelowHz)));

    // The clean-below glide steps once per chunk of audio, counted across calls,
    // so its time constant does not depend on the host's call length.
    double peak = 0.0;
    for (int offset = 0; offset < numSamples;)
    {
        if (chunkPhase == 0 && std::abs (cleanBelow.current - cleanBelow.target) >= kCleanBelowTolerance)
            designSplit (cleanBelow.step());

        const int n = std::min (numSamples - offset, chunk - chunkPhase);
        peak = std::max (peak, processChunk (left + offset, right + offset, n, type));
        chunkPhase = (chunkPhase + n) % chunk;
        offset += n;
    }

    shaperPeakDb.store ((float) (20.0 * std::log10 (std::max (1.0e-12, peak))), std::memory_order_relaxed);
}

double Saturation::processChunk (float* left, float* right, int n, int type) noexcept
{
    float* io[2] = { left, right };

    if (trim.hasArrived())
        std::fill (trimGain.begin(), trimGain.begin() + n, (float) trim.target);
    else
        for (int i = 0; i < n; ++i)
            trimGain[(size_t) i] = (float) trim.step();

    // Split off the clean low band; tilt and type emphasis on the driven path. Both
    // channels in one pass, so their filter chains overlap.
    float* drv[2] = { driven[0].data(), driven[1].data() };
    float* low[2] = { lowBand[0].data(), lowBand[1].data() };
    Channels c = channels; // hot state in locals, written back after the loops
    for (int i = 0; i < n; ++i)
    {
        const double x[2] = { io[0][i], io[1][i] };
        double lo[2], hi[2];
        splitSample (split, c.splitLow, c.splitLowToo, x, lo, hi);
        firstOrderTick (tilt, c.tilt, hi);
        firstOrderTick (emphasis, c.emphasis, hi);
        for (int ch = 0; ch < 2; ++ch)
        {
            low[ch][i] = (float) lo[ch];
            drv[ch][i] = (float) hi[ch];
        }
    }

    oversampler->processUp (driven[0].data(), driven[1].data(), n);
    float* ul = oversampler->upChannel (0);
    float* ur = oversampler->upChannel (1);
    const int frames = n * factor;

    // Drive and mix step once per frame while they glide; k = drive / 2 enters the
    // curve at half scale at 0 dB, and dividing by k keeps the small-signal gain at 1.
    double peak = 0.0;
    const bool settledGains = ! gainsGliding;
    if (gainsGliding)
    {
        for (int i = 0; i < frames; ++i)
        {
            drive.step();
            mix.step();
            if (settled (drive) && settled (mix))
            {
                drive.snapTo (drive.target);
                mix.snapTo (mix.target);
                gainsGliding = false;
            }
            const double k = 0.5 * drive.current;
            frameGain[(size_t) i] = k;
            frameInverse[(size_t) i] = 1.0 / k;
            frameMix[(size_t) i] = mix.current;
            peak = std::max (peak, k * std::max (std::abs (ul[i]), std::abs (ur[i])));
        }
    }
    else
    {
        peak = 0.5 * drive.current * std::max (maxAbs (ul, frames), maxAbs (ur, frames));
    }

    const double k = 0.5 * drive.current;
    const double* kFrames = frameGain.data();
    const double* invKFrames = frameInverse.data();
    const double* mixFrames = frameMix.data();
    switch (type)
    {
        case tape: shapeChannels (avx2, ul, ur, frames, settledGains, k, mix.current, kFrames, invKFrames, mixFrames, TapeCurve {}); break;
        case tube: shapeChannels (avx2, ul, ur, frames, settledGains, k, mix.current, kFrames, invKFrames, mixFrames, TubeCurve {}); break;
        default: shapeChannels (avx2, ul, ur, frames, settledGains, k, mix.current, kFrames, invKFrames, mixFrames, TransformerCurve {}); break;
    }

    oversampler->processDown (driven[0].data(), driven[1].data(), n);

    // Undo the emphasis, add the head bump, trim, and put the delayed low band back.
    const bool blockDc = type != transformer;
    const float* gain = trimGain.data();
    for (int ch = 0; ch < 2; ++ch)
        lowDelay[(size_t) ch].process (low[ch], low[ch], n);
    for (int i = 0; i < n; ++i)
    {
        double u[2] = { drv[0][i], drv[1][i] };
        if (blockDc)
            firstOrderTick (dcBlocker, c.dcBlocker, u);
        firstOrderTick (inverseEmphasis, c.inverseEmphasis, u);
        firstOrderTick (inverseTilt, c.inverseTilt, u);
        double bumped[2];
        c.headBump.process (headBump, u, bumped);
        for (int ch = 0; ch < 2; ++ch)
            io[ch][i] = (float) (gain[i] * bumped[ch] + low[ch][i]);
    }
    channels = c;

    return peak;
}

} // namespace vl::dsp
