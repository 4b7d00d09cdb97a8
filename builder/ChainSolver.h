#pragma once

#include "analysis/GenreTables.h"
#include "builder/BeatLevels.h"
#include "builder/BuildChain.h"
#include "core/ChainOrder.h"

#include <array>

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

    // Without the capture: estimates from the analysis (SolveEstimates.cpp).
    double beatSeconds () const;
    // The EQ's power gain (dB) at each band centre, as solved.
    const std::array<double, kNumBands>& eqGainDb ();
    // What a compressor's detector hears over a beat: the shape of an analysis
    // envelope, at the long-term power of the spectrum after the EQ through
    // `filter` (power per band), with the ripple and smoothing of a mean square
    // over rmsSeconds.
    BeatLevels detectorLevels (
        const float* envelope, const std::array<double, kNumBands>& filter, double rmsSeconds);
    BeatLevels busLevels ();
    CompressorLaw busLaw () const;
    double estimateBusThreshold (double aim);
    // The bus gain (dB) at each step of the modelled beat, as solved.
    std::vector<float> estimatedBusGain ();
    BeatLevels bandLevels (int band);
    CompressorLaw bandLaw (int band);
    std::array<float, 3> estimateBandThresholds (const std::array<double, 3>& aims);
    // The true peak (dBTP) of the track after every module before the clipper.
    double estimatedPeakDb ();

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
    std::array<double, kNumBands> eqDb {};
    bool eqDbDone = false;
    // Estimates: the modelled beat heard by the bus and each multiband band (empty
    // when not solved) and the bus gain over it (empty while the bus is off).
    BeatLevels busBeat;
    std::array<BeatLevels, 3> bandBeat;
    std::vector<float> busGainBeat;
    double density = 1.0, busTarget = 0.0;

    RenderResult postEqAudio, postBusAudio, postGlueAudio, postStereoAudio;
    bool postEqDone = false, postBusDone = false, postGlueDone = false, postStereoDone = false;
};

} // namespace vl::solver
