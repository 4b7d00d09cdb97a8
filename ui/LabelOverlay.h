#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vl::ui
{

// The face's printed lettering at twice panel resolution (2560 x 1600, transparent):
// product name, section frames with their titles, knob scales and labels, toggle
// legends and captions. Drawn once per panel and kept.
juce::Image renderLabelOverlay();

} // namespace vl::ui
