#pragma once

#include "core/ParamSet.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vl
{

// A row's value made legal: floats clamped into the range, choices rounded to
// an item index, switches to 0 or 1.
float legalValue (const ParamRow& row, double value) noexcept;

// One attribute per parameter, named by its ID, in table order: floats as
// decimal numbers (written as the double of the float, which reads back bit
// for bit), choices as their index, switches as 0 or 1.
void writeParamSet (const ParamSet& params, juce::ValueTree& tree);

// Reads those attributes back into `params`; a field whose attribute is absent
// or not a number keeps its value, numbers are made legal.
void readParamSet (const juce::ValueTree& tree, ParamSet& params);

// The parameter tree's saved state ("PARAMS" with "PARAM" children holding
// `id` and `value`) made safe for AudioProcessorValueTreeState::replaceState:
// the children of `current`, in its order, each with the value stored for its
// ID (the last one, as the parameter tree itself would take it) made legal, or
// the parameter's default when that value is absent or not a finite number.
// Children for unknown IDs are dropped.
juce::ValueTree cleanParameterState (const juce::ValueTree& stored, const juce::ValueTree& current);

} // namespace vl
