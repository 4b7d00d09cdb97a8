// Snapshots A-D: whole chains stored in the processor, recalled as the basis
// of a later fit, and played at the loudness of the first one. Message thread.
#include "plugin/VorlaneProcessor.h"

#include "plugin/ChainTree.h"

namespace
{
constexpr double kSettleSeconds = 3.5;   // audio since activation before the level counts
constexpr float kQuietLufs = -50.0f;     // no learning below this short-term loudness
constexpr float kMatchSmoothing = 0.05f; // per 66 ms tick
constexpr float kMaxTrimDb = 18.0f;

bool isSlot (int slot) noexcept { return slot >= 0 && slot < vl::kNumSnapshots; }
} // namespace

// Gathers the chain as it stands now, for snapshot slots and preset files alike. Parameters, order
// and amounts are collected before stateLock is taken, which keeps the locked part short.
juce::ValueTree VorlaneProcessor::makeSnapshotTree() const
{
    vl::ChainContent content;
    content.params = getCurrentParamSet();
    content.order = getChainOrder();
    content.amounts = measureAmounts();
    {
        const juce::ScopedLock lock (stateLock);
        content.choices = vl::choicesOf (chainSettings);
        content.headline = headline;
        content.notes = notes;
    }
    return vl::makeChainTree (content);
}

void VorlaneProcessor::storeSnapshot (int slot)
{
    if (! isSlot (slot))
        return;

    auto tree = makeSnapshotTree();
    const auto label = vl::snapshotLabel (juce::Time::getCurrentTime(), tree["headline"].toString());
    tree.setProperty (vl::chaintree::label, label, nullptr);
    {
        const juce::ScopedLock lock (stateLock);
        auto& target = snapshots[(size_t) slot];
        target.used = true;
        target.tree = tree;
        target.label = label;
        // The level learned for the slot's former chain says nothing about the new one, so
        // learning starts again.
        target.matchMeasured = false;
    }
    startPlayingSnapshot (slot);
}

void VorlaneProcessor::recallSnapshot (int slot)
{
    if (! isSlot (slot))
        return;

    juce::ValueTree tree;
    {
        const juce::ScopedLock lock (stateLock);
        if (! snapshots[(size_t) slot].used)
            return;
        // Works on a copy so the stored slot stays as it is, and so the lock is released before
        // applyChainTree notifies the host of parameter changes.
        tree = snapshots[(size_t) slot].tree.createCopy();
    }
    // Slot 2 gives "snapshot C".
    applyChainTree (tree, "snapshot " + juce::String::charToString ((juce::juce_wchar) ('A' + slot)));
    {
        const juce::ScopedLock lock (stateLock);
        presetName.clear();
    }
    startPlayingSnapshot (slot);
}

void VorlaneProcessor::clearSnapshot (int slot)
{
    if (! isSlot (slot))
        return;
    {
        const juce::ScopedLock lock (stateLock);
        if (! snapshots[(size_t) slot].used)
            return;
        snapshots[(size_t) slot] = {};
    }
    // Only when the cleared slot is the one playing does the exchange write -1; another active
    // slot stays active.
    int playing = slot;
    activeSnapshot.compare_exchange_strong (playing, -1);
    ++notesVersion;
}

void VorlaneProcessor::applyChainTree (const juce::ValueTree& tree, const juce::String& basisName)
{
    const auto values = vl::readChainTree (tree);
    // A parameter the tree lacks keeps its current value, whereas a missing order below falls back
    // to the default one.
    for (int i = 0; i < vl::kNumParameters; ++i)
        if (const auto value = values.params[(size_t) i])
            setParameterPlain (vl::kParameterTable[(size_t) i].id, *value);

    const auto order = values.order.value_or (vl::defaultChainOrder());
    requestChainOrder (order);

    // Read back after setting, so the basis and its fingerprint hold the values as snapped to the
    // parameters' legal steps, not the tree's raw numbers.
    const auto params = getCurrentParamSet();
    {
        const juce::ScopedLock lock (stateLock);
        chainSettings.genre = values.genre.value_or (chainSettings.genre);
        chainSettings.style = values.style.value_or (chainSettings.style);
        chainSettings.intensity = values.intensity.value_or (chainSettings.intensity);
        chainSettings.recipes = values.recipes.value_or (chainSettings.recipes);
        // The tree's wish counts only while a reference is learned here; otherwise this ends up
        // false.
        chainSettings.useRef = refLearned && values.useRef.value_or (chainSettings.useRef);
        headline = values.headline.value_or (headline);
        notes = values.notes;
        basis = { true, params, order, values.amounts, basisName, vl::fingerprint (params) };
    }
    fitPending = false;
    resetMeters();
    ++notesVersion;
}

void VorlaneProcessor::updateSnapshotMatch()
{
    const int active = activeSnapshot.load();
    const auto samples = samplesProcessed.load();
    // An unchanged count means no audio ran since the last tick, so the meters have nothing new to
    // teach.
    const bool audioRan = samples != lastTickSamples;
    lastTickSamples = samples;

    const juce::ScopedLock lock (stateLock);
    // The level is learned only from settled, audible playback with COMPARE off: at 48 kHz, 3.5 s
    // means more than 168000 samples since the slot was activated.
    if (isSlot (active) && snapshots[(size_t) active].used && audioRan
        && (double) (samples - activationSamples) > kSettleSeconds * currentSampleRate.load() && ! aids.compare.load()
        && meters.inputLoudness.shortTerm.load() > kQuietLufs && meters.outputLoudness.shortTerm.load() > kQuietLufs)
    {
        auto& slot = snapshots[(size_t) active];
        const float d = monitoring.getCompareMatchDb();
        // The first reading is taken whole, later ones move the value by 5 %: with 2.0 dB learned
        // and 4.0 dB measured it becomes 2.1 dB.
        slot.matchDb = slot.matchMeasured ? slot.matchDb + (d - slot.matchDb) * kMatchSmoothing : d;
        slot.matchMeasured = true;
    }
    trimDb = snapshotTrimDb (active);
}

// Under stateLock.
float VorlaneProcessor::snapshotTrimDb (int active) const
{
    // The first used slot is the reference the others are trimmed to. With A learned at 3 dB and B
    // playing at 5 dB the trim is -2 dB, and A itself gets 0. Requiring two used slots also
    // ensures that `first` points at a slot before it is read.
    const auto first = std::find_if (snapshots.begin(), snapshots.end(), [] (const auto& s) { return s.used; });
    const auto used = std::count_if (snapshots.begin(), snapshots.end(), [] (const auto& s) { return s.used; });
    if (isSlot (active) && used >= 2 && first->matchMeasured && snapshots[(size_t) active].matchMeasured)
        return juce::jlimit (-kMaxTrimDb, kMaxTrimDb, first->matchDb - snapshots[(size_t) active].matchDb);
    return 0.0f;
}

// The meters still hold what played before: the slot's level counts only once
// they have heard it alone, and the trim is the slots' own at once.
void VorlaneProcessor::startPlayingSnapshot (int slot)
{
    activeSnapshot = slot;
    activationSamples = samplesProcessed.load();
    // A slot not yet measured gets 0 dB here, as does the -1 that installSession may pass.
    const juce::ScopedLock lock (stateLock);
    trimDb = snapshotTrimDb (slot);
}

vl::SnapshotSlot VorlaneProcessor::getSnapshot (int slot) const
{
    if (! isSlot (slot))
        return {};
    // The slot is copied under the lock, but its tree still refers to the stored node, as copies
    // of a ValueTree do; createCopy is needed before changing it.
    const juce::ScopedLock lock (stateLock);
    return snapshots[(size_t) slot];
}
