/*
 * Draws a key cap from images loaded in advance, prints a caption over it, and turns mouse and
 * accessibility presses into the onPress callback. The key does not toggle itself: a press only
 * changes the pressed look and calls out, and the owner reports the resulting state back through
 * setLit. Setters store a value and request a repaint; paint then derives the whole look from the
 * stored fields.
 */
#include "ui/Key.h"

#include "ui/Fonts.h"
#include "ui/Images.h"
#include "ui/Palette.h"

namespace vl::ui
{

Key::Key() : captionColour (palette::ink)
{
    setOpaque (false);
}

void Key::setImageBase (const juce::String& name)
{
    up = loadImage (name + "_up");
    down = loadImage (name + "_down");
    // The empty image clears the lit cap of an earlier set; paint then shows the up image even
    // while the key is lit.
    lit = hasResource (name + "_lit_png") ? loadImage (name + "_lit") : juce::Image();
    repaint();
}

void Key::setCaption (const juce::String& text, float height, juce::Colour colour)
{
    captionHeight = height;
    captionColour = colour;
    caption = text;
    setTitle (text);
    repaint();
}

void Key::setCaptionText (const juce::String& text)
{
    if (text == caption)
        return;
    caption = text;
    setTitle (text);
    repaint();
}

void Key::setCaptionColour (juce::Colour colour)
{
    if (colour == captionColour)
        return;
    captionColour = colour;
    repaint();
}

void Key::setLit (bool shouldBeLit)
{
    if (shouldBeLit == isOn)
        return;
    isOn = shouldBeLit;
    repaint();
}

void Key::paint (juce::Graphics& g)
{
    // Pressed wins over lit, so a lit key still shows its down image while held.
    const auto& image = pressed ? down : (isOn && lit.isValid() ? lit : up);
    g.drawImage (image, getLocalBounds().toFloat());

    if (caption.isEmpty())
        return;
    g.setColour (captionColour.withMultipliedAlpha (230.0f / 255.0f));
    g.setFont (uiBoldFont (captionHeight));
    // The caption sinks with the cap while it is held down.
    const auto area = getLocalBounds().toFloat().translated (0.0f, pressed ? 0.5f : -0.5f);
    drawTracked (g, caption, area, juce::Justification::centred, 0.08f);
}

void Key::mouseEnter (const juce::MouseEvent&)
{
    if (onHover != nullptr)
        onHover();
}

void Key::mouseExit (const juce::MouseEvent&)
{
    if (onExit != nullptr)
        onExit();
}

void Key::mouseDown (const juce::MouseEvent& e)
{
    pressed = true;
    repaint();
    if (onPress != nullptr)
        onPress (e.mods);
}

void Key::mouseUp (const juce::MouseEvent&)
{
    // JUCE sends the release to the component that got the press, even if the pointer has left it,
    // so the cap cannot stay down after a drag away.
    pressed = false;
    repaint();
}

namespace
{
// A key announces whether it is lit (COMPARE on, a snapshot active ...).
class KeyHandler : public juce::AccessibilityHandler
{
public:
    KeyHandler (Key& k, std::function<void()> press)
        : juce::AccessibilityHandler (k, juce::AccessibilityRole::button,
                                      juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, std::move (press))),
          key (k)
    {
    }

    juce::AccessibleState getCurrentState() const override
    {
        // Checkable is reported for unlit keys too, so that "off" can be told from a button
        // without a state.
        const auto state = juce::AccessibilityHandler::getCurrentState().withCheckable();
        return key.isLit() ? state.withChecked() : state;
    }

private:
    Key& key;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> Key::createAccessibilityHandler()
{
    // This bypasses mouseDown, so the cap does not sink.
    return std::make_unique<KeyHandler> (*this, [this] {
        if (onPress != nullptr)
            onPress (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    });
}

} // namespace vl::ui
