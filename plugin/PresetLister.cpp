/*
 * Runs preset folder scans on a low-priority thread and keeps the newest result for whoever asks.
 * request() records the folder and a pending flag under the lock, then wakes run(), which turns
 * pending into scanning, lists the folder without holding the lock and stores the names. Requests
 * made during a scan collapse into one, for the last folder asked for.
 */
#include "plugin/PresetLister.h"

namespace vl
{

namespace
{
constexpr int kStopTimeoutMs = 5000; // a scan under way finishes first
}

PresetLister::PresetLister() : juce::Thread ("Vorlane presets") {}

PresetLister::~PresetLister()
{
    // The flag goes up before the signal, so a loop woken from its endless wait sees it and
    // leaves.
    signalThreadShouldExit();
    wake.signal();
    stopThread (kStopTimeoutMs);
}

void PresetLister::request (const juce::File& chosen)
{
    {
        const juce::ScopedLock guard (lock);
        wanted = chosen;
        pending = true;
    }
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
    wake.signal();
}

PresetListing PresetLister::latest() const
{
    const juce::ScopedLock guard (lock);
    return listing;
}

bool PresetLister::waitUntilIdle (int timeoutMs) const
{
    for (const auto start = juce::Time::getMillisecondCounter();;)
    {
        {
            const juce::ScopedLock guard (lock);
            if (! pending && ! scanning)
                return true;
        }
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) timeoutMs)
            return false;
        juce::Thread::sleep (1);
    }
}

void PresetLister::run()
{
    while (! threadShouldExit())
    {
        juce::File chosen;
        {
            // Both flags change under one lock, so waitUntilIdle sees no gap between a request
            // being taken and its scan.
            const juce::ScopedLock guard (lock);
            scanning = pending;
            pending = false;
            chosen = wanted;
        }
        if (! scanning)
        {
            // A signal sent before this wait is remembered, so a request arriving just after the
            // check above is not lost.
            wake.wait (-1);
            continue;
        }
        auto names = catalogue.list (presetFolderFor (chosen));
        const juce::ScopedLock guard (lock);
        listing.names = std::move (names);
        ++listing.scans;
    }
}

} // namespace vl
