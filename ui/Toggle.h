#pragma once

#include "ui/ParamWidget.h"

#include <array>
#include <optional>

namespace vl::ui
{

// A bat-handle lever with two or three positions. A press flips a two-position
// lever, or moves a three-position one a step towards the half pressed; a drag
// of 10 units or more moves it a position per 16 units (down moves it down).
// On a host parameter the lever moves as the mouse does, in one gesture. On the
// panel's setter (a choice whose change rebuilds the chain) it only shows where
// it will land and sets that once, at the release.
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
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void moveTo (int visual);

    std::array<juce::Image, 3> images; // lever up, centre, down
    int positions;
    bool topFirst;
    int dragStart = 0;
    std::optional<int> landing; // the index a press on the panel's setter will set
};

} // namespace vl::ui
