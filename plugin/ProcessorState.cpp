// The session the host saves: the parameter tree with the VORLANE element
// appended, in the framework's XML-to-binary wrapper. Message thread.
#include "plugin/VorlaneProcessor.h"

#include "core/ParamSetXml.h"
#include "core/SafeXml.h"

void VorlaneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = parameters.copyState();
    tree.appendChild (vl::writeSession (captureSession()), nullptr);
    if (const auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VorlaneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    restoreState (data, sizeInBytes);
}

bool VorlaneProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = vl::parseStateBlob (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
        return false;

    // Blobs from builds before the session element hold the parameter tree alone.
    const auto tree = juce::ValueTree::fromXml (*xml);
    parameters.replaceState (vl::cleanParameterState (tree, parameters.copyState()));

    const auto session = tree.getChildWithName (vl::kSessionType);
    if (session.isValid())
    {
        auto state = captureSession(); // what an absent value keeps
        vl::readSession (session, state);
        installSession (state);
    }
    return true;
}

vl::SessionState VorlaneProcessor::captureSession() const
{
    vl::SessionState state;
    state.order = getChainOrder();
    state.activeSnapshot = activeSnapshot.load();

    const juce::ScopedLock lock (stateLock);
    state.choices = vl::choicesOf (chainSettings);
    state.refLearned = refLearned;
    state.refCurve = chainSettings.refCurve;
    state.analysisValid = analysisValid.load();
    state.analysis = analysis;
    state.headline = headline;
    state.notes = notes;
    state.slots = snapshots;
    for (auto& slot : state.slots)
        slot.tree = slot.tree.createCopy();
    state.presetName = presetName;
    state.basis = basis;
    return state;
}

void VorlaneProcessor::installSession (const vl::SessionState& state)
{
    requestChainOrder (state.order);
    fitPending = false;
    {
        const juce::ScopedLock lock (stateLock);
        // The restored session replaces whatever LISTEN was doing: a capture is
        // dropped, and an analysis or build under way never lands on top of it.
        ++sessionGeneration;
        ++buildGeneration;
        listenPending = false;
        captureState = kIdle;
        vl::applyChoices (state.choices, chainSettings);
        chainSettings.refCurve = state.refCurve;
        refLearned = state.refLearned;
        analysis = state.analysis;
        analysisValid = state.analysisValid;
        // Captured audio is never saved: a rebuild works from the analysis alone.
        keptAudio = {};
        audioKept = false;
        headline = state.headline;
        notes = state.notes;
        snapshots = state.slots;
        presetName = state.presetName;
        basis = state.basis;
        ++notesVersion;
    }
    startPlayingSnapshot (state.activeSnapshot);
}

bool VorlaneProcessor::isReferenceLearned() const
{
    const juce::ScopedLock lock (stateLock);
    return refLearned;
}

vl::ChainBasis VorlaneProcessor::getBasis() const
{
    const juce::ScopedLock lock (stateLock);
    return basis;
}
