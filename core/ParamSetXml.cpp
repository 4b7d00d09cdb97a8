/*
 * Moves parameter values between a ParamSet or the host's parameter tree and stored ValueTrees,
 * with legalValue as the gate for each number read. readParamSet leaves a field alone when its
 * attribute can't be read, whereas cleanParameterState falls back to the table default.
 */
#include "core/ParamSetXml.h"

#include "core/TreeValues.h"

#include <cmath>

namespace vl
{

float legalValue (const ParamRow& row, double value) noexcept
{
    switch (row.type)
    {
        case ParamType::Bool:
            return value > 0.5 ? 1.0f : 0.0f;
        case ParamType::Choice:
            // Clamping comes before rounding, so 7.4 on a 0 to 2 choice becomes 2, and the later
            // conversion to int stays in range.
            return (float) std::round (juce::jlimit ((double) row.minimum, (double) row.maximum, value));
        case ParamType::Float:
            break;
    }
    return (float) juce::jlimit ((double) row.minimum, (double) row.maximum, value);
}

void writeParamSet (const ParamSet& params, juce::ValueTree& tree)
{
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& row = kParameterTable[(size_t) i];
        const float value = params.get (i);
        if (row.type == ParamType::Float)
            tree.setProperty (row.id, (double) value, nullptr);
        else
            tree.setProperty (row.id, (int) value, nullptr);
    }
}

void readParamSet (const juce::ValueTree& tree, ParamSet& params)
{
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& row = kParameterTable[(size_t) i];
        if (const auto value = readFloat (tree, row.id))
            params.set (i, legalValue (row, *value));
    }
}

juce::ValueTree cleanParameterState (const juce::ValueTree& stored, const juce::ValueTree& current)
{
    static const juce::Identifier idName ("id"), valueName ("value");

    // Starts empty; an entry still empty at the end means the default is used.
    std::array<std::optional<float>, kNumParameters> values;
    for (const auto& child : stored)
    {
        const int index = findParameterIndex (child[idName].toString().toStdString());
        if (index < 0)
            continue;
        const auto value = readFloat (child, valueName);
        // A later child with the same ID overwrites an earlier one even when its value is
        // unreadable: 5 followed by an unreadable value ends as the default, not 5.
        values[(size_t) index] = value ? std::optional<float> (legalValue (kParameterTable[(size_t) index], *value))
                                       : std::nullopt;
    }

    juce::ValueTree clean (current.getType());
    // Walking the current tree, not the stored one, fixes the set and order of children, so a
    // parameter absent from the stored state still gets its child.
    for (const auto& child : current)
    {
        const auto id = child[idName].toString();
        const int index = findParameterIndex (id.toStdString());
        if (index < 0)
            continue;
        const auto& row = kParameterTable[(size_t) index];
        juce::ValueTree param (child.getType());
        param.setProperty (idName, id, nullptr);
        param.setProperty (valueName, (double) values[(size_t) index].value_or (row.defaultValue), nullptr);
        clean.appendChild (param, nullptr);
    }
    return clean;
}

} // namespace vl
