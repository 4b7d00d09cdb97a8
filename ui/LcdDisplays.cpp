/*
 * Draws the text read-outs of the face: a single line, a help strip in two columns and a two-line
 * knob label. Each setter compares the new values with the stored ones and stops if they match;
 * otherwise it stores them and asks for a repaint. The paint methods read only those stored values
 * and the current size, so a setter can be called on every refresh at little cost.
 */
#include "ui/LcdDisplays.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
void ignoreMouse (juce::Component& c)
{
    c.setInterceptsMouseClicks (false, false);
    // The paint methods fill no background, so JUCE must draw what lies behind first.
    c.setOpaque (false);
}
} // namespace

LcdText::LcdText (float textHeight, bool mono, juce::Justification just)
    : height (textHeight), monospaced (mono), justification (just), colour (palette::pale)
{
    ignoreMouse (*this);
}

void LcdText::setText (const juce::String& newText, juce::Colour newColour)
{
    if (newText == text && newColour == colour)
        return;
    text = newText;
    colour = newColour;
    repaint();
}

void LcdText::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.setFont (monospaced ? monoFont (height) : uiFont (height));
    // Seven units stay free on each side; the clamp stops a component narrower than 14 from giving
    // a negative width.
    drawLegible (g, text, { 7.0f, 0.0f, juce::jmax ((float) getWidth() - 14.0f, 0.0f), (float) getHeight() }, justification, true);
}

HelpWindow::HelpWindow()
{
    ignoreMouse (*this);
}

void HelpWindow::set (const juce::String& newTitle, const juce::String& newSubtitle, const juce::String& newText)
{
    if (newTitle == title && newSubtitle == subtitle && newText == text)
        return;
    title = newTitle;
    subtitle = newSubtitle;
    text = newText;
    repaint();
}

void HelpWindow::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float inner = juce::jmax (h - 8.0f, 0.0f);
    const float c = juce::jmin (juce::jmax (w - 20.0f, 0.0f), 132.0f); // left column
    const float t = juce::jmin (inner, 17.0f);                         // title height

    g.setColour (palette::pale);
    g.setFont (uiBoldFont (11.6f));
    drawTracked (g, title, { 10.0f, 4.0f, c, t }, juce::Justification::centredLeft, 0.06f);

    g.setColour (palette::amber);
    g.setFont (monoFont (10.6f));
    drawLegible (g, subtitle, { 10.0f, t + 4.0f, c, juce::jmin (inner - t, 16.0f) }, juce::Justification::centredLeft, true);

    g.setColour (palette::pale.withAlpha (219.0f / 255.0f));
    g.setFont (uiFont (11.0f));
    // The text takes what the left column leaves: at a width of 400, c is 132, so it starts at
    // 142, is 248 wide and ends 10 units before the right edge.
    drawLegibleLines (g, text, { std::round (c + 10.0f), 4.0f, (w - 20.0f) - c, inner }, juce::Justification::centredLeft, 3);
}

Scribble::Scribble()
{
    ignoreMouse (*this);
}

void Scribble::setLines (const juce::String& name, const juce::String& value)
{
    if (name == line1 && value == line2)
        return;
    line1 = name;
    line2 = value;
    repaint();
}

void Scribble::paint (juce::Graphics& g)
{
    const float w = juce::jmax ((float) getWidth() - 6.0f, 0.0f);
    g.setColour (palette::grey);
    g.setFont (uiBoldFont (8.8f));
    drawTracked (g, line1, { 3.0f, 2.0f, w, 14.0f }, juce::Justification::centred, 0.06f);

    g.setColour (palette::pale);
    g.setFont (monoFont (10.4f));
    drawLegible (g, line2, { 3.0f, 16.0f, w, juce::jmax ((float) getHeight() - 18.0f, 0.0f) }, juce::Justification::centred, true);
}

} // namespace vl::ui
