#pragma once

#include "analysis/GenreTables.h"
#include "builder/BeatLevels.h"
#include "builder/BuildChain.h"
#include "core/ChainOrder.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

// The chain solver's internals, shared by its source files (not a public API).
namespace vl::solver
{

float roundTo (double v, double step);

inline double centre (int b)
{
    return kBandCentres[(size_t)b];
}

// Calls fn(b) for every band whose centre lies in [lo, hi] Hz.
template <typename Fn> void forBands (double lo, double hi, Fn&& fn)
{
    for (int b = 0; b < kNumBands; ++b)
        if (centre (b) >= lo && centre (b) <= hi)
            fn (b);
}

// 10^(dB/10) and 10^(dB/20) (the estimates run them per step of a modelled beat).
// Levels are held within +-1000 dB, inside expBounded's range: a damaged record's
// extremes add up beyond it, and no estimate means anything out there.
constexpr double kLevelLimitDb = 1000.0;

inline double powerOf (double db)
{
    return dsp::expBounded (std::clamp (db, -kLevelLimitDb, kLevelLimitDb) * 0.23025850929940457);
}

inline double amplitudeOf (double db)
{
    return dsp::expBounded (std::clamp (db, -kLevelLimitDb, kLevelLimitDb) * 0.11512925464970229);
}

// Power responses at frequency f: a second-order Butterworth high-pass at fc,
// and the low and high outputs of a Linkwitz-Riley split at fc.
inline double highPass2Power (double f, double fc)
{
    const double r = std::pow (f / fc, 4.0);
    return r / (1.0 + r);
}

inline double lr4LowPower (double f, double fc)
{
    const double r = std::pow (f / fc, 4.0);
    return 1.0 / ((1.0 + r) * (1.0 + r));
}

inline double lr4HighPower (double f, double fc)
{
    const double r = std::pow (f / fc, 4.0);
    return r * r / ((1.0 + r) * (1.0 + r));
}

// Dead-zone half width of the EQ deviation at a band centre (dB).
double tolerance (double freqHz);

// The dynamic-EQ fields of band n (0-3) of a parameter record.
struct DynBandRef
{
    bool& on;
    int& type;
    float &f, &q, &thr, &rng, &att, &rel;
    int& ms;
};
DynBandRef dynBand (ParamSet& p, int n);

// The multiband fields of band n (0 low, 1 mid, 2 high).
struct MbBandRef
{
    float &thr, &rat, &att, &rel, &g;
};
MbBandRef mbBand (ParamSet& p, int n);

// Audio as plain pointers; empty when there is none.
struct Audio
{
    const float* left = nullptr;
    const float* right = nullptr;
    int n = 0;
    bool empty () const noexcept { return n <= 0; }
};
Audio audioOf (const RenderResult& r);

// One build: the steps run in order, each writing its parameters and notes.
// Renders of the capture are made once and shared by the steps that need them.
class ChainSolver
{
public:
    ChainSolver (const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings,
        const StopCheck& stop);

    // Nothing when the stop check ended the build early.
    std::optional<BuildResult> run ();

private:
    bool stopped () const { return stop && stop (); }
    // Every value inside its parameter's range: done before a step writes its
    // notes, so they state what the processor will hold.
    void keepInRange () noexcept { v = clampToRanges (v); }
    bool has (int recipe) const noexcept { return cs.hasRecipe (recipe); }
    bool known (float amount) const noexcept { return cs.fitAmounts.known && amount > 0.05f; }
    void note (int module, const juce::String& text) { result.notes.push_back ({ module, text }); }
    juce::String targetName () const;
    bool withCapture () const noexcept { return !input.empty (); }

    // The steps, in build order.
    void header ();
    void eq ();
    void dynamicEq ();
    void resonance ();
    void stereo ();
    void busComp ();
    void multiband ();
    void transient ();
    void saturation ();
    void clipper ();
    void output ();

    // Multiband thresholds for the bands whose aim is >= 0 (dB of average reduction).
    std::array<float, 3> solveBands (const std::array<double, 3>& aims);

    // Without the capture: estimates from the analysis. EstimateLevels.cpp: what
    // the compressors hear over a modelled beat, and their thresholds.
    double beatSeconds () const;
    // The gain (dB) of the EQ and dynamic EQ at each band centre, as solved: at a
    // hit's peak and for the mean power.
    struct ToneGains
    {
        std::array<double, kNumBands> hit {}, mean {};
        // The resonance suppressor's cut of the mean (dB, <= 0), kept apart: it
        // reaches the loudness fully but what a compressor hears only in part.
        std::array<double, kNumBands> ringing {};
    };
    const ToneGains& toneGains ();
    // What a detector hears over a beat: the shape of an analysis envelope, at
    // the long-term power of the spectrum after the EQ and dynamic EQ through
    // `filter` (power per band), with the ripple and smoothing of a mean square
    // over rmsSeconds.
    BeatLevels detectorLevels (const float* envelope, const std::array<double, kNumBands>& filter, double rmsSeconds);
    CompressorLaw busLaw () const;
    double estimateBusThreshold (double aim);
    // The bus gain (dB) at each step of the beat, as solved (makeup and mix in).
    std::vector<float> estimatedBusGain ();
    CompressorLaw bandLaw (int band) const;
    std::array<float, 3> estimateBandThresholds (const std::array<double, 3>& aims);
    // Band n's gain (dB) at each step of the beat, as solved; empty when the band
    // does not compress (its gain is then its `g` throughout).
    const std::vector<float>& estimatedBandGain (int band);

    // EstimateOutput.cpp: the peak and loudness the chain leaves.
    // How far the saturation curve turns down a peak (linear, <= 1).
    double saturationSquash (double peak) const;
    // The true peak (dBTP) of the track after every module before the clipper,
    // and after the clipper.
    double estimatedPeakDb ();
    double estimatedOutputPeakDb ();
    // How much louder (LU) the chain makes the track, before the output gain.
    double estimatedLoudnessChangeDb ();
    // How far below the mode's target the output aims the estimated peak (dB).
    double estimatedPeakMarginDb () const;

    // Renders of the capture at the default positions, made on first use.
    const RenderResult& postEq (); // 0-2
    const RenderResult& postBus (); // 0-3
    const RenderResult& postGlue (); // 0-4
    const RenderResult& postStereo (); // 0-7

    const TrackAnalysis& A;
    const ChainSettings& cs;
    const GenreRow& G;
    const double k;
    const int genre, style;
    const bool fit;
    const ParamSet& cur;
    const StopCheck& stop;

    Audio input;
    double fs = 48000.0;
    float bpm = 120.0f;

    ParamSet v;
    BuildResult result;
    std::array<double, kNumBands> tonal {}, smoothed {};
    // Estimates: the tone gains, the beat heard by the bus and by each multiband
    // band (empty when not solved), the bus gain over it (empty while the bus is
    // off) and the peak into the clipper, each worked out once.
    std::optional<ToneGains> toneGainsMade;
    BeatLevels busBeat;
    std::array<BeatLevels, 3> bandBeat;
    std::array<std::optional<std::vector<float>>, 3> bandGainBeat;
    std::vector<float> busGainBeat;
    std::optional<double> peakBeforeClipper;
    double density = 1.0, busTarget = 0.0;

    RenderResult postEqAudio, postBusAudio, postGlueAudio, postStereoAudio;
    bool postEqDone = false, postBusDone = false, postGlueDone = false, postStereoDone = false;
};

} // namespace vl::solver
