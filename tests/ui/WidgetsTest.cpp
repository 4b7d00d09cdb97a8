/*
 * Drives the knob, lever, choice window, key and chain strip with simulated mouse input and checks
 * what comes out: parameter values, gesture counts, callbacks and drawn positions. Widgets get
 * their value in one of two ways, attached to a processor parameter or run on a getter and setter
 * given to runOn. Drag distances are offsets from the point of the press, not steps since the last
 * move, and negative y is up. A gesture that begins has to end, even if the widget is reattached
 * or deleted halfway.
 */
#include "plugin/VorlaneProcessor.h"
#include "ui/ChainStrip.h"
#include "ui/ChoiceWindow.h"
#include "ui/FilmKnob.h"
#include "ui/Key.h"
#include "ui/Toggle.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using vl::test::GestureCounter;
using vl::test::mouseOn;
using vl::ui::FilmKnob;

const juce::ModifierKeys shift { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

// Widgets on the processor's real parameters.
class Widgets : public ::testing::Test
{
protected:
    // The pointer is dereferenced unchecked, so the id must name an existing parameter.
    juce::RangedAudioParameter& param (const char* id) { return *processor.getParameters().getParameter (id); }
    // getValue is normalised to 0-1; this turns it into the parameter's own units, so 0.75 of
    // "out" is +12 dB.
    float plain (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    // googletest builds a new fixture for each test, so values set in one test don't reach the
    // next.
    VorlaneProcessor processor;
};

// One drag from a parameter's default: total travel, whether Shift is held, and the value expected
// afterwards in the parameter's own units.
struct DragCase
{
    const char* id;
    float dx, dy;
    bool fine;
    float expectedPlain;
};

// "out" is -24 ... +24 dB linear (0 at the centre); "bc_relmode" has 7 steps
// (default 1), "sa_type" 3 (default 0), "eq_on" is a switch.
TEST_F (Widgets, KnobDragMovesByTheDistanceUpAndHalfTheDistanceRight)
{
    // Stepped parameters take 22 units per step, however many steps they have: 10 / 22 = 0.45
    // rounds to no move, 33 / 22 = 1.5 rounds to two steps, taking "bc_relmode" from 1 to 3. A
    // drag of 200 down stops at index 0.
    const DragCase cases[] = {
        { "out", 0, -55, false, 12.0f },    // 55 of 220 units: a quarter of the range
        { "out", 110, 0, false, 12.0f },    // horizontal travel counts half
        { "out", 0, 55, false, -12.0f },
        { "out", 0, -225, true, 12.0f },    // Shift: 900 units for the range
        { "out", 0, -600, false, 24.0f },   // clamped at the end
        { "bc_relmode", 0, -22, false, 2.0f },
        { "bc_relmode", 0, -10, false, 1.0f }, // under half a step: no move
        { "bc_relmode", 0, -33, false, 3.0f },  // 1.5 steps round to 2
        { "bc_relmode", 0, 200, false, 0.0f },
        { "sa_type", 0, -44, false, 2.0f },
        { "eq_on", 0, -22, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.dx) + "," + juce::String (c.dy));
        // The cases share one processor, so each starts by undoing the one before.
        param (c.id).setValueNotifyingHost (param (c.id).getDefaultValue());
        FilmKnob knob (false);
        knob.setBounds (0, 0, 50, 50);
        knob.attach (&param (c.id));
        auto mouse = mouseOn (knob);
        mouse.press (mouse.downAt);
        // The stop halfway catches a knob that adds up offsets: 27.5 and then 55 would count as
        // 82.5 units, or 18 dB instead of 12.
        mouse.drag (c.dx * 0.5f, c.dy * 0.5f, c.fine ? shift : juce::ModifierKeys::leftButtonModifier); // halfway first
        mouse.drag (c.dx, c.dy, c.fine ? shift : juce::ModifierKeys::leftButtonModifier);
        mouse.release (c.dx, c.dy);
        EXPECT_NEAR (plain (c.id), c.expectedPlain, 1.0e-3f);
        EXPECT_FALSE (knob.isGestureActive());
    }
}

TEST_F (Widgets, EachDragIsOneGestureAndADeletedKnobClosesIt)
{
    auto& out = param ("out");
    // Declared outside the block so that it outlives the knob and sees the gesture its destructor
    // closes.
    GestureCounter gestures (out);
    {
        FilmKnob knob (true);
        knob.setBounds (0, 0, 64, 64);
        knob.attach (&out);
        auto mouse = mouseOn (knob);
        mouse.press (mouse.downAt);
        // Twenty moves of one unit still make a single begin and end; the number of value changes
        // is checked by a lower bound.
        for (int i = 1; i <= 20; ++i)
            mouse.drag (0.0f, (float) -i);
        mouse.release (0.0f, -20.0f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 1);
        EXPECT_GE (gestures.changes, 10);

        // This drag is left without a release, so one gesture is open when the knob goes out of
        // scope.
        mouse.press (mouse.downAt);
        mouse.drag (0.0f, -5.0f);
        EXPECT_EQ (gestures.begins, 2);
        EXPECT_EQ (gestures.ends, 1);
    } // the window closes mid-drag
    EXPECT_EQ (gestures.ends, 2);
}

TEST_F (Widgets, ReattachingMidDragEndsTheOldGestureFirst)
{
    GestureCounter outGestures (param ("out")), inGestures (param ("in"));
    FilmKnob knob (false);
    knob.setBounds (0, 0, 50, 50);
    knob.attach (&param ("out"));
    auto mouse = mouseOn (knob);
    mouse.press (mouse.downAt);
    mouse.drag (0.0f, -30.0f);
    // The button is still down here. The knob must close the gesture on "out" before it turns to
    // "in", or "out" would keep an open one.
    knob.attach (&param ("in"));
    EXPECT_EQ (outGestures.begins, 1);
    EXPECT_EQ (outGestures.ends, 1);
    mouse.drag (0.0f, -40.0f); // the new parameter gets no half-open gesture
    mouse.release();
    // Compares the two counts rather than fixing a number: no gesture at all passes, and so does a
    // complete one.
    EXPECT_EQ (inGestures.begins, inGestures.ends);
    EXPECT_FALSE (knob.isGestureActive());
}

TEST_F (Widgets, DoubleClickResetsAsOneCompleteGesture)
{
    auto& out = param ("out");
    // Starts away from the default, since a reset from 0 dB would show no change.
    out.setValueNotifyingHost (0.9f);
    GestureCounter gestures (out);
    FilmKnob knob (true);
    knob.setBounds (0, 0, 64, 64);
    knob.attach (&out);
    auto mouse = mouseOn (knob);
    // A double click arrives as press, release, press, double click, release.
    mouse.press (mouse.downAt);
    mouse.release();
    mouse.press (mouse.downAt);
    mouse.doubleClick();
    mouse.release();
    EXPECT_NEAR (plain ("out"), 0.0f, 1.0e-6f);
    EXPECT_EQ (gestures.begins, gestures.ends);
    // Only the reset writes a value; the two presses without movement write none.
    EXPECT_EQ (gestures.changes, 1);
}

TEST_F (Widgets, WheelMovesContinuousKnobsByAQuarterPerUnitAndSteppedOnesByOneStep)
{
    FilmKnob knob (false);
    knob.setBounds (0, 0, 50, 50);
    knob.attach (&param ("out"));
    auto mouse = mouseOn (knob);
    // A quarter of the range per wheel unit: 0.2 * 0.25 = 0.05, on top of the default 0.5.
    mouse.wheel (0.2f);
    EXPECT_NEAR (param ("out").getValue(), 0.55f, 1.0e-5f);

    knob.attach (&param ("bc_relmode"));
    mouse.wheel (0.1f); // 0.6 of a step: not yet
    EXPECT_NEAR (plain ("bc_relmode"), 1.0f, 1.0e-6f);
    // The two small turns add up to 1.2 steps, which moves the knob by one.
    mouse.wheel (0.1f);
    EXPECT_NEAR (plain ("bc_relmode"), 2.0f, 1.0e-6f);
    // At the same rate this turn is worth three steps, yet the knob goes down by one.
    mouse.wheel (-0.5f);
    EXPECT_NEAR (plain ("bc_relmode"), 1.0f, 1.0e-6f);
}

TEST_F (Widgets, AnUnattachedKnobRestsAtItsCentreIgnoresInputButStillAsksForHelp)
{
    FilmKnob knob (false);
    knob.setBounds (0, 0, 50, 50);
    int hovers = 0;
    knob.onHover = [&] (vl::ui::ParamWidget&) { ++hovers; };
    auto mouse = mouseOn (knob);
    // Frames run from 0 to 60, so 30 is the centre.
    EXPECT_EQ (knob.currentFrame(), 30);
    mouse.press (mouse.downAt);
    mouse.drag (0.0f, -100.0f);
    mouse.release();
    mouse.wheel (1.0f);
    mouse.doubleClick();
    EXPECT_EQ (knob.currentFrame(), 30);
    // The whole run of input above asks for help once; entering with the mouse asks again.
    EXPECT_EQ (hovers, 1);
    mouse.enter();
    EXPECT_EQ (hovers, 2);
}

TEST_F (Widgets, KnobFrameFollowsTheValue)
{
    FilmKnob knob (false);
    knob.attach (&param ("out"));
    // The frame is the normalised value times 60, rounded: 0.26 * 60 = 15.6 gives 16.
    for (const auto& [normalised, frame] : { std::pair { 0.0f, 0 }, std::pair { 0.5f, 30 }, std::pair { 1.0f, 60 }, std::pair { 0.26f, 16 } })
    {
        param ("out").setValueNotifyingHost (normalised);
        EXPECT_EQ (knob.currentFrame(), frame) << normalised;
    }
}

TEST_F (Widgets, ValueTextCarriesTheUnitOnce)
{
    FilmKnob knob (false);
    // With no parameter attached there is no text at all.
    EXPECT_EQ (knob.valueText(), "");
    knob.attach (&param ("bc_thr"));
    EXPECT_EQ (knob.valueText(), "-18.0 dB");
    knob.attach (&param ("bc_relmode"));
    // A choice parameter shows the name of its current item, without a unit.
    EXPECT_EQ (knob.valueText(), "Auto");
    EXPECT_EQ (knob.getTitle(), "Comp Release Mode"); // the accessible name
}

TEST_F (Widgets, TwoPositionLeverFlipsOncePerPressAndDragsByRoundedSixteenths)
{
    vl::ui::Toggle lever (2, true);
    lever.setBounds (0, 0, 56, 56);
    lever.attach (&param ("eq_on"));
    auto mouse = mouseOn (lever);

    mouse.press (mouse.downAt);
    EXPECT_EQ (lever.visualPosition(), 1); // index 1 is the bottom when the first choice is on top
    mouse.drag (0.0f, 5.0f);               // under 10 units: nothing
    mouse.release();
    EXPECT_TRUE (processor.getCurrentParamSet().eq_on);

    mouse.press (mouse.downAt);
    EXPECT_FALSE (processor.getCurrentParamSet().eq_on);
    // The drag counts from where the press left the lever, now at the top. An attached lever
    // writes its parameter during the drag, unlike one on a setter, which waits for the release.
    mouse.drag (0.0f, 12.0f); // round (12 / 16) = 1: back down
    EXPECT_TRUE (processor.getCurrentParamSet().eq_on);
    mouse.drag (0.0f, -40.0f); // clamped at the top
    EXPECT_EQ (lever.visualPosition(), 0);
}

TEST_F (Widgets, ThreePositionLeverStepsTowardsTheHalfPressedAndStopsAtTheEnds)
{
    int index = 1;
    vl::ui::Toggle lever (3, false); // index 0 at the bottom
    lever.setBounds (0, 0, 56, 56);
    // The lambdas hold index by reference, so it is declared before the lever and outlives it.
    lever.runOn (3, [&] { return index; }, [&] (int i) { index = i; });
    auto mouse = mouseOn (lever);

    // The lever is 56 units high with its middle at 28, so y = 10 is in the upper half and y = 40
    // in the lower.
    auto click = [&] (float y) {
        mouse.press ({ 28.0f, y });
        mouse.release();
    };
    click (10.0f); // upper half: up one
    EXPECT_EQ (index, 2);
    click (10.0f); // at the top it stays
    EXPECT_EQ (index, 2);
    click (40.0f);
    click (40.0f);
    EXPECT_EQ (index, 0);
    click (40.0f);
    EXPECT_EQ (index, 0);
    // The press is in the lower half at index 0 and moves nothing. Then 33 / 16 = 2.06 rounds to
    // two positions, and the release stores index 2.
    mouse.press ({ 28.0f, 40.0f });
    mouse.drag (0.0f, -33.0f); // two positions up from the bottom
    EXPECT_EQ (lever.visualPosition(), 0);
    mouse.release (0.0f, -33.0f);
    EXPECT_EQ (index, 2);
}

// Genre, style, intensity and MODE run on the panel's getters and setters, and
// each setter call rebuilds the chain over the user's hand edits: the setter is
// called only for a real change, and a lever's drag calls it once, at the release.
TEST_F (Widgets, AChoiceIsSetOnlyWhenItChangesAndADragSetsItOnceAtTheRelease)
{
    // One way of using a widget, with the number of setter calls and the final index it should
    // lead to.
    struct Case
    {
        const char* what;
        bool lever; // a three-position lever (index 0 at the bottom), else a window of three items
        int start;
        std::function<void (vl::ui::ParamWidget&, vl::test::Mouse&)> use;
        int calls, end;
    };
    const auto wheel = [] (float delta) { return [delta] (vl::ui::ParamWidget&, vl::test::Mouse& m) { m.wheel (delta); }; };
    const std::vector<Case> cases {
        { "the ticked item picked again", false, 1, [] (auto& w, auto&) { w.setIndexValue (1); }, 0, 1 },
        { "an item out of range, clamped to the one held", false, 2, [] (auto& w, auto&) { w.setIndexValue (5); }, 0, 2 },
        { "a wheel notch past the last item", false, 2, wheel (0.2f), 0, 2 },
        { "a wheel notch past the first item", false, 0, wheel (-0.2f), 0, 0 },
        { "a wheel notch to the next item", false, 0, wheel (0.2f), 1, 1 },
        { "a lever clicked at its end", true, 2, [] (auto&, auto& m) { m.press ({ 28.0f, 10.0f }); m.release(); }, 0, 2 },
        { "a lever clicked", true, 0, [] (auto&, auto& m) { m.press ({ 28.0f, 10.0f }); m.release(); }, 1, 1 },
        { "a lever dragged across every position", true, 0,
          [] (auto&, auto& m) {
              m.press ({ 28.0f, 40.0f });
              // Sixteen moves carry the lever past the middle to the top, yet the setter should
              // run once, with 2.
              for (float dy = -10.0f; dy >= -40.0f; dy -= 2.0f)
                  m.drag (0.0f, dy);
              m.release (0.0f, -40.0f);
          },
          1, 2 },
        { "a lever dragged away and back", true, 0,
          [] (auto&, auto& m) {
              m.press ({ 28.0f, 40.0f });
              // Up to the top, then below the starting point, which clamps to index 0. That is the
              // value already held, so the release sets nothing.
              m.drag (0.0f, -33.0f);
              m.drag (0.0f, 12.0f);
              m.release (0.0f, 12.0f);
          },
          0, 0 },
    };
    for (const auto& c : cases)
    {
        int index = c.start, calls = 0;
        vl::ui::Toggle lever (3, false);
        vl::ui::ChoiceWindow window;
        // The two classes differ, so one arm is cast to the shared base to give the conditional a
        // common type.
        vl::ui::ParamWidget& widget = c.lever ? static_cast<vl::ui::ParamWidget&> (lever) : window;
        widget.setBounds (0, 0, 56, 56);
        window.setItems ({ "A", "B", "C" });
        widget.runOn (3, [&] { return index; }, [&] (int i) { ++calls; index = i; });
        auto mouse = mouseOn (widget);
        c.use (widget, mouse);
        EXPECT_EQ (calls, c.calls) << c.what;
        EXPECT_EQ (index, c.end) << c.what;
    }
}

TEST_F (Widgets, ALeverShowsWhereADragWillLandBeforeItSetsAnything)
{
    int index = 0, calls = 0;
    vl::ui::Toggle lever (2, true);
    lever.setBounds (0, 0, 56, 56);
    lever.runOn (2, [&] { return index; }, [&] (int i) { ++calls; index = i; });
    auto mouse = mouseOn (lever);
    // The press alone flips the drawn lever from 0 to 1 while index stays 0. From there -20 / 16
    // rounds to one position up, and +20 is clamped at the bottom.
    mouse.press (mouse.downAt);
    EXPECT_EQ (lever.visualPosition(), 1);
    mouse.drag (0.0f, -20.0f);
    EXPECT_EQ (lever.visualPosition(), 0);
    mouse.drag (0.0f, 20.0f);
    EXPECT_EQ (lever.visualPosition(), 1);
    EXPECT_EQ (calls, 0) << "nothing set while the mouse is down";
    mouse.release (0.0f, 20.0f);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (index, 1);
    EXPECT_EQ (lever.visualPosition(), 1);
}

TEST (Keys, ActOnThePressWithItsModifiers)
{
    vl::ui::Key key;
    key.setBounds (0, 0, 116, 42);
    int presses = 0;
    bool sawShift = false;
    key.onPress = [&] (const juce::ModifierKeys& mods) { ++presses; sawShift = mods.isShiftDown(); };
    auto mouse = mouseOn (key);
    mouse.press (mouse.downAt, shift);
    // Counted before the release: the key acts on the way down, and letting go must not add a
    // second press.
    EXPECT_EQ (presses, 1);
    EXPECT_TRUE (sawShift);
    EXPECT_TRUE (key.isPressed());
    mouse.release();
    EXPECT_EQ (presses, 1);
    EXPECT_FALSE (key.isPressed());
}

TEST (Keys, TrimHasNoLitImageAndShowsItsUpImageWhenLit)
{
    vl::ui::Key key;
    key.setBounds (0, 0, 76, 42);
    key.setImageBase ("trimkey");
    EXPECT_FALSE (key.hasLitImage());
    // Taken before the key is lit, as the reference for the comparison below.
    const auto unlit = key.createComponentSnapshot (key.getLocalBounds(), false, 2.0f);
    key.setLit (true);
    const auto lit = key.createComponentSnapshot (key.getLocalBounds(), false, 2.0f);
    // Every seventh pixel in both directions is enough to notice another image; the assertion
    // stops at the first difference instead of reporting hundreds.
    for (int y = 0; y < lit.getHeight(); y += 7)
        for (int x = 0; x < lit.getWidth(); x += 7)
            ASSERT_EQ (lit.getPixelAt (x, y), unlit.getPixelAt (x, y)) << x << "," << y;

    key.setImageBase ("listenkey-that-does-not-exist"); // missing art: blank but working
    EXPECT_FALSE (key.hasLitImage());
    // The image is dropped: the point is that drawing without art gets through.
    key.createComponentSnapshot (key.getLocalBounds());
}

TEST (ChainStrips, APressWithinFourUnitsIsAClickBeyondItADrag)
{
    vl::ui::ChainStrip strip (3);
    strip.setBounds (0, 0, 226, 30);
    int clicks = 0, drops = 0;
    float lastDrag = 0.0f, dropDy = 0.0f;
    // The callbacks receive the position given to the constructor.
    strip.onClick = [&] (int position) { EXPECT_EQ (position, 3); ++clicks; };
    strip.onDrag = [&] (int, float dy) { lastDrag = dy; };
    strip.onDrop = [&] (int, float dy) { ++drops; dropDy = dy; };
    auto mouse = mouseOn (strip);

    mouse.press (mouse.downAt);
    // Exactly four units still count as a click, and onDrag stays silent, so lastDrag keeps its 0.
    mouse.drag (0.0f, 4.0f);
    mouse.release (0.0f, 4.0f);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (drops, 0);
    EXPECT_EQ (lastDrag, 0.0f);

    mouse.press (mouse.downAt);
    mouse.drag (0.0f, 5.0f);
    // Reported as the offset from the press, -61, not the -66 travelled since the last move. The
    // drop gets the same figure.
    mouse.drag (0.0f, -61.0f);
    mouse.release (0.0f, -61.0f);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (lastDrag, -61.0f);
    EXPECT_EQ (drops, 1);
    EXPECT_EQ (dropDy, -61.0f);
}

} // namespace
