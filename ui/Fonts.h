#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's faces. Each asks for its family by name and, where that family is
// not installed (Arial, Consolas and Bahnschrift are Windows fonts), for an
// installed stand-in of the same build, so text keeps its weight and width.
// Message thread; heights are clamped to 0.1 ... 10000.
namespace vl::ui
{

juce::Font uiFont (float height);      // Arial Regular: labels and texts
juce::Font uiBoldFont (float height);  // Arial Bold: titles, key captions, module names
juce::Font monoFont (float height);    // Consolas Regular: LCD values, numbers
juce::Font brandFont (float height);   // Bahnschrift Condensed Bold: the product lettering

// The smallest text the editor puts on a display: a font's height (ascent plus
// descent) in physical pixels. Nothing is designed under 8 units, so at full size
// it changes nothing; at the smallest window scale, 0.6, it lifts every text
// under 13.3 units.
constexpr float kMinTextPixels = 8.0f;

// A lifted text grows in width by at most this much; the rest of the lift comes
// from narrower letters.
constexpr float kLiftedWidthGrowth = 1.15f;

// The physical pixels per unit the context draws at (its transform and the display's scale).
float pixelsPerUnit (juce::Graphics& g);

// `font` as `text` is drawn at `pixelsPerUnit`: unchanged when it comes out at
// least kMinTextPixels tall; else lifted to that height with its letters
// narrowed, so the text grows in width by at most kLiftedWidthGrowth and, given a
// `width`, fits it (never narrower than its designed width).
juce::Font legibleFont (const juce::Font& font, float pixelsPerUnit, const juce::String& text = {}, float width = 0.0f);

// One line of `text` in `area` with the context's current font made legible for
// the context's scale. Cut, or shortened with an ellipsis, when it does not fit.
void drawLegible (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, bool useEllipsis = false);

// Up to `maxLines` lines of `text` wrapped into `area` with the context's
// current font made legible. A lifted text may close up to its designed width,
// and its area grows (about its centre line, or down from its top) so that its
// lines keep their height: JUCE would shrink them to fit.
void drawLegibleLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, int maxLines);

// drawLegible with the font widened by `tracking` (extra kerning).
void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float tracking);

} // namespace vl::ui
