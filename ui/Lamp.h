#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vl::ui
{

// An indicator lamp: the lit image blended over the dark one by brightness.
class Lamp : public juce::Component
{
public:
    Lamp();

    // 0-1; repaints only when it moves noticeably.
    void setBrightness (float newBrightness);
    float getBrightness() const noexcept { return brightness; }

    void paint (juce::Graphics& g) override;

private:
    juce::Image off, on;
    float brightness = 0.0f;
};

} // namespace vl::ui
