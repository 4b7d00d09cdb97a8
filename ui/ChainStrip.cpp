/*
 * Draws one row of the chain list and turns mouse and accessibility input into callbacks that
 * carry the row's position. The position is fixed at construction, so a row gets another module
 * through show(), not by moving. One flag, `dragging`, ties the mouse handlers together: a press
 * clears it, enough vertical travel sets it, and the release reads it to choose between onDrop and
 * onClick. Callbacks are optional and tested before each call.
 */
#include "ui/ChainStrip.h"

#include "ui/Fonts.h"
#include "ui/Modules.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
constexpr int kDragThreshold = 4; // units of travel before a press becomes a drag
} // namespace

ChainStrip::ChainStrip (int row) : position (row)
{
    setOpaque (false);
}

void ChainStrip::show (const Shown& newShown)
{
    if (newShown == shown)
        return;
    shown = newShown;
    setTitle (juce::String (position + 1) + " " + moduleName (shown.module));
    repaint();
}

void ChainStrip::setMarkers (bool above, bool below)
{
    if (above == markAbove && below == markBelow)
        return;
    markAbove = above;
    markBelow = below;
    repaint();
}

// The position, name and summary share the full row height and differ only in their horizontal
// boxes. The jmax calls keep those boxes from getting a negative width when the row is very
// narrow.
void ChainStrip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    if (shown.selected)
    {
        g.setColour (palette::amber.withAlpha (31.0f / 255.0f));
        g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, 2.0f);
        g.setColour (palette::amber);
        g.fillRect (3.0f, 6.0f, 2.0f, h - 12.0f);
    }

    g.setColour (palette::grey);
    g.setFont (monoFont (9.6f));
    drawLegible (g, juce::String (position + 1), { 8.0f, 0.0f, 14.0f, h }, juce::Justification::centredLeft);

    // Selection outranks the on state: a selected row that is off keeps its amber name, while its
    // "off" text is grey.
    const auto nameColour = shown.selected ? palette::amber : (shown.on ? palette::pale : palette::grey);
    g.setColour (nameColour);
    g.setFont (uiBoldFont (11.2f));
    drawTracked (g, moduleName (shown.module), { 24.0f, 0.0f, juce::jmax (w - 24.0f, 0.0f), h }, juce::Justification::centredLeft, 0.06f);

    g.setColour (shown.on ? nameColour : palette::grey);
    g.setFont (monoFont (10.4f));
    drawLegible (g, shown.on ? shown.text : juce::String ("off"), { 0.0f, 0.0f, juce::jmax (w - 8.0f, 0.0f), h },
                 juce::Justification::centredRight, true);

    // Drawn last, so that the markers lie over the selection tint and the text.
    g.setColour (palette::amber);
    if (markAbove)
        g.fillRect (0.0f, 0.0f, w, 2.0f);
    if (markBelow)
        g.fillRect (0.0f, h - 2.0f, w, 2.0f);
}

void ChainStrip::mouseEnter (const juce::MouseEvent&)
{
    if (onHover != nullptr)
        onHover();
}

void ChainStrip::mouseExit (const juce::MouseEvent&)
{
    if (onExit != nullptr)
        onExit();
}

void ChainStrip::mouseDown (const juce::MouseEvent&)
{
    dragging = false;
}

void ChainStrip::mouseDrag (const juce::MouseEvent& e)
{
    const int dy = e.getDistanceFromDragStartY();
    // The flag latches: 4 units of travel is still a click and 5 starts a drag, but going back to
    // 2 afterwards goes on reporting a drag, with dy = 2. Sideways travel doesn't count.
    if (std::abs (dy) > kDragThreshold)
        dragging = true;
    if (dragging && onDrag != nullptr)
        onDrag (position, (float) dy);
}

void ChainStrip::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        // Cleared before the callback, so that no member is touched once onDrop has run.
        dragging = false;
        if (onDrop != nullptr)
            onDrop (position, (float) e.getDistanceFromDragStartY());
    }
    else if (onClick != nullptr)
    {
        onClick (position);
    }
}

namespace
{
// What the row says: its summary, or "off".
class StripText : public juce::AccessibilityTextValueInterface
{
public:
    explicit StripText (const ChainStrip& s) : strip (s) {}
    bool isReadOnly() const override { return true; }
    // Read from the strip on each query, so the value follows show() without being stored here.
    juce::String getCurrentValueAsString() const override { return strip.getShown().on ? strip.getShown().text : "off"; }
    void setValueAsString (const juce::String&) override {}

private:
    // Not owned: the strip has to outlive this object.
    const ChainStrip& strip;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> ChainStrip::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::listItem,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [this] {
            // The same callback as a mouse click, so assistive tools can select a row without a
            // pointer.
            if (onClick != nullptr)
                onClick (position);
        }),
        juce::AccessibilityHandler::Interfaces { std::make_unique<StripText> (*this) });
}

} // namespace vl::ui
