#pragma once

#include "analysis/ChainSettings.h"
#include "core/ChainOrder.h"
#include "core/Note.h"
#include "core/ParamSet.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>
#include <vector>

namespace vl
{

// The "SNAP" tree: one whole chain, the body of snapshot slots, preset files
// and the slots in the saved state.
namespace chaintree
{
inline const juce::Identifier snap ("SNAP"), params ("P"), note ("NOTE"), label ("label");
}

// What LISTEN builds for, as chain trees and sessions store it: genre, style,
// intensity, recipes, and whether the learned reference stands in for the
// genre's target.
struct ChainChoices
{
    int genre = 0, style = 1, intensity = 1, recipes = 0;
    bool useRef = false;
};

ChainChoices choicesOf (const ChainSettings& settings) noexcept;
void applyChoices (const ChainChoices& choices, ChainSettings& settings) noexcept;
// The genre, style, intensity, recipes and useRef attributes, in that order.
void writeChoices (const ChainChoices& choices, juce::ValueTree& tree);
// Each attribute made legal; an absent or malformed one keeps its value in `fallback`.
ChainChoices readChoices (const juce::ValueTree& tree, ChainChoices fallback);

// Everything a chain tree stores.
struct ChainContent
{
    ParamSet params;
    ChainOrder order = defaultChainOrder();
    ChainAmounts amounts;
    ChainChoices choices;
    juce::String headline;
    std::vector<Note> notes;
};

// A chain tree read back; what is absent or malformed stays empty, so the
// caller keeps its current value.
struct ChainTreeValues
{
    std::array<std::optional<float>, kNumParameters> params; // legal values of the P attributes present
    std::optional<ChainOrder> order;                          // nine tokens forming a valid order
    ChainAmounts amounts;                                     // absent or malformed: zero / not known
    std::optional<int> genre, style, intensity, recipes;      // clamped; recipes to its low 8 bits
    std::optional<bool> useRef;
    std::optional<juce::String> headline;
    std::vector<Note> notes;
};

juce::ValueTree makeChainTree (const ChainContent& content);
ChainTreeValues readChainTree (const juce::ValueTree& tree);

// `amKnown`, `amBc`, `amMb0`-`amMb2`, `amClip`, shared with the BASIS element.
void writeAmounts (const ChainAmounts& amounts, juce::ValueTree& tree);
ChainAmounts readAmounts (const juce::ValueTree& tree);

// NOTE children (`mod`, `text`) appended to / read from `tree`. A module index
// outside -1...8 reads as a general note.
void writeNotes (const std::vector<Note>& notes, juce::ValueTree& tree);
std::vector<Note> readNotes (const juce::ValueTree& tree);

// Genre, style and intensity made legal; recipes keep their low 8 bits.
int legalGenre (int genre) noexcept;
int legalStyle (int style) noexcept;
int legalIntensity (int intensity) noexcept;
int legalRecipes (int recipes) noexcept;

// A snapshot slot's label: the local time as "%H:%M", two spaces, then the
// headline's text after its first "for " (nothing when it has none).
juce::String snapshotLabel (const juce::Time& time, const juce::String& headline);

} // namespace vl
