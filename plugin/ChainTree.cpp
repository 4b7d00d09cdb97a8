/*
 * Converts a chain to and from a juce::ValueTree, and builds the label text of a snapshot slot.
 * Writing puts the parameters in a child tree, each note in a child of its own and the rest in
 * properties of the root. Reading treats stored data as possibly damaged: numbers are clamped or
 * masked, and the whole-chain reader leaves absent values empty so that its caller can tell them
 * from stored ones. The choice, amount and note helpers work on whichever tree they are given, and
 * the whole-chain functions are built on them.
 */
#include "plugin/ChainTree.h"

#include "core/ParamSetXml.h"
#include "core/TreeValues.h"

namespace vl
{

namespace
{
// These strings are the stored format: after a rename, values in trees already written would read
// as absent.
const juce::Identifier orderId ("order"), amKnown ("amKnown"), amBc ("amBc"), amClip ("amClip"),
    genreId ("genre"), styleId ("style"), intensityId ("intensity"), recipesId ("recipes"), useRefId ("useRef"),
    headlineId ("headline"), modId ("mod"), textId ("text");
// Position in this array is the band index into the amounts' mb, for writing and reading alike.
const std::array<juce::Identifier, 3> amMb { "amMb0", "amMb1", "amMb2" };

// Reduction amounts are a few dB; anything beyond this range is damage.
constexpr float kMaxAmountDb = 100.0f;
} // namespace

int legalGenre (int genre) noexcept { return juce::jlimit (0, 8, genre); }
int legalStyle (int style) noexcept { return juce::jlimit (0, 3, style); }
int legalIntensity (int intensity) noexcept { return juce::jlimit (0, 2, intensity); }
// Masks instead of clamping, because each bit stands alone: 0x105 becomes 0x05, where a clamp
// would switch on all eight bits.
int legalRecipes (int recipes) noexcept { return recipes & 0xff; }

ChainChoices choicesOf (const ChainSettings& settings) noexcept
{
    return { settings.genre, settings.style, settings.intensity, settings.recipes, settings.useRef };
}

void applyChoices (const ChainChoices& choices, ChainSettings& settings) noexcept
{
    settings.genre = choices.genre;
    settings.style = choices.style;
    settings.intensity = choices.intensity;
    settings.recipes = choices.recipes;
    settings.useRef = choices.useRef;
}

void writeChoices (const ChainChoices& choices, juce::ValueTree& tree)
{
    tree.setProperty (genreId, choices.genre, nullptr);
    tree.setProperty (styleId, choices.style, nullptr);
    tree.setProperty (intensityId, choices.intensity, nullptr);
    tree.setProperty (recipesId, choices.recipes, nullptr);
    tree.setProperty (useRefId, choices.useRef, nullptr);
}

ChainChoices readChoices (const juce::ValueTree& tree, ChainChoices fallback)
{
    // The fallback passes through the same limits, so an out-of-range fallback genre of 12 comes
    // back as 8. The values are positional and must follow the member order of ChainChoices; two
    // swapped ints would still compile.
    return { legalGenre (readInt (tree, genreId).value_or (fallback.genre)),
             legalStyle (readInt (tree, styleId).value_or (fallback.style)),
             legalIntensity (readInt (tree, intensityId).value_or (fallback.intensity)),
             legalRecipes (readInt (tree, recipesId).value_or (fallback.recipes)),
             readBool (tree, useRefId).value_or (fallback.useRef) };
}

void writeAmounts (const ChainAmounts& amounts, juce::ValueTree& tree)
{
    tree.setProperty (amKnown, amounts.known, nullptr);
    tree.setProperty (amBc, (double) amounts.bc, nullptr);
    for (size_t band = 0; band < amMb.size(); ++band)
        tree.setProperty (amMb[band], (double) amounts.mb[band], nullptr);
    tree.setProperty (amClip, (double) amounts.clip, nullptr);
}

ChainAmounts readAmounts (const juce::ValueTree& tree)
{
    // Each amount falls back to 0 on its own, so `known` can be true while a single missing amount
    // reads as 0.
    auto amount = [&tree] (const juce::Identifier& name) {
        return juce::jlimit (-kMaxAmountDb, kMaxAmountDb, readFloat (tree, name).value_or (0.0f));
    };
    ChainAmounts amounts;
    amounts.known = readBool (tree, amKnown).value_or (false);
    amounts.bc = amount (amBc);
    for (size_t band = 0; band < amMb.size(); ++band)
        amounts.mb[band] = amount (amMb[band]);
    amounts.clip = amount (amClip);
    return amounts;
}

void writeNotes (const std::vector<Note>& notes, juce::ValueTree& tree)
{
    // Only appends: writing into a tree that already holds notes keeps the old ones and adds these
    // after them.
    for (const auto& n : notes)
    {
        juce::ValueTree child (chaintree::note);
        child.setProperty (modId, n.module, nullptr);
        child.setProperty (textId, n.text, nullptr);
        tree.appendChild (child, nullptr);
    }
}

std::vector<Note> readNotes (const juce::ValueTree& tree)
{
    std::vector<Note> notes;
    for (const auto& child : tree)
        if (child.hasType (chaintree::note))
        {
            // A note with a missing or bad module index is kept as a general one (-1), so its text
            // survives.
            int module = readInt (child, modId).value_or (-1);
            if (module < -1 || module >= kNumModules)
                module = -1;
            notes.push_back ({ module, child[textId].toString() });
        }
    return notes;
}

juce::ValueTree makeChainTree (const ChainContent& content)
{
    juce::ValueTree tree (chaintree::snap);
    juce::ValueTree params (chaintree::params);
    writeParamSet (content.params, params);
    tree.appendChild (params, nullptr);

    tree.setProperty (orderId, orderToText (content.order), nullptr);
    writeAmounts (content.amounts, tree);
    writeChoices (content.choices, tree);
    tree.setProperty (headlineId, content.headline, nullptr);
    writeNotes (content.notes, tree);
    return tree;
}

ChainTreeValues readChainTree (const juce::ValueTree& tree)
{
    ChainTreeValues values;
    const auto params = tree.getChildWithName (chaintree::params);
    // Walks the parameter table, not the stored attributes, so unknown attributes are ignored and
    // index i means the same row in both arrays.
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& row = kParameterTable[(size_t) i];
        if (const auto value = readFloat (params, row.id))
            values.params[(size_t) i] = legalValue (row, *value);
    }

    values.order = orderFromText (tree[orderId].toString());
    values.amounts = readAmounts (tree);
    if (const auto v = readInt (tree, genreId))
        values.genre = legalGenre (*v);
    if (const auto v = readInt (tree, styleId))
        values.style = legalStyle (*v);
    if (const auto v = readInt (tree, intensityId))
        values.intensity = legalIntensity (*v);
    if (const auto v = readInt (tree, recipesId))
        values.recipes = legalRecipes (*v);
    values.useRef = readBool (tree, useRefId);
    // Tests for presence first, so a stored empty headline stays distinct from an absent one.
    if (tree.hasProperty (headlineId))
        values.headline = tree[headlineId].toString();
    values.notes = readNotes (tree);
    return values;
}

juce::String snapshotLabel (const juce::Time& time, const juce::String& headline)
{
    // The 4 skips "for " itself: in "Built for Techno" the match is at 6 and the label takes the
    // text from 10, "Techno". A match at 0 is valid, hence the test for below zero.
    const int at = headline.indexOf ("for ");
    return time.formatted ("%H:%M") + "  " + (at < 0 ? juce::String() : headline.substring (at + 4));
}

} // namespace vl
