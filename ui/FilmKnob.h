#pragma once

#include "ui/ParamWidget.h"

namespace vl::ui
{

// A knob drawn as one frame of a film strip (61 frames, -150 to +150 degrees).
// Dragging up or right raises it (horizontal travel counts half): stepped
// parameters move a step per 22 units, continuous ones cross their range in 220
// units, or 900 with Shift. Unattached it rests at its centre and ignores input.
class FilmKnob : public ParamWidget
{
public:
    // 60 units ("knobM") when large, else 46 ("knobS").
    explicit FilmKnob (bool large);

    float getKnobSize() const noexcept { return size; }
    // The frame drawn for the current value, 0-60.
    int currentFrame() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    bool isStepped() const;

    juce::Image strip;
    float size;
    float startValue = 0.0f;
    int startIndex = 0;
};

} // namespace vl::ui
