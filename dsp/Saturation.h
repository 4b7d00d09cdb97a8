#pragma once

#include "dsp/DelayLine.h"
#include "dsp/Filters.h"
#include "dsp/Lr4.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vl::dsp
{

class Oversampler;

// Harmonic colour from one of three curves, driven at the oversampled rate with
// the drive divided back out, so more drive adds harmonics, not level. The band
// below the clean-below frequency bypasses the curve.
class Saturation final : public Module
{
public:
    Saturation();
    ~Saturation() override;

    SaturationSettings settings;

    // Largest |sample| fed to the curve during the last call, dBFS (-100 before prepare).
    // Written by process(), read by the editor.
    std::atomic<float> shaperPeakDb { -100.0f };

    // May allocate. Builds the oversampler (4x up to 50 kHz, else 2x).
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    // The oversampler's latency in base-rate samples.
    int getLatency() const override { return latency; }
    // Audio thread; never allocates.
    void process (float* left, float* right, int numSamples) override;

    // The transfer curve of a type (SaturationType): value 0 and slope 1 at x = 0.
    // Pure; any thread (the editor draws the harmonics with it).
    static double shape (int type, double x) noexcept;

    // How much harder than the rest the curve is driven at a frequency (the
    // tone's tilt and the type's emphasis, dB), and the head bump after it (dB).
    // Pure; any thread (the chain builder models the saturation with them).
    static double driveEmphasisDb (int type, double tone, double freqHz, double sampleRate) noexcept;
    static double headBumpDb (int type, double freqHz, double sampleRate) noexcept;

private:
    static Biquad tiltFilter (double tone, double sampleRate) noexcept;
    static Biquad emphasisFilter (int type, double sampleRate) noexcept;
    static Biquad headBumpFilter (int type, double sampleRate) noexcept;
    void designEmphasis (int type, double tone) noexcept;
    void designSplit (double logHz) noexcept;
    double processChunk (float* left, float* right, int n, int type) noexcept;

    double sampleRate = 48000.0;
    int chunk = 512;
    int factor = 4;
    bool avx2 = false; // run the curves' AVX2 build
    int latency = 0;

    // Coefficients: clean-below split and the base-rate emphasis chain.
    SvfCoefficients split;
    Biquad tilt, emphasis, inverseEmphasis, inverseTilt, headBump, dcBlocker;
    int designedType = -1;
    double designedTone = 0.0;
    bool designed = false;

    // Smoothers: drive and mix per oversampled frame, trim per sample,
    // clean-below (natural log of Hz) per chunk of audio.
    Smoother drive, mix, trim, cleanBelow;
    bool gainsGliding = false; // drive or mix still on its way to the target
    int chunkPhase = 0; // samples since the last clean-below glide step

    // Signal state of both channels as SSE2 lanes (left, right), and the low band's delays.
    struct Channels
    {
        SvfPairState splitLow, splitLowToo; // the Lr4 low-pass cascade (high = all-pass - low)
        BiquadPairState tilt, emphasis, inverseEmphasis, inverseTilt, headBump, dcBlocker;
    };
    Channels channels;
    std::array<DelayLine, 2> lowDelay;

    std::unique_ptr<Oversampler> oversampler;

    // Scratch, chunk samples each: driven path and clean low band per channel, trim gains.
    std::vector<float> driven[2], lowBand[2], trimGain;
    // Per oversampled frame while drive or mix glide: k = drive / 2, 1 / k, mix.
    std::vector<double> frameGain, frameInverse, frameMix;
};

} // namespace vl::dsp
