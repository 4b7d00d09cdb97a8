#pragma once

#include <juce_core/juce_core.h>

#include <array>

// What each screen page gives the eight assignable knobs, the two page-bound
// choice windows and the band keys.
namespace vl::ui
{

inline constexpr int kOverviewPage = -1;
inline constexpr int kLibraryPage = 99;
inline constexpr int kAssignableKnobs = 8;

struct PageAssignment
{
    std::array<juce::String, kAssignableKnobs> knobs; // parameter IDs; "" = unassigned
    juce::String winA, winB;                          // "" = hidden
    juce::StringArray bandCaptions;                   // one per visible band key
};

// `page`: -1 overview, 0-8 a module's page, 99 the library; `band` is the page's
// selected band (clamped to the page's bands).
PageAssignment pageAssignment (int page, int band);

// "OVERVIEW", the module's name or "PRESETS": the plate under the screen.
juce::String pageName (int page);

} // namespace vl::ui
