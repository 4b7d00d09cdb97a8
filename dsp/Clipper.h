#pragma once

#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

#include <memory>

namespace vl::dsp
{

class Oversampler;

// Oversampled soft clipper: transparent below a knee, above it a tanh rounding
// that approaches the ceiling without reaching it. No makeup gain.
class Clipper final : public Module
{
public:
    Clipper();
    ~Clipper() override;

    ClipperSettings settings;

    // Most shaved off any sample in each 10 ms of audio, dB (>= 0; 0 when nothing
    // was clipped). Written by process(), read by the editor.
    ReadoutHistory shavedHistory;

    // Oversampled channel-samples that crossed the knee, and all processed, since reset().
    double clippedCount = 0.0;
    double clippedTotal = 0.0;

    // May allocate. Builds the oversampler (4x up to 50 kHz, else 2x).
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    // The oversampler's latency in base-rate samples.
    int getLatency() const override { return latency; }
    // Audio thread; never allocates.
    void process (float* left, float* right, int numSamples) override;

    // Share of the processed channel-samples that crossed the knee (0 before any).
    double clippedFraction() const noexcept { return clippedTotal > 0.0 ? clippedCount / clippedTotal : 0.0; }

    // The static law: x unchanged up to the knee start, then tanh rounding towards
    // the ceiling (a hard clip when the knee starts at the ceiling). Linear units.
    static double clipCurve (double x, double ceiling, double kneeStart) noexcept;

private:
    double sampleRate = 48000.0;
    int chunk = 512;
    int factor = 4;
    int latency = 0;
    int windowLength = 480; // base-rate samples per history entry (10 ms)

    // Ceiling (linear), softness (fraction), drive (linear), per oversampled frame.
    Smoother ceiling, softness, drive;
    bool gliding = false; // false once all three have reached their targets

    // History window: base-rate samples so far and the largest |x| / |result| in it.
    int windowCount = 0;
    double windowMaxRatio = 1.0;

    std::unique_ptr<Oversampler> oversampler;
};

} // namespace vl::dsp
