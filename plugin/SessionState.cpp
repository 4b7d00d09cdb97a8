/*
 * Converts a SessionState to the VORLANE tree and back. Writing leaves out what is not held, such
 * as an unlearned reference, an unused slot or an invalid basis. Reading works into a state the
 * caller has already filled, so some missing values keep what was there, while slots, active
 * snapshot and basis validity are cleared first. Later steps of the reading lean on earlier ones:
 * the active slot is checked against the slots just read, and useRef against the reference.
 */
#include "plugin/SessionState.h"

#include "core/ParamSetXml.h"
#include "core/TreeValues.h"
#include "plugin/ChainTree.h"

namespace vl
{

namespace
{
const juce::Identifier orderId ("order"), refId ("ref"), analysisId ("analysis"), headlineId ("headline"),
    snapsType ("SNAPS"), basisType ("BASIS"), activeId ("active"), presetId ("preset"), slotId ("slot"),
    nameId ("name");

// Relative band levels reach about -250 dB for an empty band (powers are
// floored at 1e-24); a value beyond this bound is damage.
constexpr float kMaxRefDb = 1000.0f;

juce::String refToText (const RefCurve& curve)
{
    juce::StringArray parts;
    for (float v : curve)
        parts.add (juce::String (v, 2));
    return parts.joinIntoString (",");
}

// Changes `curve` only when the whole text is good. An empty text gives no tokens and so fails,
// which is how a missing `ref` comes to mean that no reference is learned.
bool refFromText (const juce::String& text, RefCurve& curve)
{
    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    if (tokens.size() != kNumBands)
        return false;
    RefCurve read {};
    for (int b = 0; b < kNumBands; ++b)
    {
        const auto value = parseNumber (tokens[b].trim());
        if (! value)
            return false;
        // Out-of-range values are clamped, not refused: -2500 becomes -1000.
        read[(size_t) b] = juce::jlimit (-kMaxRefDb, kMaxRefDb, (float) *value);
    }
    curve = read;
    return true;
}

// The fingerprint is not written, as readBasis computes it again from the parameters.
juce::ValueTree writeBasis (const ChainBasis& basis)
{
    juce::ValueTree tree (basisType);
    tree.setProperty (nameId, basis.name, nullptr);
    writeParamSet (basis.params, tree);
    tree.setProperty (orderId, orderToText (basis.order), nullptr);
    writeAmounts (basis.amounts, tree);
    return tree;
}

void readBasis (const juce::ValueTree& tree, ChainBasis& basis)
{
    basis.name = tree[nameId].toString();
    readParamSet (tree, basis.params);
    basis.order = orderFromText (tree[orderId].toString()).value_or (basis.order);
    basis.amounts = readAmounts (tree);
    // Must follow readParamSet, so that it describes the parameters now held, including those the
    // tree lacked.
    basis.fingerprint = fingerprint (basis.params);
    basis.valid = true;
}
} // namespace

juce::ValueTree writeSession (const SessionState& state)
{
    juce::ValueTree tree (kSessionType);
    tree.setProperty (orderId, orderToText (state.order), nullptr);
    writeChoices (state.choices, tree);
    if (state.refLearned)
        tree.setProperty (refId, refToText (state.refCurve), nullptr);
    if (state.analysisValid)
        tree.setProperty (analysisId, analysisToBase64 (state.analysis), nullptr);
    tree.setProperty (headlineId, state.headline, nullptr);
    writeNotes (state.notes, tree);

    juce::ValueTree snaps (snapsType);
    snaps.setProperty (activeId, state.activeSnapshot, nullptr);
    snaps.setProperty (presetId, state.presetName, nullptr);
    for (int i = 0; i < kNumSnapshots; ++i)
    {
        const auto& slot = state.slots[(size_t) i];
        if (! slot.used)
            continue;
        // The copy takes the `slot` number and the new parent, so the stored tree keeps neither.
        // With slots 0 and 2 used, two children are written, numbered 0 and 2.
        auto copy = slot.tree.createCopy();
        copy.setProperty (slotId, i, nullptr);
        snaps.appendChild (copy, nullptr);
    }
    if (state.basis.valid)
        snaps.appendChild (writeBasis (state.basis), nullptr);
    tree.appendChild (snaps, nullptr);
    return tree;
}

void readSession (const juce::ValueTree& tree, SessionState& state)
{
    state.order = orderFromText (tree[orderId].toString()).value_or (state.order);
    // Missing choices fall back to the defaults here, not to those already in `state`.
    state.choices = readChoices (tree, {});

    state.slots = {};
    state.activeSnapshot = -1;
    state.basis.valid = false;
    const auto snaps = tree.getChildWithName (snapsType);
    for (const auto& child : snaps)
    {
        if (child.hasType (chaintree::snap))
        {
            // A missing or unreadable number becomes -1 and the child is skipped. If two children
            // name the same slot, the later one wins.
            const int slot = readInt (child, slotId).value_or (-1);
            if (slot < 0 || slot >= kNumSnapshots)
                continue;
            auto& target = state.slots[(size_t) slot];
            target.used = true;
            target.tree = child.createCopy();
            // Slot trees are held without their number; writeSession adds it again. The learned
            // loudness match is not saved either, so it starts unmeasured.
            target.tree.removeProperty (slotId, nullptr);
            target.label = child[chaintree::label].toString();
        }
        else if (child.hasType (basisType))
        {
            readBasis (child, state.basis);
        }
    }
    const int active = readInt (snaps, activeId).value_or (-1);
    // Checked after the children are read: an active number that points at an empty slot leaves
    // -1, no active snapshot.
    if (active >= 0 && active < kNumSnapshots && state.slots[(size_t) active].used)
        state.activeSnapshot = active;
    state.presetName = snaps[presetId].toString();

    state.refLearned = refFromText (tree[refId].toString(), state.refCurve);
    // Has to come after refFromText, so that a reference that failed to load is not used.
    state.choices.useRef = state.choices.useRef && state.refLearned;

    if (tree.hasProperty (analysisId))
    {
        // A damaged record leaves no analysis rather than a stale one.
        state.analysis = TrackAnalysis();
        analysisFromBase64 (tree[analysisId].toString(), state.analysis);
        state.analysisValid = state.analysis.valid != 0;
    }

    // Tests for the property itself, so a headline saved as empty stays empty and only a missing
    // one gets the default.
    state.headline = tree.hasProperty (headlineId) ? tree[headlineId].toString() : juce::String ("Vorlane");
    state.notes = readNotes (tree);
}

} // namespace vl
