#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>

namespace vl
{

inline constexpr const char* kPresetExtension = ".vorlane";

// <documents>/Wendmoor/Vorlane/Presets; empty when `documents` is.
juce::File presetFolderUnder (const juce::File& documents);
// `chosen` when set, else the folder under the user's documents. Any thread.
juce::File presetFolderFor (const juce::File& chosen);

// The file name (without extension) for a name the user typed: the characters
// / \ : * ? " < > | and control characters removed, white space trimmed, then
// leading dots and tildes and trailing dots and spaces removed (Windows drops
// the trailing ones, a leading dot hides a file and ".." leaves the folder),
// "_" put before a name Windows reserves for a device (CON, NUL, COM1 ...),
// and cut to kMaxPresetNameBytes. Empty when nothing usable remains.
juce::String presetFileName (const juce::String& typedName);
inline constexpr int kMaxPresetNameBytes = 120;

// folder/name.vorlane when `name` is a plain file name that stays in `folder`
// (no separator, control character, "." or "..", or reserved device name);
// otherwise File(). Every path a preset operation touches comes from here.
juce::File presetFileIn (const juce::File& folder, const juce::String& name);

// The SNAP tree loading preset `name` from `folder` applies: invalid when
// presetFileIn refuses the name or readPresetFile refuses the file. The loader
// and the preset list both ask this, so the list offers only what loads.
juce::ValueTree readPresetNamed (const juce::File& folder, const juce::String& name);

// Lists the presets of a folder: the "*.vorlane" files directly in it that are
// the file of their own name and that readPresetNamed reads, without extension,
// in natural order (digit runs by value, letters without regard to case). Each
// file's verdict is kept until its size or time changes, so a rescan reads only
// new and changed files. One thread at a time; may block on the file system.
class PresetCatalogue
{
public:
    juce::StringArray list (const juce::File& folder);

private:
    struct Verdict
    {
        juce::int64 size = 0;
        juce::Time modified;
        bool loads = false;
    };
    std::map<juce::String, Verdict> verdicts; // by full path
};

// One scan of `folder` with a catalogue of its own.
juce::StringArray listPresetsIn (const juce::File& folder);

// <VORLANE_PRESET version="1" name="..."> around `chainTree`, in JUCE's
// default XML text format, replacing `file` as a whole.
bool writePresetFile (const juce::File& file, const juce::String& name, const juce::ValueTree& chainTree);

// The SNAP tree of a preset file, or an invalid tree when the file is too
// large, its XML unsafe or damaged, its root another element or it holds no
// SNAP. The text is read from the bytes: no entity or DTD reaches other files.
juce::ValueTree readPresetFile (const juce::File& file);
// The same for a preset file's bytes.
juce::ValueTree readPresetText (const void* bytes, std::size_t size);

} // namespace vl
