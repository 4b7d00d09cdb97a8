#pragma once

#include "ui/ScreenLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vl::dsp
{
struct ReadoutHistory;
}

namespace vl::ui
{

enum class HistoryShape
{
    fromBottom, // rises from the bottom edge
    fromTop,    // hangs from the top edge
    bipolar     // about the middle
};

// The drawing helpers every page shares: header, grids, the spectrum trace and
// the 4 s history plots, all placed by the screen's layout.
class ScreenPainter
{
public:
    ScreenPainter (juce::Graphics& context, const ScreenLayout& screenLayout) : g (context), layout (screenLayout) {}

    // Title left, subtitle right in the title strip, and the divider before the column.
    void header (const juce::String& title, const juce::String& subtitle) const;
    // Frequency lines and labels; symmetric: +-range dB lines, else 0 to -90 dB level lines.
    void grid (bool symmetric, float range) const;
    // The 160 display bands on the level axis, filled to the bottom and stroked.
    void spectrum (const std::array<float, 160>& levelsDb, juce::Colour colour) const;
    // The 400 values of a history, oldest first, scaled to +-range (bipolar) or 0...range.
    void history (const dsp::ReadoutHistory& values, juce::Rectangle<float> area, float range, juce::Colour colour,
                  HistoryShape shape) const;

    // One line of text in a font and colour.
    void text (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
               juce::Justification justification = juce::Justification::centredLeft) const;
    // Text wrapped into `area` from its top-left, at most maxLines lines.
    void paragraph (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
                    juce::Colour colour, int maxLines) const;
    // A label widened by `tracking` (extra kerning).
    void tracked (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Colour colour,
                  float tracking, juce::Justification justification = juce::Justification::centredLeft) const;

    juce::Graphics& g;
    const ScreenLayout& layout;
};

} // namespace vl::ui
