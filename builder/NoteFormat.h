#pragma once

#include <juce_core/juce_core.h>

// Number formats of the notes and headline.
namespace vl::notes
{

juce::String x1 (double v); // one decimal: -14.2
juce::String x2 (double v); // two decimals: 0.12
juce::String signedDb (double v); // "+2.5 dB", "-3.0 dB", "0.0 dB"
juce::String plainDb (double v); // magnitude: "3.2 dB"
juce::String percent (double v); // nearest integer, halves to even: "85 %"
juce::String integer (double v); // nearest integer, halves to even
juce::String frequency (double hz); // formatFrequency
juce::String shortest (double v); // a JUCE String with zero decimal places

} // namespace vl::notes
