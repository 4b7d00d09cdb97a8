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

// A value per third-octave band.
using Bands = std::array<double, kNumBands>;

// Per band: x relative to its mean over the bands 100 Hz - 6.3 kHz, smoothed
// 1/4, 1/2, 1/4 over neighbouring bands (the ends repeat): how the EQ sees a balance.
Bands balanceOf (const Bands& x);

// The band with the largest |x| whose centre lies in [lo, hi] Hz (the first on
// ties), or -1 when all are 0.
int largest (const Bands& x, double lo, double hi);

// How the saturation as set in `v` changes each band's level (dB) for a mix
// whose loud moments bring these band levels into it (dB, as the analysis gives
// band levels: a sine's peak) and whose 10 ms peak envelope has these 21
// percentiles (dB; only their shape counts).
Bands saturationTiltDb (const ParamSet& v, const Bands& levelsDb, const float* envelope, double sampleRate);

// The EQ's five tone sections in order: low shelf, three bells, high shelf.
constexpr int kToneSections = 5;
using SectionValues = std::array<double, kToneSections>;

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
    void toneThroughChain ();
    void output ();

    // SolveTone.cpp: the EQ's least squares. The deviation of band levels (dB)
    // from the target with `offset` taken off each band, relative to its 100 Hz -
    // 6.3 kHz mean and smoothed over neighbouring bands; its excess beyond the
    // dead zone narrowed by `inside` dB (0 outside 30 Hz - 16 kHz).
    Bands deviationOf (const Bands& levels, const Bands& offset) const;
    Bands excessOf (const Bands& deviation, double inside = 0.0) const;
    // The section frequencies from the excess (each bell at the band of its range
    // with the largest, the high shelf high for excess at 12.5 kHz and above),
    // and their basis: each section's response alone at +1 dB.
    void placeSections (const Bands& excess);
    // The basis, and the EQ's section frequencies and widths, from sectionFreq.
    void setBasis ();
    // Section gains x minimising sum_b (excess_b + sum_i slope_ib x_i)^2 + 0.35 sum_i x_i^2.
    SectionValues fitGains (const Bands& excess, const std::array<Bands, kToneSections>& slope) const;
    // Section gains within the intensity's limit minimising zoneCost of the
    // deviation bare_b + sum_i slope_ib x_i: bands inside their dead zone (less a
    // margin) cost nothing, the excess beyond costs its square up to 1 dB and
    // linearly past it, plus a weight on the gains' squares.
    SectionValues fitGainsToZones (const Bands& bare, const std::array<Bands, kToneSections>& slope) const;
    double gainLimit () const; // dB
    double zoneFitWeight () const; // small measured through the chain, the first solve's without
    // What that fit minimises, for a deviation and the gains that left it.
    double zoneCost (const Bands& deviation, const SectionValues& gains) const;
    // The gains as the EQ takes them: within the intensity's limit, 0.1 dB steps,
    // nothing below 0.4 dB.
    SectionValues heldGains (const SectionValues& x) const;
    SectionValues sectionGains () const;
    void setSectionGains (const SectionValues& gains);
    // The response (dB) of the EQ's tone sections at each band centre, or of its
    // high- and low-pass alone (or the high-pass alone).
    Bands toneResponse () const;
    Bands cutResponse (bool withLowPass = true) const;
    // The notes of the sections with a gain, as applied.
    std::vector<Note> sectionNotes () const;
    // The saturation tone for the top's smoothed deviation (dB) as the style,
    // the dull- or bright-top rule and the recipes set it.
    double saturationTone (double topDeviation) const;

    // ToneThroughChain.cpp. The thresholds after the EQ moved by `changeDb` per
    // band: with the capture each moves with the level its detector hears,
    // without it they are estimated again.
    void retuneThresholds (const Bands& changeDb);
    // Without the capture: how the saturation as set moves the balance (as the
    // EQ sees a balance), modelled from its curve, drive and tone at the loud
    // moments' band levels through the EQ and dynamic EQ.
    Bands saturationTilt ();
    // The clipper ceiling for its shave amount (dB), from the render or the estimate.
    void solveClipperCeiling ();
    // Renders made with the EQ as it was: dropped after it moved.
    void dropRenders ();
    // How each section at +1 dB moves a balance as the EQ sees it; the balance
    // the EQ's sections alone leave of the input's.
    std::array<Bands, kToneSections> sectionSlopes () const;
    Bands balanceThroughEq () const;
    // The balance that comes out of the whole chain as built, as the EQ sees it:
    // its render measured as LISTEN measures the input. False when stopped or
    // the render had no signal.
    bool balanceThroughChain (Bands& heard);
    // One step of the EQ fit to the dead zones towards `heard`, the bells moved
    // to the excess first or kept where they are, with the saturation tone and
    // the thresholds that follow; false when nothing changed.
    bool refitEq (const Bands& heard, bool moveBells);
    // How the modules after the EQ move the balance `heard` out of the chain
    // (with the capture, the EQ's low-pass left out).
    Bands laterColour (const Bands& heard) const;
    // With the capture, after the refit: where a band the resonance suppressor
    // works on is still below its zone with the EQ at its limit there and the
    // later modules' colour lowers it as far, and the suppressor's lasting cut (run alone on the capture) is at least what the
    // band lacks, its depth steps down to the one whose balance the EQ's fit is
    // expected to leave nearest the target, never below 1 dB; the thresholds
    // follow, and `freed` is how far that is expected to move the balance. The
    // band that held it, or -1.
    int holdResonanceDepth (const Bands& heard, Bands& freed);
    // The suppressor's note as applied; heldAt >= 0 says its depth was held there.
    juce::String resonanceNote (int heldAt) const;
    // A saturation tone the dull- or bright-top rule tilted goes back when the
    // balance `after` the refit no longer asks for it.
    void reconsiderTone (const Bands& after);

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
    const RenderResult& chainOutput (); // 0-8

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
    // The EQ sections: search ranges, frequencies, widths, and each one's response
    // alone at +1 dB (the least squares' basis); where its notes begin in the list.
    SectionValues sectionLo {}, sectionHi {}, sectionFreq {}, sectionQ {};
    std::array<Bands, kToneSections> basis {};
    size_t sectionNotesAt = 0;
    // The top's smoothed deviation the saturation tone was set from; the
    // thresholds as solved before rounding and the multiband's aims (< 0: band not
    // solved), for retuning; the clipper's shave (dB).
    double saturationTop = 0.0;
    // The suppressor's loudest ring (dB above its surroundings) and where, for its note.
    double resonanceWorst = 0.0, resonanceWorstAt = 0.0;
    double busThresholdSolved = 0.0;
    std::array<double, 3> bandThresholdSolved {}, bandAims { -1.0, -1.0, -1.0 };
    // Refits of the EQ measured through the chain, at most.
    static constexpr int kChainPasses = 3;
    double clipAmount = 0.0;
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

    RenderResult postEqAudio, postBusAudio, postGlueAudio, postStereoAudio, chainOutputAudio;
    bool postEqDone = false, postBusDone = false, postGlueDone = false, postStereoDone = false, chainOutputDone = false;
};

} // namespace vl::solver
