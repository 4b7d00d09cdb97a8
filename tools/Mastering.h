#pragma once

#include "core/ChainOrder.h"
#include "core/Note.h"
#include "core/ParamSet.h"
#include "core/ProgrammeMeter.h"
#include "tools/AudioFiles.h"
#include "tools/AudioStage.h"
#include "tools/Delivery.h"
#include "tools/Finishing.h"
#include "tools/MatchStage.h"
#include "tools/Progress.h"
#include "tools/SafeFiles.h"
#include "tools/Tempo.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class VorlaneProcessor;

namespace vl::cli
{

struct MasterOptions
{
    int genre = 0, style = 1, intensity = 1, mode = 0, recipes = 0;
    std::optional<double> listenFromSeconds; // default: the start of the loudest 20 s
    AudioInput* reference = nullptr;         // LEARN REF on it first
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
    // The delivered file (rate, grid and dither), written beside the output
    // and waiting for commit().
    std::unique_ptr<PendingFile> written;
    double outputRate = 0.0;
    ProgrammeMeasurement measured;   // of the delivered samples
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
    // Before each render of the whole file through the processor, and after
    // each of its blocks. With them every render keeps to one thread, and
    // every later pass (a lower OUTPUT, the match's filters) renders again, so
    // the processor plays the file as written.
    std::function<void()> renderStarts;
    std::function<void()> afterEachBlock;
};

// What the plug-in does for a user, offline: plays the file through a real
// processor at the file's tempo (as a host's play head gives it; a note after
// the first says how it was found), presses LISTEN at the chosen point, lets the worker build and
// applies the result as the plug-in's timer does, then renders the whole file
// with the latency compensated and delivers it into a pending file beside
// `output`, measured. Unless `asPlugin` or finishing, a delivered file whose
// true peak lies above the mode's target (louder passages than LISTEN heard,
// or the delivery) has OUTPUT lowered by the excess and is delivered again,
// with a note saying so. Finishing notes heavy limiting or a target out of
// reach. The input is read as it is needed, never held whole.
MasterOutcome masterTrack (AudioInput& input, const MasterOptions& options, const juce::File& output);
// The same with the caller's fresh processor, which afterwards holds the
// mastered chain, its notes and the meters of its last render.
MasterOutcome masterTrack (VorlaneProcessor& processor, AudioInput& input, const MasterOptions& options,
                           const juce::File& output, const MasterHooks& hooks = {});

// Prepares the processor for the file, plays it up to `fromSeconds`, presses
// LISTEN there and waits until the chain is built and applied. False with a
// reason when the file cannot be read.
bool listenTo (VorlaneProcessor& processor, AudioInput& input, double fromSeconds, juce::String& error,
               const ProgressCallback& progress = {});

// Feeds samples [from, to) of the input to the processor in host blocks, as
// playback would. False with a reason when the input cannot be read.
bool play (VorlaneProcessor& processor, AudioInput& input, int from, int to, juce::String& error);

} // namespace vl::cli
