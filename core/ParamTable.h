#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <string_view>

namespace vl
{

enum class ParamType { Float, Choice, Bool };

// How a float parameter's value reads as text.
enum class TextKind { none, dB, hz, hzOff, ms, percent, signedPercent, ratio, plain };

struct ParamRow
{
    const char* id;
    const char* name;     // what the host shows
    const char* caption;  // the label on the face
    ParamType type;
    TextKind textKind;
    float minimum, maximum, defaultValue;
    bool logarithmic;
    const char* choices;  // "|"-separated items of a choice row
    bool automatable;
};

constexpr int kNumParameters = 129;
extern const std::array<ParamRow, kNumParameters> kParameterTable;

// The row with exactly this ID, or nullptr.
const ParamRow* findParameterRow (std::string_view id) noexcept;
// Its index in the table, or -1.
int findParameterIndex (std::string_view id) noexcept;

// Linear rows: plain range; logarithmic rows: v = lo * (hi / lo)^x.
juce::NormalisableRange<float> makeRange (const ParamRow& row);

juce::String valueToText (const ParamRow& row, float value);
// What the host shows for any row: "On"/"Off", a choice's item, or valueToText.
juce::String displayText (const ParamRow& row, float value);
float textToValue (const ParamRow& row, const juce::String& text);
juce::String formatFrequency (float hz);

} // namespace vl
