#pragma once

#include "tools/AudioFiles.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

namespace vl::cli
{

// A subcommand's words split into positional arguments, valued options
// ("--block 256" or "--block=256", repeatable) and flags ("--float").
struct CommandLine
{
    juce::StringArray positional;
    std::multimap<juce::String, juce::String> values;
    juce::StringArray flags;

    bool has (const juce::String& flag) const { return flags.contains (flag); }
    juce::StringArray all (const juce::String& option) const;
    juce::String last (const juce::String& option, const juce::String& fallback = {}) const;
};

// Fails (non-zero exit) on an option that is not in `valued` or `flagNames`,
// or a valued option without its value.
CommandLine parseCommandLine (const juce::ArgumentList& args, const juce::StringArray& valued,
                              const juce::StringArray& flagNames);

// Parses a whole number within [lo, hi] or fails naming the option.
int parseIntOption (const juce::String& option, const juce::String& text, int lo, int hi);

void warn (const juce::String& message);

// Prints "vorlane: error: ..." and ends the command with exit code 1.
[[noreturn]] void failWith (const juce::String& message);

// A file named on the command line (relative to the working folder), or failure.
AudioFile readAudioOrFail (const juce::String& path);

struct Delivery;
// writeAudioFile in the delivery's format, or failure.
void writeAudioOrFail (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, const Delivery& delivery);
// writeAtomically, or failure.
void writeAtomicallyOrFail (const juce::File& file, const std::function<juce::String (const juce::File& temporary)>& write);
// `image` as a PNG file, written atomically, or failure.
void writePngOrFail (const juce::File& file, const juce::Image& image);

// Before any work: every output's folder exists, no output is written twice,
// and none replaces an input unless `overwrite` (default Files are skipped).
void checkOutputsOrFail (const juce::Array<juce::File>& inputs, const juce::Array<juce::File>& outputs, bool overwrite);

} // namespace vl::cli
