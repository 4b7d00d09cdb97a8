/*
 * Shows the current choice of a parameter, or of the widget's own items, and lets the user change
 * it by menu or wheel. Value, index and stepping come from ParamWidget; this class adds the
 * optional prefix, the drawing and the menu. paint() asks shownText() what fits at the present
 * scale, and both use the same font and squeeze limit, so the fit decision agrees with what is
 * drawn.
 */
#include "ui/ChoiceWindow.h"

#include "ui/Fonts.h"
#include "ui/Menus.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
constexpr float kTextHeight = 11.6f;
constexpr float kMinimumSqueeze = 0.8f; // narrowest horizontal scale of the text
} // namespace

ChoiceWindow::ChoiceWindow()
{
    setOpaque (false);
}

void ChoiceWindow::setPrefix (const juce::String& newPrefix)
{
    if (newPrefix == prefix)
        return;
    prefix = newPrefix;
    repaint();
}

juce::Rectangle<float> ChoiceWindow::textArea() const
{
    // Leaves 7 units on the left and 16 on the right for the arrow: a window 100 wide has 77 for
    // text. Widths stop at zero.
    return { 7.0f, 0.0f, juce::jmax (juce::jmax ((float) getWidth() - 7.0f, 0.0f) - 16.0f, 0.0f), (float) getHeight() };
}

juce::String ChoiceWindow::shownText (float pixelsPerUnit) const
{
    const auto choice = currentText();
    if (prefix.isEmpty())
        return choice;
    // A long "Prefix: value" ("Release mode: Auto" in a page window) squeezes a
    // little, then gives way to the value alone rather than losing the value.
    const auto full = prefix + ": " + choice;
    // With 77 units of room, a full text up to 96.25 wide is kept, as 96.25 * 0.8 = 77; at 100 it
    // would still need 80, so the choice stands alone.
    return legibleFont (uiFont (kTextHeight), pixelsPerUnit).getStringWidthFloat (full) * kMinimumSqueeze > textArea().getWidth()
               ? choice
               : full;
}

juce::StringArray ChoiceWindow::choices() const
{
    // A bound parameter takes precedence over the widget's own items.
    if (auto* p = getParameter())
        return p->getAllValueStrings();
    return getItems();
}

void ChoiceWindow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (palette::pale);
    g.setFont (legibleFont (uiFont (kTextHeight), pixelsPerUnit (g)));
    g.drawFittedText (shownText (pixelsPerUnit (g)), textArea().toNearestInt(), juce::Justification::centredLeft, 1, kMinimumSqueeze);

    juce::Path arrow;
    arrow.addTriangle (w - 12.7f, h / 2 - 1.3f, w - 6.3f, h / 2 - 1.3f, w - 9.5f, h / 2 + 2.9f);
    g.setColour (palette::grey);
    g.fillPath (arrow);
}

void ChoiceWindow::mouseDown (const juce::MouseEvent&)
{
    const auto list = choices();
    if (list.isEmpty())
        return;
    notifyHover();

    juce::PopupMenu menu;
    const int current = currentIndex();
    // Item IDs start at 1 because PopupMenu reserves 0 for a menu closed without a choice; the
    // callback subtracts it again, so result 3 sets index 2.
    for (int i = 0; i < list.size(); ++i)
        menu.addItem (i + 1, list[i], true, i == current);
    showMenuFor<ChoiceWindow> (*this, menu, *this, [] (ChoiceWindow& window, int result) { window.setIndexValue (result - 1); });
}

void ChoiceWindow::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    stepByWheel (wheel.deltaY);
}

} // namespace vl::ui
