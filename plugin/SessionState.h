#pragma once

#include "analysis/ChainSettings.h"
#include "analysis/TrackAnalysis.h"
#include "core/ChainOrder.h"
#include "core/Note.h"
#include "core/ParamSet.h"
#include "plugin/ChainTree.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <vector>

namespace vl
{

constexpr int kNumSnapshots = 4;

struct SnapshotSlot
{
    bool used = false;
    juce::ValueTree tree;  // the chain tree, without `slot`
    juce::String label;
    float matchDb = 0.0f;  // learned output-minus-input loudness while it played
    bool matchMeasured = false;
};

// What a later fitting LISTEN starts from: the settings a snapshot or preset
// loaded and what they were measured to do.
struct ChainBasis
{
    bool valid = false;
    ParamSet params;
    ChainOrder order = defaultChainOrder();
    ChainAmounts amounts;
    juce::String name;
    uint64_t fingerprint = 0;
};

// Everything the session keeps beside the parameters (the "VORLANE" element).
struct SessionState
{
    ChainOrder order = defaultChainOrder();
    ChainChoices choices;
    bool refLearned = false;
    RefCurve refCurve {};
    bool analysisValid = false;
    TrackAnalysis analysis;
    juce::String headline { "Vorlane" };
    std::vector<Note> notes;
    std::array<SnapshotSlot, kNumSnapshots> slots;
    int activeSnapshot = -1;
    juce::String presetName;
    ChainBasis basis;
};

inline const juce::Identifier kSessionType ("VORLANE");

// The VORLANE element: order, genre, style, intensity, recipes, useRef, then
// `ref` when a reference is learned and `analysis` when one is held, headline;
// NOTE children, then SNAPS (active, preset) with a copy of each used slot's
// tree given its `slot`, and BASIS when a basis is held.
juce::ValueTree writeSession (const SessionState& state);

// Reads a VORLANE element into `state`, value by value: malformed values fall
// back to their defaults or are clamped, a wrong order keeps state.order, and
// an absent analysis keeps state.analysis and state.analysisValid; an absent
// BASIS parameter keeps state.basis.params. Never fails.
void readSession (const juce::ValueTree& tree, SessionState& state);

} // namespace vl
