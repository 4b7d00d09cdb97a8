#pragma once

#include "core/ChainOrder.h"

#include <juce_core/juce_core.h>

namespace vl::cli
{

struct ParameterSetting
{
    juce::String id;
    float value = 0.0f;   // plain value as ParamSet holds it
    juce::String warning; // set when the value was clamped into range
};

// "ID=VALUE": VALUE is a plain number (dB, Hz, ms, %, ratio, a choice's index,
// a switch's 1 or 0), a choice's item name or on/off. False with a reason on error.
bool parseSetting (const juce::String& text, ParameterSetting& result, juce::String& error);

// The same from a JSON value: a number (kept exactly), a text as VALUE above,
// or an object whose "value" is one of those (as reports write them).
bool settingFromJson (const juce::String& id, const juce::var& value, ParameterSetting& result, juce::String& error);

// "i,i,...": a permutation of the nine module indices.
bool parseOrder (const juce::String& text, ChainOrder& result, juce::String& error);

} // namespace vl::cli
