#pragma once

#include "core/ChainOrder.h"
#include "core/Note.h"
#include "core/ParamSet.h"
#include "tools/AudioFiles.h"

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
};

struct MasterOutcome
{
    bool built = false;     // false: too little signal; `notes` say why
    double listenFromSeconds = 0.0;
    juce::String headline;
    std::vector<Note> notes;
    ParamSet parameters;    // as applied
    ChainOrder order = defaultChainOrder();
    juce::AudioBuffer<float> output;
    float integratedLufs = -100.0f, truePeakDb = -100.0f;
    juce::MemoryBlock state;  // the plug-in's state blob after LISTEN, as a host would save it
    juce::ValueTree chainTree; // the built chain as a preset holds it
};

// What the plug-in does for a user, offline: plays the file through a real
// processor, presses LISTEN at the chosen point, lets the worker build and
// applies the result as the plug-in's timer does, then renders the whole file
// with the latency compensated and measures the result.
MasterOutcome masterTrack (const AudioFile& input, const MasterOptions& options);
// The same with the caller's fresh processor, which afterwards holds the
// mastered chain, its notes and the final render's meters; `afterEachBlock`
// runs after every block of that render.
MasterOutcome masterTrack (VorlaneProcessor& processor, const AudioFile& input, const MasterOptions& options,
                           const std::function<void()>& afterEachBlock = {});

// Start of the loudest `seconds` of the file by K-weighted power (0 for a shorter file).
double loudestStretchStart (const AudioFile& file, double seconds);

// Prepares the processor for the file, plays it up to `fromSeconds`, presses
// LISTEN there and waits until the chain is built and applied.
void listenTo (VorlaneProcessor& processor, const AudioFile& input, double fromSeconds);

// Feeds samples [from, to) of the file to the processor in host blocks, as playback would.
void play (VorlaneProcessor& processor, const AudioFile& file, int from, int to);

} // namespace vl::cli
