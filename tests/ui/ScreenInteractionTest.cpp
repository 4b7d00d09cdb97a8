/*
 * Sends made-up mouse events straight to a Screen on a real VorlaneProcessor and checks what comes
 * out: parameter values, change gestures, help texts and callbacks. The fixture computes mouse
 * positions with a ScreenLayout of its own, records the callbacks in members, and lets a
 * GestureCounter listen to the processor. Tests on the fixture set the page and tick before the
 * first mouse event, so that the nodes stand where the current parameters put them. The last test
 * needs no Screen and calls NotesColumn directly.
 */
#include "core/ChainOrder.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/Screen.h"
#include "ui/ScreenNotes.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace vl::ui;

// Counts change gestures per parameter, as a host would see them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (VorlaneProcessor& p) : processor (p)
    {
        // The cast reaches the base class's list of parameters; VorlaneProcessor's own
        // getParameters() hides it and returns the object that value() reads from.
        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
            parameter->addListener (this);
    }
    // The processor outlives the counter, so each listener has to come off here or the processor
    // would later call a destroyed object.
    ~GestureCounter() override
    {
        for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override
    {
        // The callback brings only an index. Looking up the id lets the tests ask for a parameter
        // by name, whatever its place in the list.
        auto* parameter = static_cast<juce::AudioProcessor&> (processor).getParameters()[index];
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        (starting ? begun : ended)[id]++;
    }
    // The sum over all ids shows gestures on parameters a test does not name: a total of 2 after a
    // drag proves that only the two expected ones were touched.
    int total (const std::map<juce::String, int>& counts) const
    {
        int sum = 0;
        for (const auto& [id, n] : counts)
            sum += n;
        return sum;
    }

    VorlaneProcessor& processor;
    // Reading an absent id with [] adds it with a count of 0, which would matter to a comparison
    // of the whole maps.
    std::map<juce::String, int> begun, ended;
};

class ScreenInteraction : public ::testing::Test
{
protected:
    ScreenInteraction()
    {
        // At this size the default layout's coordinates serve directly as mouse positions.
        screen.setSize (904, 476);
        screen.setVisible (true);
        screen.onHelp = [this] (const juce::String& title, const juce::String& text) { help = { title, text }; };
        screen.onSelectBand = [this] (int b) { selectedBand = b; };
        screen.onOpenPage = [this] (int p) { openedPage = p; };
    }

    // The press position and time in each event equal the current ones, so even an event for
    // mouseDrag reports no distance from its start. What a drag does here follows from the
    // absolute position p.
    juce::MouseEvent at (juce::Point<float> p, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &screen, &screen, now, p, now, clicks, false };
    }

    // The raw value is in the parameter's own unit, such as dB or Hz, not normalised to 0 to 1.
    float value (const char* id) { return processor.getParameters().getRawParameterValue (id)->load(); }

    // The 15 is the graph's half range in dB; it suits the EQ gains and the dynamic EQ ranges
    // alike.
    juce::Point<float> nodeAt (double hz, double db) const { return { layout.freqToX (hz), layout.dbToY (db, 15.0) }; }

    VorlaneProcessor processor;
    Screen screen { processor };
    // Declared after screen and so destroyed before it: gestures that the fixture's screen ends in
    // its destructor are not counted. The test for that case therefore makes a second Screen in an
    // inner scope.
    GestureCounter gestures { processor };
    const ScreenLayout layout;
    std::pair<juce::String, juce::String> help;
    // -1 is a real page, the overview, so "nothing opened" needs another value.
    int selectedBand = -1, openedPage = -100;
};

// A drag over many steps is one gesture on each parameter the node drives, the
// values land rounded and within the parameters' ranges, and the help line
// follows the values.
TEST_F (ScreenInteraction, EqDragIsOneGesturePerParameter)
{
    screen.setPage (0);
    screen.tick();
    // The press finds bell 2 only because its defaults are 1 kHz and 0 dB.
    screen.mouseDown (at (nodeAt (1000.0, 0.0))); // bell 2 (id 3)
    EXPECT_EQ (selectedBand, 3);
    screen.mouseDrag (at (nodeAt (700.0, 4.26)));
    EXPECT_FLOAT_EQ (value ("eq_b2_g"), 4.3f);
    screen.mouseDrag (at ({ layout.freqToX (500.0), layout.graph.getY() - 80.0f }));
    screen.mouseUp (at ({ layout.freqToX (500.0), layout.graph.getY() - 80.0f }));

    EXPECT_EQ (gestures.begun["eq_b2_f"], 1);
    EXPECT_EQ (gestures.begun["eq_b2_g"], 1);
    EXPECT_EQ (gestures.ended["eq_b2_f"], 1);
    EXPECT_EQ (gestures.ended["eq_b2_g"], 1);
    // Two in total: frequency and gain, and no other parameter.
    EXPECT_EQ (gestures.total (gestures.begun), 2);
    EXPECT_FLOAT_EQ (value ("eq_b2_g"), 12.0f); // +15 from the drag, the parameter's own +12 limit
    EXPECT_NEAR (value ("eq_b2_f"), 500.0f, 500.0f * 0.01f);
    EXPECT_EQ (help.first, "BAND 2");
    // The drag asked for +15 dB, but the text shows the +12 dB that the parameter kept.
    EXPECT_TRUE (help.second.endsWith ("   +12.0 dB")) << help.second;

    // After the drag nothing moves the parameters any more.
    screen.mouseDrag (at (nodeAt (2000.0, 0.0)));
    // This drag aimed at 0 dB; an unchanged gain shows that mouseUp let go of the node.
    EXPECT_FLOAT_EQ (value ("eq_b2_g"), 12.0f);
}

TEST_F (ScreenInteraction, DynamicEqRangeFollowsTheNode)
{
    processor.setParameterPlain ("de_1_on", 1.0f);
    processor.setParameterPlain ("de_1_f", 1000.0f);
    // Clearing after the setup keeps anything setParameterPlain reports out of the counts.
    gestures.begun.clear();
    gestures.ended.clear();
    screen.setPage (1);
    screen.tick();
    // The node's height comes from the current range, so the press hits it whatever the default
    // is.
    const auto start = nodeAt (1000.0, value ("de_1_rng"));
    screen.mouseDown (at (start));
    EXPECT_EQ (selectedBand, 0);
    screen.mouseDrag (at ({ start.x, layout.graph.getY() }));
    // The graph's top reads +15 dB; the range stops at its own limit of +12.
    EXPECT_FLOAT_EQ (value ("de_1_rng"), 12.0f);
    screen.mouseDrag (at ({ start.x, layout.graph.getBottom() + 30.0f }));
    // 30 units below the graph still reads as its edge, -15 dB.
    EXPECT_FLOAT_EQ (value ("de_1_rng"), -15.0f);
    screen.mouseDrag (at ({ start.x, layout.dbToY (-0.4, 15.0) }));
    EXPECT_FLOAT_EQ (value ("de_1_rng"), -0.5f);
    EXPECT_EQ (help, std::make_pair (juce::String ("BAND 1"), juce::String ("1.00 kHz   range -0.5 dB")));
    screen.mouseUp (at (start));
    EXPECT_EQ (gestures.begun["de_1_rng"], 1);
    EXPECT_EQ (gestures.ended["de_1_f"], 1);
    EXPECT_EQ (gestures.total (gestures.begun), 2);
}

// Double-click zeroes a tone band's gain in one gesture, also inside the press
// that the second click opened; on HP or LP it does nothing.
TEST_F (ScreenInteraction, DoubleClickZeroesOnlyToneBandGains)
{
    processor.setParameterPlain ("eq_b1_g", 5.0f);
    processor.setParameterPlain ("eq_hp_on", 1.0f);
    gestures.begun.clear();
    gestures.ended.clear();
    screen.setPage (0);
    screen.tick();

    // HP has no gain, so its node sits on the 0 dB line.
    const auto hp = juce::Point<float> (layout.freqToX (value ("eq_hp_f")), layout.graph.getCentreY());
    screen.mouseDoubleClick (at (hp, 2));
    EXPECT_EQ (gestures.total (gestures.begun), 0);
    EXPECT_FLOAT_EQ (value ("eq_hp_on"), 1.0f);

    const auto bell = nodeAt (value ("eq_b1_f"), 5.0);
    // No press came before this one, so the double-click has to begin and end the gesture itself.
    screen.mouseDoubleClick (at (bell, 2));
    EXPECT_FLOAT_EQ (value ("eq_b1_g"), 0.0f);
    EXPECT_EQ (gestures.begun["eq_b1_g"], 1);
    EXPECT_EQ (gestures.ended["eq_b1_g"], 1);

    // The real sequence: press, release, press, double-click, release.
    processor.setParameterPlain ("eq_b1_g", 5.0f);
    // The tick lets the node follow the gain back to 5 dB, where bell points; without it the press
    // could miss.
    screen.tick();
    gestures.begun.clear();
    gestures.ended.clear();
    screen.mouseDown (at (bell));
    screen.mouseUp (at (bell));
    screen.mouseDown (at (bell, 2));
    screen.mouseDoubleClick (at (bell, 2));
    screen.mouseUp (at (bell, 2));
    EXPECT_FLOAT_EQ (value ("eq_b1_g"), 0.0f);
    // Both maps were cleared and not read with [] since, so equality means that each gesture begun
    // was also ended, however many the presses opened.
    EXPECT_EQ (gestures.begun, gestures.ended);
}

// A drag cut short by a page change or by the screen going away still ends its gestures.
TEST_F (ScreenInteraction, InterruptedDragsEndTheirGestures)
{
    screen.setPage (4);
    screen.tick();
    screen.mouseDown (at ({ layout.freqToX (value ("mb_x1")), layout.graph.getBottom() - 10.0f }));
    screen.mouseDrag (at ({ layout.freqToX (200.0), layout.graph.getBottom() - 10.0f }));
    EXPECT_NEAR (value ("mb_x1"), 200.0f, 2.0f);
    // No mouseUp is sent: the page change alone has to end the gesture.
    screen.setPage (-1);
    EXPECT_EQ (gestures.begun["mb_x1"], 1);
    EXPECT_EQ (gestures.ended["mb_x1"], 1);

    {
        // The inner scope destroys this Screen while its node is still held. The counter listens
        // to the shared processor, so it sees the gesture end.
        Screen other (processor);
        other.setSize (904, 476);
        other.setPage (2);
        other.tick();
        const float x = layout.freqToX (value ("rs_hi"));
        // A press without a drag is enough to begin the gesture, as the counts below show.
        other.mouseDown (at ({ x, layout.graph.getBottom() - 10.0f }));
    }
    EXPECT_EQ (gestures.begun["rs_hi"], 1);
    EXPECT_EQ (gestures.ended["rs_hi"], 1);
}

TEST_F (ScreenInteraction, HoverHelp)
{
    screen.setPage (0);
    screen.tick();
    // Hovering names the NODE and explains it; during a drag the same place in the help shows the
    // BAND and its values.
    screen.mouseMove (at (nodeAt (1000.0, 0.0)));
    EXPECT_EQ (help.first, "NODE 2");
    EXPECT_EQ (help.second, "Drag across for frequency, up and down for gain. Double-click to zero the gain.");
    // Away from the nodes the help falls back to a text about the whole screen.
    screen.mouseMove (at ({ 300.0f, 60.0f }));
    EXPECT_EQ (help.first, "SCREEN");
    EXPECT_EQ (help.second, "What this module is doing now, and why LISTEN set it this way.");
    screen.setPage (2);
    screen.tick();
    screen.mouseMove (at ({ layout.freqToX (value ("rs_lo")), layout.graph.getBottom() - 10.0f }));
    EXPECT_EQ (help, std::make_pair (juce::String ("NODE LO"), juce::String ("Drag across to move this edge.")));
}

// The overview's chain lines open their module; only lines actually drawn react.
TEST_F (ScreenInteraction, ReportLinesOpenTheirModule)
{
    processor.setParameterPlain ("eq_on", 1.0f);
    processor.setParameterPlain ("st_on", 1.0f);
    screen.setPage (-1);
    screen.tick();
    (void) screen.createComponentSnapshot (screen.getLocalBounds()); // paints: the lines exist from here

    juce::Image image (juce::Image::ARGB, 904, 476, true);
    juce::Graphics g (image);
    // A second column draws the same notes into a throwaway image at the same place, which yields
    // the areas of the lines the screen has painted.
    const auto lines = NotesColumn().draw (g, layout.column, processor.getNotes(), -1, true, processor.getCurrentParamSet());
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].module, 0);
    EXPECT_EQ (lines[1].module, 7);

    screen.mouseMove (at (lines[1].area.getCentre()));
    EXPECT_EQ (help, std::make_pair (juce::String ("REPORT"), juce::String ("Click to open this module.")));
    screen.mouseDown (at (lines[1].area.getCentre()));
    EXPECT_EQ (openedPage, 7);
    // Reset, or the 7 from the first click would hide whether the next click opens something.
    openedPage = -100;
    // 40 units below the last line, where no chain line is drawn.
    screen.mouseDown (at ({ lines[1].area.getCentreX(), lines[1].area.getBottom() + 40.0f }));
    EXPECT_EQ (openedPage, -100);
}

TEST (ScreenNotes, ReportLinesOnlyForLinesThatFit)
{
    // Measuring and drawing text needs JUCE running; declared first, this outlives the image and
    // the graphics below.
    const juce::ScopedJuceInitialiser_GUI gui;
    vl::ParamSet params;
    for (const char* id : vl::kModuleOnIds)
        params.set (vl::findParameterIndex (id), 1.0f);
    std::vector<vl::Note> notes { { -1, "A general note." }, { 3, "Glue: 2.0:1 and a long enough line to wrap around once or twice in the column." } };
    juce::Image image (juce::Image::ARGB, 904, 476, true);
    juce::Graphics g (image);
    NotesColumn column;

    // HAND-OFF: eight modules (no clipper); a short column takes only some.
    const juce::Rectangle<float> whole { 674.0f, 30.0f, 216.0f, 436.0f };
    // The -1 asks for the overview's notes and the true for the chain lines; with all nine modules
    // switched on, the default mode lists eight.
    const auto all = column.draw (g, whole, notes, -1, true, params);
    ASSERT_EQ (all.size(), 8u);
    EXPECT_EQ (all[3].module, 3);
    params.mode = 1;
    EXPECT_EQ (column.draw (g, whole, notes, -1, true, params).size(), 9u);

    const auto shortColumn = whole.withHeight (120.0f);
    const auto some = column.draw (g, shortColumn, notes, -1, true, params);
    // How many lines fit depends on how the font wraps the notes, so the test asks only for some
    // but not all nine.
    EXPECT_GT (some.size(), 0u);
    EXPECT_LT (some.size(), 9u);
    for (const auto& line : some)
        EXPECT_LE (line.area.getBottom(), shortColumn.getBottom());

    // General notes that fill the column leave no chain lines at all.
    std::vector<vl::Note> many (40, vl::Note { -1, "A general note that takes a line or two of the column." });
    // The notes are laid out before the chain lines, so 40 of them use up the height and nothing
    // is left to click.
    EXPECT_TRUE (column.draw (g, whole, many, -1, true, params).empty());
    // A module page lists its notes only: no report lines.
    EXPECT_TRUE (column.draw (g, whole, notes, 3, false, params).empty());
}

} // namespace
