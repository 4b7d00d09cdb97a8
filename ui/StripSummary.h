#pragma once

#include "core/ParamSet.h"

#include <juce_core/juce_core.h>

// What a chain strip says about its module.
namespace vl::ui
{

// Whether the module runs: its on-parameter, and for the clipper SELF-MASTER too.
bool moduleRuns (int module, const ParamSet& params);
// Whether its on-parameter is set (the module key's light, whatever the mode).
bool moduleSwitchedOn (int module, const ParamSet& params);

// The summary from the module's readout (dB, one decimal) and its settings:
// "HP 22.0 Hz" or "flat", "+1.5 dB", "3.0 dB drive", "mono < 120 Hz" or "full", "-2.1 dB".
juce::String stripSummary (int module, float readout, const ParamSet& params);

} // namespace vl::ui
