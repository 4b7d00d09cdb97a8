#pragma once

#include "core/ChainOrder.h"
#include "core/Note.h"
#include "core/ParamSet.h"
#include "core/ProgrammeMeter.h"
#include "tools/AudioFiles.h"
#include "tools/Delivery.h"
#include "tools/Finishing.h"
#include "tools/MatchStage.h"
#include "tools/Progress.h"
#include "tools/Tempo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>
#include <vector>

class VorlaneProcessor;

namespace vl::cli
{

struct MasterOptions
{
    int genre = 0, style = 1, intensity = 1, mode = 0, recipes = 0;
    std::optional<double> listenFromSeconds; // default: the start of the loudest 20 s
    const AudioFile* reference = nullptr;     // LEARN REF on it first
    // The plug-in's output level even where the whole file peaks above the
    // mode's target (the plug-in only hears 20 s).
    bool asPlugin = false;
    Delivery delivery;
    std::optional<double> bpm; // the song's tempo; default: estimated from the file
    // The delivery's finishing limiter to this target (SELF-MASTER only);
    // it holds the ceiling, so OUTPUT is then kept as the plug-in set it.
    std::optional<FinishingTarget> finishing;
    // The delivery's match toward a reference, before any finishing; its notes join the master's.
    const MatchSetup* match = nullptr;
};

struct MasterOutcome
{
    bool built = false;     // false: too little signal (`notes` say why) or `error`
    juce::String error;
    double listenFromSeconds = 0.0;
    Tempo tempo;            // the host's tempo throughout, and where it came from
    juce::String headline;
    std::vector<Note> notes;
    ParamSet parameters;    // as applied, OUTPUT after any whole-file correction
    ChainOrder order = defaultChainOrder();
    juce::AudioBuffer<float> output; // as delivered: rate, grid and dither
    double outputRate = 0.0;
    ProgrammeMeasurement measured;   // of `output`
    float outputLoweredDb = 0.0f;    // the whole-file correction of OUTPUT
    std::optional<MatchRecord> match;
    std::optional<FinishingRecord> finishing;
    juce::MemoryBlock state;   // the plug-in's state after mastering, as a host would save it
    juce::ValueTree chainTree; // the built chain as a preset holds it
};

// Optional observers of masterTrack's work.
struct MasterHooks
{
    ProgressCallback progress;
    std::function<void()> renderStarts;  // before each render of the whole file
    std::function<void()> afterEachBlock; // after each block of a render
};

// What the plug-in does for a user, offline: plays the file through a real
// processor at the file's tempo (as a host's play head gives it; a note after
// the first says how it was found), presses LISTEN at the chosen point, lets the worker build and
// applies the result as the plug-in's timer does, then renders the whole file
// with the latency compensated and delivers and measures the result. Unless
// `asPlugin` or finishing, a delivered file whose true peak lies above the mode's target
// (louder passages than LISTEN heard, or the delivery) has OUTPUT lowered by
// the excess and is rendered again, with a note saying so. Finishing notes
// heavy limiting or a target out of reach.
MasterOutcome masterTrack (const AudioFile& input, const MasterOptions& options);
// The same with the caller's fresh processor, which afterwards holds the
// mastered chain, its notes and the final render's meters.
MasterOutcome masterTrack (VorlaneProcessor& processor, const AudioFile& input, const MasterOptions& options,
                           const MasterHooks& hooks = {});

// Start of the loudest `seconds` of the file by K-weighted power (0 for a shorter file).
double loudestStretchStart (const AudioFile& file, double seconds);

// Prepares the processor for the file, plays it up to `fromSeconds`, presses
// LISTEN there and waits until the chain is built and applied.
void listenTo (VorlaneProcessor& processor, const AudioFile& input, double fromSeconds, const ProgressCallback& progress = {});

// Feeds samples [from, to) of the file to the processor in host blocks, as playback would.
void play (VorlaneProcessor& processor, const AudioFile& file, int from, int to);

} // namespace vl::cli
