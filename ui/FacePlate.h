#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vl::ui
{

// The face's printed lettering at twice panel resolution (2560 x 1600, transparent):
// product name, section frames with their titles, knob scales and labels, toggle
// legends and captions.
juce::Image renderLabelOverlay();

// The plate under the controls: the face image with the lettering over it, at
// `pixelsPerUnit` (2 is the artwork's own resolution). Scaled down by halving
// first, so fine lines keep their weight instead of shimmering. Kept by the panel
// for the display scale in use, so a repaint is a plain copy.
juce::Image composeFacePlate (const juce::Image& face, float pixelsPerUnit);

} // namespace vl::ui
