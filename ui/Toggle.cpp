/*
 * Presses and drags are worked out in visual positions counted from the top, and moveTo turns them
 * into an index. With a parameter attached that index is set at once. Without one it waits in
 * landing, which visualPosition prefers over the current index until mouseUp commits it.
 */
#include "ui/Toggle.h"

#include "ui/Images.h"

namespace vl::ui
{

namespace
{
constexpr float kDragThreshold = 10.0f;
constexpr float kUnitsPerPosition = 16.0f;
} // namespace

Toggle::Toggle (int positionCount, bool firstOnTop)
    : images { loadImage ("toggle_0"), loadImage ("toggle_1"), loadImage ("toggle_2") },
      positions (juce::jlimit (2, 3, positionCount)),
      topFirst (firstOnTop)
{
}

int Toggle::visualPosition() const
{
    const int c = juce::jlimit (0, positions - 1, landing.value_or (currentIndex()));
    return topFirst ? c : positions - 1 - c;
}

void Toggle::paint (juce::Graphics& g)
{
    // A two-position lever is either up or down, never centred.
    const int v = visualPosition();
    const auto& image = images[(size_t) (v == positions - 1 ? 2 : v)];
    g.drawImage (image, getLocalBounds().toFloat());
}

void Toggle::moveTo (int visual)
{
    const int index = topFirst ? visual : positions - 1 - visual;
    if (getParameter() != nullptr)
    {
        setIndexValue (index);
        return;
    }
    landing = index;
    repaint();
}

void Toggle::mouseDown (const juce::MouseEvent& e)
{
    landing.reset();
    beginGesture();
    const int v = visualPosition();
    int target = 1 - v;
    if (positions == 3)
        target = juce::jlimit (0, 2, e.position.y < (float) getHeight() * 0.5f ? v - 1 : v + 1);
    moveTo (target);
    // Read after the move, so a drag counts from where the press left the lever.
    dragStart = visualPosition();
}

void Toggle::mouseDrag (const juce::MouseEvent& e)
{
    const float dy = e.position.y - e.mouseDownPosition.y;
    if (std::abs (dy) < kDragThreshold)
        return;
    // At 10 units, 10 / 16 = 0.625 rounds to 1, so crossing the threshold already moves one
    // position; the second comes at 24.
    moveTo (juce::jlimit (0, positions - 1, dragStart + (int) std::lround (dy / kUnitsPerPosition)));
}

void Toggle::mouseUp (const juce::MouseEvent&)
{
    endGesture();
    if (! landing.has_value())
        return;
    const int index = *landing;
    // Cleared before the set, so visualPosition follows the current index again.
    landing.reset();
    setIndexValue (index); // nothing when it lands where it started
    repaint();
}

} // namespace vl::ui
