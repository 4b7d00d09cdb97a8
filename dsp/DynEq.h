#pragma once

#include "dsp/Filters.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

#include <array>
#include <atomic>
#include <vector>

namespace vl::dsp
{

// Four dynamic bands in series (bell or first-order shelf) whose gain moves
// between 0 dB and the band's range only while the band's own level is over its
// threshold. Stereo, mid or side per band; no latency.
class DynEq final : public Module
{
public:
    DynEqSettings settings;

    // Current gain of each band in dB, 0 while a band is inactive (editor reads).
    std::array<std::atomic<float>, 4> bandGainDb {};

    // readout: the band gain with the largest magnitude, dB, signed.

    void prepare (double sampleRate, int maxBlockSize) override;
    void reset () override;
    // Audio thread; no allocation. Any numSamples >= 0.
    void process (float* left, float* right, int numSamples) override;

    // The band's detector level in dB over the input, from zero state, as process
    // runs it: one value per `decimation` samples, the largest reading in that
    // step. Pure; allocates the result (worker thread).
    static std::vector<float> detectorTrace (const DynEqBandSettings& band, double sampleRate, const float* left,
        const float* right, int numSamples, int decimation);

    // The filter H a band of this type mixes in: the band applies x + (10^(G/20) - 1) H(x).
    // freqHz is clamped to the design limits below. Pure; any thread.
    static Biquad gainFilterDesign (int type, double freqHz, double q, double sampleRate) noexcept;
    // The band's static response in dB at freqHz while its gain is gainDb:
    // 20 log10 |1 + (10^(G/20) - 1) H|. Pure; any thread (the editor draws it).
    static double bandResponseDb (const DynEqBandSettings& band, double gainDb, double freqHz, double sampleRate) noexcept;

    // Design limits of the band frequency.
    static constexpr double kMinFreqHz = 10.0;
    static constexpr double kMaxFreqRatio = 0.45; // of the sample rate

private:
    static constexpr int kNumBands = 4;
    static constexpr int kScratchSize = 512;

    struct Band
    {
        Biquad gainFilter, detectorFilter;
        // Gain and detector filter states, both channels as lanes (lane 0 alone for mid or side).
        struct FilterStates
        {
            BiquadPairState gain, detector;
        };
        FilterStates states;
        bool hasDetectorFilter = false;
        // Natural logarithms of the (clamped) frequency and of Q, gliding on the control grid.
        Smoother logFreq, logQ;
        double ms = 0.0, gainDb = 0.0;
        double msCoef = 0.0, attCoef = 0.0, relCoef = 0.0;
        bool active = false;
        int designedType = -1; // the type the filters are designed for
        // The channel in use. A new one is taken over once the gain has released
        // to 0 dB, where the band adds nothing, so its filters restart unheard.
        int mode = 0;
        bool avx2 = false; // run the logarithms' AVX2 build

        void clearSignal () noexcept;
        void setTargets (const DynEqBandSettings& s, double fs) noexcept;
        // Cleared signal state, the settings' channel, frequency and Q without a glide, filters designed.
        void start (const DynEqBandSettings& s, double fs) noexcept;
        bool gliding () const noexcept { return !logFreq.hasArrived () || !logQ.hasArrived (); }
        // One control-block step of the glides (arriving exactly once within tolerance).
        void stepGlide () noexcept;
        // Filters and mean-square coefficient for the type at the glides' current values.
        void design (int type, double fs) noexcept;
        // Runs the filters on states (a local copy while run() loops); returns the detector's square.
        double detect (FilterStates& f, double l, double r, double& b0, double& b1) const noexcept;
        // run() over a stretch that starts `gridPosition` samples into a control block,
        // stepping the glides at each block start while they move.
        void runOnGrid (
            const DynEqBandSettings& s, double fs, double* x0, double* x1, int numSamples, int gridPosition) noexcept;
        void run (const DynEqBandSettings& s, double* x0, double* x1, int numSamples) noexcept;
    };

    std::array<Band, kNumBands> bands;
    std::array<double, kScratchSize> scratchLeft {}, scratchRight {};
    double sampleRate = 48000.0;
    int groupPosition = 0; // samples already run in the current control block
};

} // namespace vl::dsp
