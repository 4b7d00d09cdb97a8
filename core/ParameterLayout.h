#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vl
{

// The host parameters of the table, in table order (apart from the table so
// that code reading parameter values needs no audio-processor headers).
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace vl
