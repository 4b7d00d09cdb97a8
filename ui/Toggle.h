#pragma once

#include "ui/ParamWidget.h"

#include <array>

namespace vl::ui
{

// A bat-handle lever with two or three positions. A press flips a two-position
// lever, or moves a three-position one a step towards the half pressed; a drag
// of 10 units or more moves it a position per 16 units (down moves it down).
class Toggle : public ParamWidget
{
public:
    // `topFirst`: index 0 is the top position (else the bottom one).
    Toggle (int positions, bool topFirst);

    // 0 is the top position.
    int visualPosition() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    void moveTo (int visual);

    std::array<juce::Image, 3> images; // lever up, centre, down
    int positions;
    bool topFirst;
    int dragStart = 0;
};

} // namespace vl::ui
