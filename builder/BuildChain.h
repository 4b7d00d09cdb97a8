#pragma once

#include "analysis/ChainSettings.h"
#include "analysis/TrackAnalysis.h"
#include "core/ListenRequest.h"
#include "core/Note.h"
#include "core/ParamSet.h"
#include "dsp/Multiband.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace vl
{

// A complete chain: every parameter value, the headline and notes explaining it.
struct BuildResult
{
    ParamSet values; // the processor keeps its own `in` and `mode` when applying
    std::vector<Note> notes; // in the order they were written
    juce::String headline;
    bool keepOrder = false; // fit: the fitted chain's order stays; else the default order
};

// What an offline render measured on its result.
struct RenderStats
{
    float loudness = -100.0f; // integrated, LUFS
    float truePeakDb = -100.0f; // dBTP
    float busReduction = 0.0f; // bus compressor average reduction, dB (0 when it did not run)
    std::array<float, 3> bandReduction { 0, 0, 0 }; // multiband low, mid, high, dB
    float clippedFraction = 0.0f;
};

struct RenderResult
{
    std::vector<float> left, right;
    RenderStats stats;
};

// Asked between pieces of a build's work (each 512-sample block of a render,
// each bisection step); true ends the build early. Empty: never stop.
using StopCheck = std::function<bool ()>;

// The values as the processor would hold them: every number inside its
// parameter's range (choices and switches unchanged).
ParamSet clampToRanges (const ParamSet& values) noexcept;

// Runs the audio through fresh instances of the switched-on modules at default
// positions from ... to-1 (0 EQ ... 8 clipper), each prepared at sampleRate with
// 512-sample blocks and fed in 512-sample pieces, its latency compensated.
// Values outside their parameter's range are clamped first, as in the processor.
// The meters skip the first min(N/4, 0.5 s) (priming only). Worker thread; allocates.
// Once `stop` says so it returns at once with whatever it has (meaningless).
RenderResult renderChain (const ParamSet& values, const float* left, const float* right, int numSamples,
    double sampleRate, float hostBpm, int from, int to, const StopCheck& stop = {});

// Average reduction (dB) of a fresh bus compressor loaded from `values`.
float busReduction (const ParamSet& values, const float* left, const float* right, int numSamples, double sampleRate,
    float hostBpm, const StopCheck& stop = {});

// Average reduction (dB) of multiband band 0/1/2 of a fresh multiband compressor.
float bandReduction (
    const ParamSet& values, int band, const float* left, const float* right, int numSamples, double sampleRate);

// Fraction of samples a fresh clipper loaded from `values` shaved.
float clippedFraction (const ParamSet& values, const float* left, const float* right, int numSamples, double sampleRate,
    const StopCheck& stop = {});

// Average reductions (dB) of all three bands from one fresh multiband compressor:
// the bands compress independently after the crossovers.
std::array<float, 3> bandReductions (const ParamSet& values, const float* left, const float* right, int numSamples,
    double sampleRate, const StopCheck& stop = {});

// The same from the bands' detector levels of that audio (bandLevels at the same
// crossovers), bit for bit: what trials that change only the bands' thresholds,
// ratios and times share. bandLevels allocates three doubles per sample.
dsp::Multiband::Levels bandLevels (const ParamSet& values, const float* left, const float* right, int numSamples,
    double sampleRate);
std::array<float, 3> bandReductions (const ParamSet& values, const dsp::Multiband::Levels& levels, double sampleRate);

// Compressor reduction (dB) estimated from a 21-entry peak-envelope percentile
// table (0, 5 ... 100 %) for threshold T, ratio R and knee width W dB.
float estimatedReduction (const float* envelope, double thresholdDb, double ratio, double kneeDb) noexcept;

// The whole chain from an analysis, the capture (null or empty: estimates from the
// analysis) and the chain settings, fresh or fitted. Pure; worker thread.
BuildResult buildChain (const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings);
// The same, but nothing when `stop` asked for the build to end before it was done.
std::optional<BuildResult> buildChain (
    const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings, const StopCheck& stop);

// A chain from the genre row alone, before anything is known about the track.
BuildResult startingChain (const ChainSettings& settings);

} // namespace vl
