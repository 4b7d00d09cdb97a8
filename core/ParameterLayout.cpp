/*
 * Builds the host's parameter layout by turning each table row into a JUCE bool, choice or float
 * parameter, in table order. Float parameters get their range and both text conversions from the
 * table functions, so host text and typed values follow the same rules.
 */
#include "core/ParameterLayout.h"

#include "core/ParamTable.h"

namespace vl
{

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& row : kParameterTable)
    {
        const juce::ParameterID id { row.id, 1 };

        switch (row.type)
        {
            case ParamType::Bool:
                layout.add (std::make_unique<juce::AudioParameterBool> (
                    id, row.name, row.defaultValue > 0.5f,
                    juce::AudioParameterBoolAttributes().withAutomatable (row.automatable)));
                break;

            case ParamType::Choice:
                // JUCE takes the index range from the number of items, so a row's maximum has to
                // be that number minus one: seven release modes go with a maximum of 6.
                layout.add (std::make_unique<juce::AudioParameterChoice> (
                    id, row.name, juce::StringArray::fromTokens (row.choices, "|", ""), (int) row.defaultValue,
                    juce::AudioParameterChoiceAttributes().withAutomatable (row.automatable)));
                break;

            case ParamType::Float:
            {
                // The text functions run long after this loop has ended. They copy a pointer to
                // the row, which stays valid because the table has static storage.
                const auto* rowPtr = &row;
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, row.name, makeRange (row), row.defaultValue,
                    juce::AudioParameterFloatAttributes()
                        .withAutomatable (row.automatable)
                        .withStringFromValueFunction ([rowPtr] (float v, int) { return valueToText (*rowPtr, v); })
                        .withValueFromStringFunction ([rowPtr] (const juce::String& t) { return textToValue (*rowPtr, t); })));
                break;
            }
        }
    }
    return layout;
}

} // namespace vl
