// Preset files: whole chains saved under the user's documents and loaded as
// the basis of a later fit. Message thread.
#include "plugin/VorlaneProcessor.h"

#include "plugin/PresetFiles.h"

juce::File VorlaneProcessor::presetFolder() const
{
    return vl::presetFolderFor (presetFolderOverride);
}

void VorlaneProcessor::setPresetFolder (const juce::File& folder)
{
    presetFolderOverride = folder;
}

juce::StringArray VorlaneProcessor::listPresets() const
{
    // Scans on the calling thread with a fresh catalogue, so no verdict is reused;
    // requestPresetScan does the work on the lister's thread instead.
    return vl::listPresetsIn (presetFolder());
}

void VorlaneProcessor::requestPresetScan()
{
    presetLister.request (presetFolderOverride);
}

vl::PresetListing VorlaneProcessor::getScannedPresets() const
{
    return presetLister.latest();
}

bool VorlaneProcessor::waitForPresetScan (int timeoutMs) const
{
    return presetLister.waitUntilIdle (timeoutMs);
}

bool VorlaneProcessor::savePreset (const juce::String& name)
{
    // The cleaned name names the file and becomes presetName, while the typed one is written
    // inside the file: "Mix: A" is saved as "Mix A".
    const auto fileName = vl::presetFileName (name);
    const auto folder = presetFolder();
    const auto file = vl::presetFileIn (folder, fileName);
    // A refused name gives File() and stops here before the folder is created or anything is
    // written.
    if (file == juce::File() || ! folder.createDirectory() || ! savePresetFile (file, name))
        return false;
    {
        const juce::ScopedLock lock (stateLock);
        presetName = fileName;
    }
    ++notesVersion;
    return true;
}

bool VorlaneProcessor::loadPreset (const juce::String& name)
{
    return applyPreset (vl::readPresetNamed (presetFolder(), name), name);
}

bool VorlaneProcessor::deletePreset (const juce::String& name)
{
    // Only ever to the trash, never deleted outright: where the system offers
    // no trash (a Linux machine without one) the file stays and this fails.
    const auto file = vl::presetFileIn (presetFolder(), name);
    if (! file.existsAsFile() || ! file.moveToTrash())
        return false;
    {
        const juce::ScopedLock lock (stateLock);
        // Deleting the preset on show only clears its name; the settings it loaded stay in place.
        if (presetName == name)
            presetName.clear();
    }
    ++notesVersion;
    return true;
}

bool VorlaneProcessor::savePresetFile (const juce::File& file, const juce::String& name)
{
    return vl::writePresetFile (file, name, makeSnapshotTree());
}

bool VorlaneProcessor::loadPresetFile (const juce::File& file, const juce::String& name)
{
    return applyPreset (vl::readPresetFile (file), name);
}

bool VorlaneProcessor::applyPreset (const juce::ValueTree& tree, const juce::String& name)
{
    // A refused name or an unreadable file arrives here as an invalid tree and leaves the current
    // chain untouched.
    if (! tree.isValid())
        return false;
    applyChainTree (tree, "preset '" + name + "'");
    {
        const juce::ScopedLock lock (stateLock);
        presetName = name;
    }
    // A preset belongs to no snapshot slot. With -1 the next updateSnapshotMatch learns nothing
    // and sets the trim back to 0 dB.
    activeSnapshot = -1;
    return true;
}

juce::String VorlaneProcessor::getPresetName() const
{
    const juce::ScopedLock lock (stateLock);
    return presetName;
}
