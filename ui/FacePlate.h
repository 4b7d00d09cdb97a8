#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vl::ui
{

// One printed text of the face: what it says, its font (tracking included), the
// box it is set in and how it sits there.
struct Lettering
{
    juce::String text;
    juce::Font font;
    juce::Rectangle<float> area;
    juce::Justification justification;
    juce::Colour colour;
};

// Every printed text of the face (product name, section titles, knob labels and
// scales, toggle legends, captions), its fonts made legible (Fonts.h) for a face
// shown at `pixelsPerUnit`.
std::vector<Lettering> faceLettering (float pixelsPerUnit);

// The box a lettering covers as drawn: its letters' advance widths across, the font's height tall.
juce::Rectangle<float> textBox (const Lettering& lettering);

// The face's printed lettering and frames at twice panel resolution (2560 x 1600,
// transparent), its texts made legible for a face shown at `pixelsPerUnit`.
juce::Image renderLabelOverlay (float pixelsPerUnit);

// The plate under the controls: the face image with the lettering over it, at
// `pixelsPerUnit` (2 is the artwork's own resolution). Scaled down by halving
// first, so fine lines keep their weight instead of shimmering. Kept by the panel
// for the display scale in use, so a repaint is a plain copy.
juce::Image composeFacePlate (const juce::Image& face, float pixelsPerUnit);

} // namespace vl::ui
