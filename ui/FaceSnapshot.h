#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

class VorlaneProcessor;

namespace vl::ui
{

class Panel;

// The face as the plug-in window shows it, drawn offscreen (no display needed):
// a panel on `processor` with the screen on `page`. Message thread.
class OffscreenFace
{
public:
    OffscreenFace (VorlaneProcessor& processor, int page);
    ~OffscreenFace();

    // The window's 33 ms refresh; call it as often while audio plays, so the
    // screen's analyser and meters follow as they would on a display.
    void refresh();
    // At `scale` pixels per face unit (1.0 gives 1280 x 800).
    juce::Image render (float scale);

private:
    std::unique_ptr<Panel> panel;
};

} // namespace vl::ui
