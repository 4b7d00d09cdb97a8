#pragma once

#include "core/ChainOrder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

namespace vl
{

// Values read back from a saved tree (host state, preset file). Each reader
// gives nothing for an absent or malformed value, so the caller applies the
// fallback the format defines. None of them hands hostile text to JUCE's
// number parsers, whose overflow on long digit runs is undefined behaviour.

// A plain decimal number: optional sign, digits with an optional point, an
// optional exponent of at most three digits; no spaces, "inf" or "nan".
std::optional<double> parseNumber (const juce::String& text);

std::optional<float> readFloat (const juce::ValueTree& tree, const juce::Identifier& name);
// A whole number within the int range.
std::optional<int> readInt (const juce::ValueTree& tree, const juce::Identifier& name);
// "1"/"0" (as JUCE writes bools) or "true"/"false".
std::optional<bool> readBool (const juce::ValueTree& tree, const juce::Identifier& name);

// "0,1,2,3,4,5,6,7,8".
juce::String orderToText (const ChainOrder& order);
// Nine comma-separated whole numbers forming a valid order, else nothing.
std::optional<ChainOrder> orderFromText (const juce::String& text);

} // namespace vl
