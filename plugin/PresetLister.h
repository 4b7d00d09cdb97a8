#pragma once

#include "plugin/PresetFiles.h"

#include <juce_core/juce_core.h>

namespace vl
{

// The outcome of the latest finished scan; `scans` counts them (0: none yet).
struct PresetListing
{
    juce::StringArray names;
    juce::uint32 scans = 0;
};

// Lists a preset folder on a thread of its own, so a slow, synced or network
// folder never stalls the face. The thread starts with the first request and
// ends with the lister, after the scan it may be in.
class PresetLister : private juce::Thread
{
public:
    PresetLister();
    ~PresetLister() override;

    // Any thread: list presetFolderFor (chosen) soon; a request made during a
    // scan is served after it.
    void request (const juce::File& chosen);
    // Any thread: the latest finished scan.
    PresetListing latest() const;
    // True once no scan is asked for or running; false after `timeoutMs`.
    bool waitUntilIdle (int timeoutMs) const;

private:
    void run() override;

    mutable juce::CriticalSection lock; // guards the four below
    juce::File wanted;
    bool pending = false, scanning = false;
    PresetListing listing;

    juce::WaitableEvent wake;
    PresetCatalogue catalogue; // the thread's own
};

} // namespace vl
