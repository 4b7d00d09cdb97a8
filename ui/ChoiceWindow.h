#pragma once

#include "ui/ParamWidget.h"

namespace vl::ui
{

// An LCD slot showing a choice ("Prefix: value" when a prefix is set); a press
// opens a menu of the choices, the wheel steps through them.
class ChoiceWindow : public ParamWidget
{
public:
    ChoiceWindow();

    void setPrefix (const juce::String& newPrefix);
    const juce::String& getPrefix() const noexcept { return prefix; }
    // The text drawn at `pixelsPerUnit`: the current choice, after the prefix
    // when there is one and the two fit.
    juce::String shownText (float pixelsPerUnit = 1.0f) const;
    // The choices the menu offers: the parameter's value strings, or the own items.
    juce::StringArray choices() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    juce::AccessibilityRole accessibilityRole() const override { return juce::AccessibilityRole::comboBox; }
    juce::Rectangle<float> textArea() const;

    juce::String prefix;
};

} // namespace vl::ui
