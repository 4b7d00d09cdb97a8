#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace vl::ui
{

// The base of the face's value controls (knobs, toggles, choice windows). It
// either drives a plug-in parameter, every change one host gesture, or runs on
// an index getter and setter the panel supplies. Message thread only.
class ParamWidget : public juce::Component
{
public:
    ParamWidget();
    ~ParamWidget() override;

    // Called on mouse enter, on a knob's or window's press and after every change
    // the widget makes, so the help window can follow the value.
    std::function<void (ParamWidget&)> onHover;
    std::function<void()> onExit;

    // The help id; an assignable knob carries its parameter's ID, or "a" + digit.
    void setId (const juce::String& newId) { id = newId; }
    const juce::String& getId() const noexcept { return id; }
    // The help title, also the accessible name while no parameter is attached.
    void setLabel (const juce::String& newLabel);
    const juce::String& getLabel() const noexcept { return label; }

    // Own choices, shown while no parameter is attached (index order).
    void setItems (const juce::StringArray& newItems);
    const juce::StringArray& getItems() const noexcept { return items; }
    // Runs on the panel's getter and setter with `count` positions.
    void runOn (int count, std::function<int()> getter, std::function<void (int)> setter);

    // Attaches to `parameter` (nullptr detaches), ending any gesture still open on
    // the previous one so the host never sees it unterminated.
    void attach (juce::RangedAudioParameter* parameter);
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }
    // The attached parameter's value, normalised 0-1.
    float getValue() const noexcept { return value; }
    bool isGestureActive() const noexcept { return gestureActive; }

    // The attached parameter's step count: 2-1000 for stepped ones, above for continuous.
    int stepCount() const;
    // Attached: the step (0 when continuous); otherwise the getter's index, clamped.
    int currentIndex() const;
    // Clamped and snapped; part of the open gesture, else one complete gesture.
    void setNormalised (float normalised);
    // Clamped; the step or choice already held is no change and calls nothing.
    void setIndexValue (int index);
    // The parameter's default as one complete gesture (attached only).
    void resetToDefault();

    // Attached: the parameter's text with its unit; otherwise "".
    juce::String valueText() const;
    // What the widget shows: the value text, else its current item.
    juce::String currentText() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

protected:
    void beginGesture();
    void endGesture();
    void notifyHover();
    // Stepped wheel travel: one step once enough wheel has turned.
    void stepByWheel (float deltaY);

    virtual juce::AccessibilityRole accessibilityRole() const { return juce::AccessibilityRole::slider; }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void updateTitle();

    juce::String id, label;
    juce::StringArray items;
    int itemCount = 0;
    std::function<int()> getIndex;
    std::function<void (int)> setIndex;

    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    float value = 0.0f;
    bool gestureActive = false;
    float wheelAccumulator = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamWidget)
};

} // namespace vl::ui
