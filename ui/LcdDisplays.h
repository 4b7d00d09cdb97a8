#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The face's LCD read-outs: a line of text, the help window and the knob labels.
// None takes the mouse; each repaints only when what it shows changes.
namespace vl::ui
{

class LcdText : public juce::Component
{
public:
    LcdText (float height, bool monospaced, juce::Justification justification);

    void setText (const juce::String& newText, juce::Colour newColour);
    const juce::String& getText() const noexcept { return text; }
    juce::Colour getColour() const noexcept { return colour; }

    void paint (juce::Graphics& g) override;

private:
    float height;
    bool monospaced;
    juce::Justification justification;
    juce::String text;
    juce::Colour colour;
};

// The strip at the top of the face: title and subtitle on the left, up to three
// lines of text beside them.
class HelpWindow : public juce::Component
{
public:
    HelpWindow();

    void set (const juce::String& newTitle, const juce::String& newSubtitle, const juce::String& newText);
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getSubtitle() const noexcept { return subtitle; }
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

private:
    juce::String title, subtitle, text;
};

// The label under an assignable knob: its short name and its value.
class Scribble : public juce::Component
{
public:
    Scribble();

    void setLines (const juce::String& name, const juce::String& value);
    const juce::String& getLine1() const noexcept { return line1; }
    const juce::String& getLine2() const noexcept { return line2; }

    void paint (juce::Graphics& g) override;

private:
    juce::String line1, line2;
};

} // namespace vl::ui
