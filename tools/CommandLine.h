#pragma once

#include "tools/AudioFiles.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <vector>

namespace vl::cli
{

struct CommandLine;

// One option of a command: its name (aliases after a "|", read under the first
// name), the placeholder of its value (nullptr: a switch; in brackets, "[N]": a
// value that may be left out, so the option reads as a switch unless a value is
// attached or the next argument starts as a number does) and its help, one or
// more lines (nullptr: an internal option, left out of the help).
struct OptionRow
{
    const char* name;
    const char* value;
    const char* help;
};

// One command: the only place that knows its options, so its help, its parser
// and the refusal of anything else cannot drift apart.
struct CommandRow
{
    const char* name;
    juce::StringArray forms;  // usage lines after "vorlane "; the first one is listed
    const char* summary;
    const char* description;  // before the options
    std::vector<OptionRow> options;
    const char* epilogue;     // after them, or nullptr
    int maxOperands;          // -1: any number
    void (*run) (const CommandLine&);
};

// A command's words split into operands, valued options ("--block 256" or
// "--block=256", repeatable) and switches ("--float"). The value after an
// option is taken whatever it looks like ("--set out=-6", "--bpm -1").
struct CommandLine
{
    juce::String command;
    juce::StringArray positional;
    std::multimap<juce::String, juce::String> values;
    juce::StringArray flags;

    bool has (const juce::String& flag) const { return flags.contains (flag); }
    juce::StringArray all (const juce::String& option) const;
    juce::String last (const juce::String& option, const juce::String& fallback = {}) const;
    // Fails naming the first operand past `count`.
    void allowOperands (int count) const;
};

// Fails (non-zero exit, one line naming it) on an option the row does not
// know, a switch given a value, a valued option without one, and operands past
// the row's maximum. "--help" and "-h" are every command's.
CommandLine parseCommandLine (const juce::ArgumentList& args, const CommandRow& row);

// "Usage: vorlane ...", the description, the options in aligned columns and the epilogue.
juce::String helpText (const CommandRow& row);

// The command's help for --help or -h, otherwise the command.
void runCommand (const CommandRow& row, const juce::ArgumentList& args);

// Parses a whole number within [lo, hi] or fails naming the option.
int parseIntOption (const juce::String& option, const juce::String& text, int lo, int hi);

void warn (const juce::String& message);

// Prints "vorlane: error: ..." and ends the command with exit code 1.
[[noreturn]] void failWith (const juce::String& message);

// A file named on the command line (relative to the working folder), opened
// for reading as it is needed, or failure.
FileInput openAudioOrFail (const juce::String& path);

struct Delivery;
// writeAudioFile in the delivery's format, or failure.
void writeAudioOrFail (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, const Delivery& delivery);
class PendingFile;
// The pending file in place of its target, or failure.
void commitOrFail (PendingFile& file);
// writeAtomically, or failure.
void writeAtomicallyOrFail (const juce::File& file, const std::function<juce::String (const juce::File& temporary)>& write);
// `image` as a PNG file, written atomically, or failure.
void writePngOrFail (const juce::File& file, const juce::Image& image);

// Before any work: every output's folder exists, no output is written twice,
// and none replaces an input unless `overwrite` (default Files are skipped).
void checkOutputsOrFail (const juce::Array<juce::File>& inputs, const juce::Array<juce::File>& outputs, bool overwrite);

} // namespace vl::cli
