#pragma once

#include "analysis/ChainSettings.h"
#include "core/ParamSet.h"
#include "plugin/SessionState.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vl
{

// What the editor's 33 ms refresh shows of the processor, read once per tick:
// one parameter snapshot and one copy of the state behind the lock.
struct EditorView
{
    ParamSet params;
    ChainSettings settings;
    std::array<SnapshotSlot, kNumSnapshots> snapshots;
    bool basisValid = false;
    juce::String fitLabel;   // what a fitting LISTEN would call the current settings
    juce::String presetName; // empty when none
};

} // namespace vl
