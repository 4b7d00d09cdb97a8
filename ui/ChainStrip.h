#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vl::ui
{

// One row of the chain list: position, module name and its summary. A press and
// release without moving is a click; moving more than 4 units drags the row,
// reported as the vertical distance from the press.
class ChainStrip : public juce::Component
{
public:
    explicit ChainStrip (int position);

    std::function<void (int position)> onClick;
    std::function<void (int position, float dy)> onDrag;
    std::function<void (int position, float dy)> onDrop;
    std::function<void()> onHover;
    std::function<void()> onExit;

    int getPosition() const noexcept { return position; }

    struct Shown
    {
        int module = 0;
        bool on = false, selected = false;
        juce::String text; // the summary shown while on

        bool operator== (const Shown& o) const { return module == o.module && on == o.on && selected == o.selected && text == o.text; }
    };
    // Repaints only on a change.
    void show (const Shown& newShown);
    const Shown& getShown() const noexcept { return shown; }

    // Drop markers: where a dragged row would land.
    void setMarkers (bool above, bool below);
    bool hasMarkAbove() const noexcept { return markAbove; }
    bool hasMarkBelow() const noexcept { return markBelow; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const int position;
    Shown shown;
    bool markAbove = false, markBelow = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainStrip)
};

} // namespace vl::ui
