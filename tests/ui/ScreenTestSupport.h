#pragma once

#include "plugin/VorlaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vl::test
{

// A folder name of its own in the temporary folder (not created). Random, since
// CTest runs test processes side by side and each would find the same
// "non-existent" name free.
juce::File freshTempFolder (const juce::String& stem);

// A processor that has listened to the demo track and mastered it (SELF-MASTER,
// so every module page has something to show): its chain, notes, meters, history
// rings and module readouts are those of the end of the render. Eight presets
// sit in a folder of its own, "Deep night" loaded. The caller keeps it for the suite.
std::unique_ptr<VorlaneProcessor> makeMasteredDemoProcessor();

// The screen on `page` (band selected) after `ticks` ticks, drawn offscreen at `scale`.
juce::Image renderScreen (VorlaneProcessor& processor, int page, int band, float scale, int ticks = 3);

// Mean absolute difference of two images' channels (0-255); 255 when their sizes differ.
double meanPixelDifference (const juce::Image& a, const juce::Image& b);

} // namespace vl::test
