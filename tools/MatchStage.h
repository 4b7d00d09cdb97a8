#pragma once

#include "analysis/MatchAnalysis.h"
#include "core/ProgrammeMeter.h"
#include "dsp/MatchCurve.h"
#include "dsp/MatchFilter.h"
#include "tools/AudioStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

// The delivery's reference match: the chain's output analysed, a correction of
// its mid and side spectra toward a reference's designed, and run as a
// linear-phase FIR with its latency taken out, before any finishing.
namespace vl::cli
{

// What a master is matched to, read and analysed before any work.
struct MatchReference
{
    juce::String name;           // the file, as the user named it
    MatchAnalysis analysis;      // its loudest passages' spectra and its balance
    ProgrammeMeasurement measured;
};

// A match as the command asks for it: toward `reference`, by `percent` (0 ... 100).
struct MatchSetup
{
    MatchReference reference;
    int percent = 100;
    std::optional<ThirdOctaveBalance> input; // of the master's input, to say how far it lay
    juce::StringArray notes;                 // for the master's notes: how the loudness was taken
};

// What the match did, as the report carries it: the curve replays it; the
// rest says how far it moved the sound and how near the reference it came.
struct MatchRecord
{
    int percent = 100;
    dsp::MatchCurve curve;
    float neutralGainDb = 0.0f, widthDb = 0.0f;
    // Known where the reference was heard (not in a replay).
    juce::String reference;
    double referenceLufs = 0.0, referenceTruePeakDb = 0.0;
    // Tonal distances (dB, 31 bands) to the reference: of the input, of the
    // chain's output the match was designed from, and of the file as written.
    std::optional<double> inputDistanceDb, chainDistanceDb, outputDistanceDb;

    // {"percent", "reference", ..., "bands": [{"hz", "midDb", "sideDb"} x 31], "curve": {...}}
    juce::var toVar() const;
    // The percentage and the curve of toVar()'s form; false unless both are whole and in range.
    static bool fromVar (const juce::var& stored, MatchRecord& record);
};

// How a delivery matches: not at all, by a new design toward `setup`'s
// reference, or with a record's curve again (`setup`, if also given, only
// measures how near the result came). A new design never raises side below
// `monoBelowHz`, the chain's mono frequency (0: the chain keeps no mono bass).
struct MatchRequest
{
    const MatchSetup* setup = nullptr;
    std::optional<MatchRecord> replay;
    double monoBelowHz = 0.0;

    bool wanted() const noexcept { return setup != nullptr || replay.has_value(); }
};

// The match's analysis of whatever streams through it (passed on unchanged),
// fed to the analyser in its own chunks from the programme's start, so any
// blocks give the same analysis. Offline; allocates.
class MatchAnalysisStage : public AudioStage
{
public:
    MatchAnalysisStage (double sampleRate, int numChannels, AudioStage* next = nullptr);

    bool push (const float* const* channels, int n) override;
    bool finish() override;
    // After finish().
    const MatchAnalysis& analysis() const noexcept { return result; }

private:
    void analyseHeld();

    MatchAnalyser analyser;
    juce::AudioBuffer<float> held;
    int heldSamples = 0;
    MatchAnalysis result;
};

// The match's correction: the curve's filters over the audio streaming
// through, their latency taken out, as many samples out as in. Offline; allocates.
class MatchFilterStage : public AudioStage
{
public:
    MatchFilterStage (const dsp::MatchCurve& curve, double sampleRate, int numChannels, AudioStage& next);

    bool push (const float* const* channels, int n) override;
    bool finish() override;

private:
    dsp::MatchFilter filter;
    dsp::MatchFilter::Sink sink;
    bool passed = true;
};

// The match's analysis of a whole programme (any channels). Offline; allocates.
MatchAnalysis matchAnalysisOf (const juce::AudioBuffer<float>& audio, double sampleRate);

// What the match will do, as `request` asks: a replay's curve, or a new design
// from the analysis of the chain's output (`chain`; null for a replay), and
// what the setup says of the reference and the input. False with a reason
// when the chain's output cannot be matched.
bool recordMatch (const MatchRequest& request, const MatchAnalysis* chain, MatchRecord& record, juce::String& error);

// The match stage over a programme in memory: recordMatch (from an analysis
// of `programme` when it designs anew), then the filter pass into `matched`
// (the same length, lined up sample for sample). False with a reason when the
// chain's output cannot be matched. Offline; allocates.
bool matchProgramme (const juce::AudioBuffer<float>& programme, double sampleRate, const MatchRequest& request,
                     juce::AudioBuffer<float>& matched, MatchRecord& record, juce::String& error);

// "match: 100 % toward ref.wav: distance 4.3 dB (input) -> 0.8 dB (output); largest moves +3.1 dB mid at 10 kHz, ..."
// or with "as the report gives it" for a replay.
juce::String matchLine (const MatchRecord& record, bool replayed);

} // namespace vl::cli
