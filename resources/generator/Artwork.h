#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Every picture of the face, drawn by code at twice panel resolution.
namespace vl::art
{
struct NamedImage
{
    juce::String name; // resource base name ("knobS", "bigkey_lit")
    juce::Image image;
};

// All resources, in a fixed order.
std::vector<NamedImage> drawArtwork();

juce::Image drawFace();
// 61 square frames stacked vertically; knobUnits is the knob's diameter in panel units.
juce::Image drawKnobStrip (int framePixels, float knobUnits, int flutes);
// Lever up (0), centre (1), down (2).
juce::Image drawToggle (int position);
juce::Image drawLamp (bool lit);
juce::Image drawScreenGlass();
// The up, down and (when `withLit`) lit images of one key set.
std::vector<NamedImage> drawKeySet (const juce::String& set, bool withLit);
} // namespace vl::art
