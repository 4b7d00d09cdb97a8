#pragma once

#include <juce_graphics/juce_graphics.h>

class VorlaneProcessor;

namespace vl::ui
{

// The face as the plug-in window would show it, drawn offscreen (no display
// needed): a fresh panel on `processor`, the screen on `page`, refreshed once,
// at `scale` (1.0 gives 1280 x 800 pixels). Message thread.
juce::Image renderFace (VorlaneProcessor& processor, int page, float scale);

} // namespace vl::ui
