/*
 * Lets a test play the user's hand on a component and count what a parameter's listeners hear of
 * it. mouseOn aims at the component's centre, so the bounds must be set first; press then fixes
 * the point from which drag and release measure. The handlers are called directly and return
 * before the next line, so results can be checked at once.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Mouse events delivered straight to a component (no window needed), and a
// parameter listener that counts host gestures.
namespace vl::test
{

struct Mouse
{
    juce::Component& target;
    // Start of the current press; wheel, enter, exit and doubleClick happen here too.
    juce::Point<float> downAt;

    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1) const
    {
        const auto now = juce::Time::getCurrentTime();
        // An event counts as dragged when it lies off downAt, so release() without offsets reports
        // no movement even after a drag.
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, downAt, now, clicks, at != downAt };
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = at;
        target.mouseDown (event (at, mods));
    }
    // Moves to downAt + (dx, dy), the button held.
    void drag (float dx, float dy, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        target.mouseDrag (event (downAt + juce::Point<float> (dx, dy), mods));
    }
    void release (float dx = 0.0f, float dy = 0.0f) { target.mouseUp (event (downAt + juce::Point<float> (dx, dy), {})); }
    void doubleClick() { target.mouseDoubleClick (event (downAt, juce::ModifierKeys::leftButtonModifier, 2)); }
    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        target.mouseWheelMove (event (downAt, {}), details);
    }
    void enter() { target.mouseEnter (event (downAt, {})); }
    void exit() { target.mouseExit (event (downAt, {})); }
};

inline Mouse mouseOn (juce::Component& c) { return { c, c.getLocalBounds().toFloat().getCentre() }; }

// Listens for exactly its own lifetime, so the parameter must outlive it. Create it after setup
// changes that should not be counted.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCounter() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changes = 0;
};

} // namespace vl::test
