/*
 * Loads and saves processor states and presets for commands, ending in failWith() when a load does
 * not succeed. Both loaders need an existing file. Both writers give writeAtomicallyOrFail() a
 * function that fills the temporary file and returns an empty string or the reason it could not.
 */
#include "tools/SessionFiles.h"

#include "plugin/PresetFiles.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/CommandLine.h"

namespace vl::cli
{

namespace
{
// Far above any real state; a larger file is not one.
constexpr juce::int64 kMaxStateBytes = 16 << 20;

// getChildFile() takes an absolute path as it stands, so relative and absolute paths both work.
juce::File existingFileOrFail (const juce::String& path)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile())
        failWith ("no such file: " + file.getFullPathName());
    return file;
}
} // namespace

void loadStateOrFail (VorlaneProcessor& processor, const juce::String& path)
{
    const auto file = existingFileOrFail (path);
    juce::MemoryBlock data;
    // The order matters: the size is tested before anything is read, and restoreState() runs only
    // once the data has loaded. The limit of 16777216 bytes also keeps the size within an int.
    if (file.getSize() > kMaxStateBytes || ! file.loadFileAsData (data)
        || ! processor.restoreState (data.getData(), (int) data.getSize()))
        failWith (file.getFullPathName() + " is not a readable Vorlane state");
}

void loadPresetOrFail (VorlaneProcessor& processor, const juce::String& path)
{
    const auto file = existingFileOrFail (path);
    if (! processor.loadPresetFile (file, file.getFileNameWithoutExtension()))
        failWith (file.getFullPathName() + " is not a readable Vorlane preset");
}

void writeStateOrFail (const juce::File& file, const juce::MemoryBlock& state)
{
    writeAtomicallyOrFail (file, [&] (const juce::File& temporary) {
        return temporary.replaceWithData (state.getData(), state.getSize()) ? juce::String() : "cannot write " + file.getFullPathName();
    });
}

void writePresetOrFail (const juce::File& file, const juce::ValueTree& chainTree)
{
    writeAtomicallyOrFail (file, [&] (const juce::File& temporary) {
        // The name is taken from file, since temporary has a name of its own that would end up in
        // the preset.
        return writePresetFile (temporary, file.getFileNameWithoutExtension(), chainTree) ? juce::String()
                                                                                         : "cannot write " + file.getFullPathName();
    });
}

} // namespace vl::cli
