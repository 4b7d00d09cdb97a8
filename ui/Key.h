#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vl::ui
{

// An illuminated key cap drawn from three images (up, down, lit; the lit one
// may be missing). Keys act on the press, not on the release.
class Key : public juce::Component
{
public:
    Key();

    // The press's buttons and modifiers (Shift, right button); an accessibility
    // press arrives as a plain left click.
    std::function<void (const juce::ModifierKeys&)> onPress;
    std::function<void()> onHover;
    std::function<void()> onExit;

    // Loads name_up, name_down and, when the artwork has one, name_lit.
    void setImageBase (const juce::String& name);
    void setCaption (const juce::String& text, float height, juce::Colour colour);
    void setCaptionText (const juce::String& text);
    void setCaptionColour (juce::Colour colour);
    const juce::String& getCaption() const noexcept { return caption; }
    juce::Colour getCaptionColour() const noexcept { return captionColour; }
    bool hasLitImage() const noexcept { return lit.isValid(); }

    // Repaints only on a change.
    void setLit (bool shouldBeLit);
    bool isLit() const noexcept { return isOn; }
    bool isPressed() const noexcept { return pressed; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::Image up, down, lit;
    juce::String caption;
    float captionHeight = 9.4f;
    juce::Colour captionColour;
    bool pressed = false;
    bool isOn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Key)
};

} // namespace vl::ui
