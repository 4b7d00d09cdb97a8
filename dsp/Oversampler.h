#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace vl::dsp
{

// The saturation's and clipper's oversampler: half-band equiripple FIR stages,
// 4x up to 50 kHz and 2x above, integer latency.
//
// makeOversampler builds it as the framework's juce::dsp::Oversampling. Oversampler
// runs the very same filters (coefficients from the framework's half-band design,
// the same latency and the same fractional-delay compensation) as block FIRs over
// a history buffer, which is several times cheaper than the framework's stages
// (those shift their whole state every sample). Allocates: prepare time only.
std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (double sampleRate, int maxBlockSize);

// Samples per call the oversampler is prepared for.
int oversamplerBlockSize (int maxBlockSize) noexcept;

// Its latency in base-rate samples, rounded to the nearest integer.
int oversamplerLatency (const juce::dsp::Oversampling<float>& oversampler) noexcept;

class Oversampler
{
public:
    // Designs the stages and sizes every buffer for oversamplerBlockSize(maxBlockSize)
    // samples per call; then reset(). May allocate.
    void prepare (double sampleRate, int maxBlockSize);
    void reset() noexcept;

    int getFactor() const noexcept { return factor; }
    // Samples per call it accepts at most.
    int getBlockSize() const noexcept { return blockSize; }
    // Latency in base-rate samples, whole after the fractional-delay compensation.
    int getLatency() const noexcept { return latency; }

    // Upsamples n <= getBlockSize() samples of both channels. The n * factor
    // oversampled samples are then at upChannel(0) and upChannel(1), to be processed
    // in place before processDown(). Never allocates.
    void processUp (const float* left, const float* right, int n) noexcept;
    float* upChannel (int channel) noexcept { return top[channel]; }
    // Filters and decimates those samples back into n samples of left and right.
    void processDown (float* left, float* right, int n) noexcept;

private:
    // One 2x half-band stage for one channel, both directions. Taps at even distance
    // from the centre are zero and the rest symmetric, so each output needs one folded
    // dot product over every other input plus the centre tap.
    struct HalfBand
    {
        std::vector<float> taps;    // first half of the symmetric taps, oldest first
        int span = 0;               // inputs under the taps
        float centre = 0.0f;
        int centreLag = 0;          // inputs between the newest one and the centre tap's
        std::vector<float> history; // span - 1 older inputs, then the current block
        std::vector<float> sums;    // the block's even outputs, accumulated tap pair by tap pair
        std::vector<float> odd;     // downsampling: odd samples, centreLag older ones first

        bool avx2 = false;          // run the FIR's AVX2 build

        void design (const juce::dsp::FIR::Coefficients<float>& c, int maxInputs, bool down, bool useAvx2);
        void clear() noexcept;
        void filter (int n) noexcept;
        void keepHistory (int n) noexcept;
        void up (const float* in, float* out, int n) noexcept;
        void down (const float* in, float* out, int n) noexcept;
    };

    struct Stage
    {
        HalfBand upFilter[2], downFilter[2];
        std::vector<float> buffer[2]; // this stage's oversampled samples
    };

    int factor = 1;
    int blockSize = 16;
    int latency = 0;
    int numStages = 0;
    Stage stages[2];
    float* top[2] = { nullptr, nullptr };

    // The framework's fractional-delay compensation: a first-order Thiran all-pass,
    // y[n] = x[n-1] + alpha (x[n] - y[n-1]), for a delay d in [0.618, 1.618).
    double allPassAlpha = 0.0;
    double allPassX1[2] = {}, allPassY1[2] = {};
    bool useFractionalDelay = false;
};

} // namespace vl::dsp
