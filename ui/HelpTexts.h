#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What the help window says about each control. The face has no tooltips: the
// LCD strip at the top explains whatever the pointer is over.
namespace vl::ui
{

struct HelpRow
{
    const char* id; // a face control's id or a parameter ID (shared forms: "de_thr", "mb_g", "eq_b_q")
    const char* text;
};

constexpr int kHelpRows = 95;
extern const std::array<HelpRow, kHelpRows> kHelpTable;

// Shown at start and whenever the pointer leaves a control.
inline constexpr const char* kIdleHelpTitle = "VORLANE";
inline constexpr const char* kIdleHelpSubtitle = "mixdown processor";
// The idle text: what to do first, and on a line of its own the version.
juce::String idleHelpText();

// Maps a band-specific parameter ID to the row its bands share ("de_3_rng" ->
// "de_rng", "mb_hi_g" -> "mb_g", "eq_b2_q" -> "eq_b_q"); other ids pass unchanged.
juce::String normaliseHelpId (const juce::String& id);

// The text of the row whose id equals the normalised id (case-sensitive), or "".
juce::String helpText (const juce::String& id);

} // namespace vl::ui
