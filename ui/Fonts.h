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

// Draws `text` with the context's current font widened by `tracking` (extra kerning).
void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float tracking);

} // namespace vl::ui
