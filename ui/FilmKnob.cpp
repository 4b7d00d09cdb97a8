/*
 * Turns a parameter by drag or wheel and shows its value as a film strip frame. mouseDown records
 * the starting value and index, and mouseDrag works from those until mouseUp ends the gesture.
 * isStepped decides for both inputs between whole steps and continuous travel.
 */
#include "ui/FilmKnob.h"

#include "ui/FaceLayout.h"
#include "ui/Images.h"

namespace vl::ui
{

namespace
{
constexpr float kUnitsPerStep = 22.0f;
constexpr float kUnitsPerRange = 220.0f;
constexpr float kFineUnitsPerRange = 900.0f;
constexpr float kWheelRangePerDelta = 0.25f;
} // namespace

FilmKnob::FilmKnob (bool large)
    : strip (loadImage (large ? "knobM" : "knobS")),
      size (knobSize (large ? ControlKind::largeKnob : ControlKind::smallKnob))
{
}

bool FilmKnob::isStepped() const
{
    const int steps = stepCount();
    return steps >= 2 && steps <= 15;
}

int FilmKnob::currentFrame() const
{
    const float x = getParameter() != nullptr ? getValue() : 0.5f;
    // 0.25 gives frame 15, at -75 degrees; the 0.5 of an unattached knob gives 30.
    return juce::jlimit (0, kKnobFrames - 1, (int) std::lround ((float) (kKnobFrames - 1) * x));
}

void FilmKnob::paint (juce::Graphics& g)
{
    if (! strip.isValid())
        return;
    const int side = strip.getWidth();
    g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, currentFrame() * side, side, side);
}

void FilmKnob::mouseDown (const juce::MouseEvent&)
{
    if (getParameter() != nullptr)
        beginGesture();
    // The drag adds its total travel to these, so rounding does not build up between events.
    startValue = getValue();
    startIndex = currentIndex();
    notifyHover();
}

void FilmKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (getParameter() == nullptr)
        return;
    // Screen y grows downwards, hence the minus. 30 right and 40 up make 55: 3 steps (2.5 rounds
    // away from zero) or a quarter of the range.
    const float d = 0.5f * (float) e.getDistanceFromDragStartX() - (float) e.getDistanceFromDragStartY();
    if (isStepped())
        setIndexValue (startIndex + (int) std::lround (d / kUnitsPerStep));
    else
        setNormalised (startValue + d / (e.mods.isShiftDown() ? kFineUnitsPerRange : kUnitsPerRange));
}

void FilmKnob::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void FilmKnob::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (getParameter() == nullptr)
        return;
    if (! isStepped())
    {
        setNormalised (getValue() + wheel.deltaY * kWheelRangePerDelta);
        return;
    }
    stepByWheel (wheel.deltaY);
}

} // namespace vl::ui
