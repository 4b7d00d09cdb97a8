#pragma once

#include "dsp/ComplexFft.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/NarrowPeak.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

namespace vl::dsp
{

// Resonance suppressor: a short-time Fourier transform (root-Hann window, 75 %
// overlap) in which every narrow peak that stands out of its surroundings by more
// than a threshold (the height of NarrowPeak.h, on bin powers averaged over a few
// frames) is pulled down by the excess, up to a depth, while it rings in place, with
// attack and release per frame. Latency: one FFT length.
class Resonance final : public Module
{
public:
    static constexpr int kDisplayBands = 64; // sixth-octave bands from 20 Hz

    Resonance();
    ~Resonance() override;

    ResonanceSettings settings;

    // Largest reduction (dB, >= 0) of each display band in the latest frame.
    // Band k covers 20 * 2^(k/6) to 20 * 2^((k+1)/6) Hz. Written by process().
    std::array<std::atomic<float>, kDisplayBands> regionReductionDb {};

    // Display band (0..63) that holds freqHz, or -1 outside 20 Hz .. band 63.
    static int displayBandOf (double freqHz) noexcept;

    // How far (dB) a ringing peak must stand over its surroundings before it is
    // cut; it is cut by the rest of its height, up to the depth. 1 to 9 dB.
    static double selectivityThresholdDb (double selectivityPercent) noexcept
    {
        return std::clamp (selectivityPercent / 100.0, 0.0, 1.0) * 8.0 + 1.0;
    }

    // Allocates; message or worker thread.
    void prepare (double sampleRate, int maxBlockSize) override;
    void reset() override;
    // The FFT length: 1024 up to 50 kHz, 2048 up to 100 kHz, else 4096.
    int getLatency() const override { return fftSize; }
    // No allocation, no lock; any n.
    void process (float* left, float* right, int numSamples) override;

private:
    // Per-frame values derived from the settings (recomputed only when they move).
    struct FrameParams
    {
        float depthIn = -1.0f, selIn = -1.0f, speedIn = -1.0f; // what they were derived from
        double depthDb = 0.0, thresholdDb = 1.0;
        double thresholdRatio = 1.0, fullDepthRatio = 1.0; // 10^(T/10), 10^((T + depth)/10)
        double attackCoef = 0.0, releaseCoef = 0.0;
    };

    bool updateFrameParams (const ResonanceSettings& s) noexcept; // true when it changed them
    void updateNeighbourhoods (const ResonanceSettings& s) noexcept;
    void runFrame (const ResonanceSettings& s) noexcept;
    void framePlain (const ResonanceSettings& s) noexcept;
    void frameAvx2 (const ResonanceSettings& s) noexcept;
    void runFrameBody (const ResonanceSettings& s) noexcept;
    void detect (int pass, bool midSide) noexcept;
    void smoothReduction (int pass, int first, int last, float* bandMax) noexcept;
    void applyReduction (bool midSide, int first, int last) noexcept;

    double sampleRate = 48000.0;
    int fftOrder = 10, fftSize = 1024, hop = 256, numBins = 513;
    bool avx2 = false; // run the frame's AVX2 build
    ComplexFft fft; // both channels at once (see runFrameBody)

    // Tables built in prepare.
    std::vector<float> window;          // sqrt of the periodic Hann window
    std::vector<float> synthesisWindow; // window * 2H/N / N (the inverse transform is not divided by N)
    std::vector<int> displayBand;       // per bin, -1 for none
    std::vector<double> detectionKeep;  // per bin, one-pole coefficient of the detected power
    std::array<int, kDisplayBands + 1> bandFirstBin {}; // band b holds bins [first[b], first[b + 1])

    // Peak regions and frequency weights, valid for the values below.
    std::vector<PeakRegion> region;
    std::vector<double> gate; // PeakRegion::heightGate of each bin at the threshold
    std::vector<float> weight;
    int weightedFirst = 1, weightedLast = 0; // bins with weight > 0 lie in [first, last]
    int sumsEnd = 0; // the regions of those bins read running sums up to this index
    bool neighbourhoodsValid = false;
    float sharpFor = 0.0f, loFor = 0.0f, hiFor = 0.0f;

    FrameParams frame;

    // Signal state per channel (inputs and outputs) or per pass (detection). The
    // input ring and the overlap-add buffer are circular: the frame starts at
    // ringStart in both; a sample is overwritten N samples after it was written, so
    // what it held is the dry input delayed by N.
    std::array<std::vector<float>, 2> inputRing, overlapAdd;
    int ringStart = 0;
    std::array<std::vector<double>, 2> reductionDb; // G, per bin
    std::array<std::vector<double>, 2> detectedPower; // smoothed over frames
    // G is 0 outside [reducedFirst, reducedLast] (empty when first > last), so the
    // passes after it only visit that span.
    std::array<int, 2> reducedFirst {}, reducedLast {};
    int hopPosition = 0;

    // Scratch.
    std::vector<std::complex<float>> mirrored; // bin k: Z_(N-k) (Mid / Side)
    std::vector<double> fullPower; // |Z_k|^2 of all N bins (Linked)
    std::vector<double> framePower, powerSum, target, widened, smooth1;
    std::vector<float> gain;
    std::array<std::vector<double>, 2> applied; // per pass, the smoothed reduction (dB)

    float largestReductionDb = 0.0f;
};

} // namespace vl::dsp
