#pragma once

#include <juce_data_structures/juce_data_structures.h>

class VorlaneProcessor;

// The plug-in's saved state and preset files on the command line. Failures end
// the command with exit code 1 and leave nothing half-applied that is used.
namespace vl::cli
{

// FILE (relative to the working folder) holds a state blob as a host saves it.
void loadStateOrFail (VorlaneProcessor& processor, const juce::String& path);
// FILE is a preset file (*.vorlane); it loads as the plug-in loads a preset.
void loadPresetOrFail (VorlaneProcessor& processor, const juce::String& path);

void writeStateOrFail (const juce::File& file, const juce::MemoryBlock& state);
// The preset is named after the file.
void writePresetOrFail (const juce::File& file, const juce::ValueTree& chainTree);

} // namespace vl::cli
