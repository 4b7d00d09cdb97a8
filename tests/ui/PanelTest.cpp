/*
 * Drives a whole Panel on a real VorlaneProcessor and checks both directions: what a press, drag
 * or choice does to the processor, and what the face then shows. Controls are looked up by
 * component ID, so the tests reach them as a user's mouse would rather than through the panel's
 * internals. Audio goes in block by block on the test's own thread, and the processor's timer is
 * ticked by hand. Where a test changes the processor directly and then reads the face, it calls
 * refresh() first, since the face follows the processor there.
 */
#include "core/TruePeakMeter.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/DemoTrack.h"
#include "ui/FaceLayout.h"
#include "ui/HelpTexts.h"
#include "ui/Modules.h"
#include "ui/Panel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace vl::ui;
using vl::test::mouseOn;

constexpr double kRate = 48000.0;

// Truncates to whole units to match component bounds, so an edge at 10.9 would compare as 10.
juce::Rectangle<int> bounds (const FaceRect& r) { return { (int) r.x, (int) r.y, (int) r.w, (int) r.h }; }

// A panel on a prepared processor; audio and the processor's timer driven by hand.
class PanelTest : public ::testing::Test
{
protected:
    // Fixes two channels in and out, 48 kHz and 512-sample blocks, the same size play() feeds. The
    // processor is prepared before the panel is built on it, so the panel never sees an unprepared
    // one.
    PanelTest()
    {
        processor.setPlayConfigDetails (2, 2, kRate, 512);
        processor.prepareToPlay (kRate, 512);
        panel = std::make_unique<Panel> (processor);
    }

    // Finds a direct child of the panel by ID. A missing ID and a child of another type both give
    // a null cast and throw, so callers can use the reference unchecked and a wrong ID names
    // itself in the failure.
    template <typename T = juce::Component>
    T& child (const juce::String& id)
    {
        auto* c = dynamic_cast<T*> (panel->findChildWithID (id));
        if (c == nullptr)
            throw std::runtime_error (("no child " + id).toStdString());
        return *c;
    }

    // Presses and releases at the same spot, so a strip takes it as a click and not a drag. The
    // modifiers replace the default, so a Shift press must still include the left button.
    void press (const juce::String& id, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto mouse = mouseOn (child (id));
        mouse.press (mouse.downAt, mods);
        mouse.release();
    }

    // Feeds the demo track in whole blocks, so the time is rounded up: 3.0 s is 144000 samples,
    // which takes 282 blocks or 144384 samples. Each call starts again at the head of the track,
    // so two calls of equal length feed the same audio.
    void play (double seconds)
    {
        // Built on the first call and shared by the later tests in the run; it is const because
        // none of them may alter it for the others.
        static const auto track = vl::cli::makeDemoTrack (kRate, 12.0);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) (seconds * kRate); done += 512)
        {
            // The processor writes its output into the same block, so both channels are copied
            // afresh each time. The modulus keeps the start at least 513 samples before the
            // track's end, so a 512-sample read stays inside it.
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, track, ch, done % (track.getNumSamples() - 512), 512);
            processor.processBlock (block, midi);
        }
    }

    // Ticks the processor until it reports idle, sleeping between ticks so that other threads can
    // run. After 60 s it gives up and returns false, which fails the caller's assertion instead of
    // hanging the run.
    bool waitUntilIdle()
    {
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < 60000)
        {
            processor.runTimerTick();
            if (processor.getCaptureState() == VorlaneProcessor::kIdle)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    }

    // The ID of the parameter on assignable knob i, or an empty string when the knob has none, so
    // a test can compare an unassigned knob with "".
    juce::String knobParameter (int i)
    {
        auto* p = child<ParamWidget> ("a" + juce::String (i)).getParameter();
        return p != nullptr ? p->getParameterID() : juce::String();
    }

    const HelpWindow& help() { return child<HelpWindow> ("help"); }
    // Refreshes first, so the text reflects the processor's state at the moment of the call.
    juce::String statusText()
    {
        panel->refresh();
        return child<LcdText> ("status").getText();
    }

    // Declared before the panel so that it is destroyed after it: the panel switches the
    // processor's listening aids off as it closes and needs it alive then.
    VorlaneProcessor processor;
    std::unique_ptr<Panel> panel;
};

// Rows from the layout tables are checked against those tables; the rest are checked against
// literal numbers, so a change to a layout helper shows up here as well.
TEST_F (PanelTest, EveryControlSitsAtItsPlaceOnTheFace)
{
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 1280, 800));
    for (const auto& row : kControls)
        EXPECT_EQ (child (row.id).getBounds(), bounds (controlBounds (row))) << row.id;
    for (const auto& row : kChoiceWindows)
        EXPECT_EQ (child (row.id).getBounds(), bounds (row.bounds)) << row.id;
    // A key's component reaches past its cap, hence the growth by 8 units before comparing.
    for (const auto& row : kSingleKeys)
        EXPECT_EQ (child (row.helpId).getBounds(), bounds (row.face.grown (8.0f))) << row.helpId;
    for (const auto& row : kMonitorKeys)
        EXPECT_EQ (child (row.helpId).getBounds(), bounds (row.face.grown (8.0f))) << row.helpId;
    // Neighbouring key components overlap: at a pitch of 30 and a width of 42, two snapshot keys
    // share 12 units. Band keys, 68 wide at a pitch of 58, share 10.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (child ("snap" + juce::String (i)).getBounds(), juce::Rectangle<int> (872 + 30 * i, 22, 42, 38));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (child ("band" + juce::String (i)).getBounds(), juce::Rectangle<int> (354 + 58 * i, 738, 68, 40));
    for (int r = 0; r < 9; ++r)
    {
        // A key and its strip share a centre line: 91 + 20 and 96 + 15 both give 111 for row 0.
        // The pitch of 40 is also the distance that moves a dragged strip by one row.
        EXPECT_EQ (child ("module" + juce::String (r)).getBounds(), juce::Rectangle<int> (976, 91 + 40 * r, 46, 40));
        EXPECT_EQ (child ("strip" + juce::String (r)).getBounds(), juce::Rectangle<int> (1022, 96 + 40 * r, 226, 30));
    }
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (child ("scribble" + juce::String (i)).getBounds(), juce::Rectangle<int> (356 + 80 * i, 684, 72, 34));
        // Each knob is centred over its scribble: for i = 0 the knob's centre is 392, and so is
        // 356 + 36.
        EXPECT_EQ (child ("a" + juce::String (i)).getBounds(), juce::Rectangle<int> (392 + 80 * i - 25, 623, 50, 50));
    }
    EXPECT_EQ (child ("out").getBounds(), juce::Rectangle<int> (1092, 618, 64, 64));
    EXPECT_EQ (child ("mode").getBounds(), juce::Rectangle<int> (1076, 6, 56, 56));
    EXPECT_EQ (child ("lampPOWER").getBounds(), juce::Rectangle<int> (1226, 16, 36, 36));
    EXPECT_EQ (child ("lampHEARD").getBounds(), juce::Rectangle<int> (258, 604, 36, 36));
    EXPECT_EQ (child ("lampMATCH").getBounds(), juce::Rectangle<int> (1200, 702, 36, 36));
    EXPECT_EQ (child ("help").getBounds(), juce::Rectangle<int> (350, 12, 516, 44));
    EXPECT_EQ (child ("status").getBounds(), juce::Rectangle<int> (226, 696, 100, 22));
    EXPECT_EQ (child ("match").getBounds(), juce::Rectangle<int> (1160, 738, 86, 22));
    EXPECT_EQ (child ("screen").getBounds(), juce::Rectangle<int> (38, 88, 904, 476));
    EXPECT_FLOAT_EQ (child<Lamp> ("lampPOWER").getBrightness(), 1.0f);
}

// What a screen reader announces: every control that takes the mouse has a name.
TEST_F (PanelTest, EveryVisibleControlHasAnAccessibleName)
{
    // The overview, a module page with bands, the page whose band key is DELTA, and the library.
    for (int page : { -1, 0, 2, 99 })
    {
        panel->setPage (page);
        panel->refresh();
        for (auto* c : panel->getChildren())
        {
            bool clicks = false, childClicks = false;
            c->getInterceptsMouseClicks (clicks, childClicks);
            // Hidden children and those that let the mouse through are skipped; the screen is left
            // out by its ID.
            if (c->isVisible() && clicks && c->getComponentID() != "screen")
            {
                EXPECT_TRUE (c->getTitle().isNotEmpty()) << c->getComponentID() << " on page " << page;
            }
        }
    }
    // The loop ends on page 99, so these names are read there, and a0 is announced by its position
    // instead of a parameter.
    EXPECT_EQ (child ("module0").getTitle(), "EQ on");
    EXPECT_EQ (child ("strip1").getTitle(), "2 DYNAMIC EQ");
    EXPECT_EQ (child ("a0").getTitle(), "A0");
    EXPECT_EQ (child ("out").getTitle(), "Output");
}

TEST_F (PanelTest, PagesAssignKnobsWindowsAndBandKeysAndKeepEachPagesBand)
{
    EXPECT_EQ (panel->getPage(), -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (knobParameter (i), "") << i;
    EXPECT_FALSE (child ("winA").isVisible());
    EXPECT_FALSE (child ("band0").isVisible());

    panel->setPage (0);
    // Knobs 5 and 6 belong to the selected band. Key index 0 gives eq_hp_f and index 3 gives
    // eq_b2_f, so the number in an EQ parameter's ID is not the key's index.
    EXPECT_EQ (knobParameter (0), "eq_ls_g");
    EXPECT_EQ (knobParameter (5), "eq_hp_f");
    EXPECT_EQ (knobParameter (7), "");
    panel->selectBand (3);
    EXPECT_EQ (knobParameter (5), "eq_b2_f");
    EXPECT_EQ (knobParameter (6), "eq_b2_q");
    EXPECT_TRUE (child ("winA").isVisible());
    EXPECT_EQ (child<ChoiceWindow> ("winA").shownText(), "Channel: Stereo");
    EXPECT_EQ (child<Key> ("band6").getCaption(), "LP");
    EXPECT_TRUE (child ("band6").isVisible());
    panel->refresh();
    EXPECT_TRUE (child<Key> ("band3").isLit());
    EXPECT_FALSE (child<Key> ("band0").isLit());

    panel->setPage (1);
    panel->selectBand (2);
    // Here the IDs count from one, so key index 2 addresses de_3. This page uses four band keys
    // and hides the rest.
    EXPECT_EQ (knobParameter (2), "de_3_thr");
    EXPECT_EQ (child<ChoiceWindow> ("winB").getParameter()->getParameterID(), "de_3_type");
    EXPECT_TRUE (child ("band3").isVisible());
    EXPECT_FALSE (child ("band4").isVisible());

    panel->setPage (0);
    // The choice made on page 1 must not touch page 0, which comes back with band 3 and its knob
    // assignments.
    EXPECT_EQ (panel->getSelectedBand (0), 3);
    EXPECT_EQ (knobParameter (5), "eq_b2_f");

    panel->setPage (99);
    EXPECT_EQ (knobParameter (5), "");
    EXPECT_FALSE (child ("winA").isVisible());
    panel->selectBand (4); // no bands on the library page
    EXPECT_EQ (panel->getSelectedBand (0), 3);
}

// Where a user finds which version they run: the idle help's last line.
TEST_F (PanelTest, IdleHelpEndsWithTheVersion)
{
    EXPECT_EQ (help().getTitle(), kIdleHelpTitle);
    // The version macro is a string literal that the compiler joins to the text before it. The
    // space between the two matters: without it the macro's name would be read as a literal
    // suffix.
    EXPECT_TRUE (help().getText().endsWith ("\nVersion " VORLANE_TEST_VERSION)) << help().getText();
}

TEST_F (PanelTest, HoverHelpNamesParameterValueAndText)
{
    panel->setPage (3);
    auto knob = mouseOn (child ("a0"));
    knob.enter();
    EXPECT_EQ (help().getTitle(), "COMP THRESHOLD");
    EXPECT_EQ (help().getSubtitle(), "-18.0 dB");
    EXPECT_EQ (help().getText(), helpText ("bc_thr"));
    knob.exit();
    EXPECT_EQ (help().getTitle(), kIdleHelpTitle);
    EXPECT_EQ (help().getText(), idleHelpText());

    // The pointer has already left the knob, so the press and drag must bring the help back by
    // themselves. Moving 22 pixels up raises the threshold from -18.0 to -14.0 dB.
    knob.press (knob.downAt);
    knob.drag (0.0f, -22.0f);
    knob.release (0.0f, -22.0f);
    EXPECT_EQ (help().getSubtitle(), "-14.0 dB"); // the value line follows the drag

    panel->setPage (-1);
    auto unassigned = mouseOn (child ("a3"));
    unassigned.enter();
    EXPECT_EQ (help().getTitle(), "UNASSIGNED");
    EXPECT_EQ (help().getText(), "Not used on this page.");

    // No exit is sent between these controls, so each enter has to replace the help of the one
    // before.
    mouseOn (child ("mode")).enter();
    EXPECT_EQ (help().getTitle(), "MODE");
    EXPECT_EQ (help().getSubtitle(), "HAND-OFF");
    mouseOn (child ("intensity")).enter();
    EXPECT_EQ (help().getSubtitle(), "Normal");
    mouseOn (child ("listen")).enter();
    EXPECT_EQ (help().getTitle(), "LISTEN");
    EXPECT_EQ (help().getText(), helpText ("listen"));
    mouseOn (child ("strip2")).enter();
    EXPECT_EQ (help().getTitle(), "CHAIN");
    mouseOn (child ("module2")).enter();
    EXPECT_EQ (help().getTitle(), "MODULE ON");
    panel->setPage (2);
    mouseOn (child ("band0")).enter();
    EXPECT_EQ (help().getTitle(), "DELTA");
}

TEST_F (PanelTest, ScribblesShowTheAssignedParametersLabelAndValue)
{
    panel->setPage (3);
    EXPECT_EQ (child<Scribble> ("scribble0").getLine1(), "THRESH");
    EXPECT_EQ (child<Scribble> ("scribble0").getLine2(), "-18.0 dB");
    processor.setParameterPlain ("bc_rat", 4.0f);
    panel->refresh();
    EXPECT_EQ (child<Scribble> ("scribble1").getLine2(), "4.0 : 1");
    // Knob 3 has no parameter on this page, so both lines must be blanked and not keep the text of
    // page 3.
    panel->setPage (8);
    EXPECT_EQ (child<Scribble> ("scribble3").getLine1(), "");
    EXPECT_EQ (child<Scribble> ("scribble3").getLine2(), "");
}

TEST_F (PanelTest, ListenStartsAtOnceWithoutAnEarlierListenAndASecondPressBefore6sCancels)
{
    EXPECT_EQ (statusText(), "--");
    press ("listen");
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing);
    EXPECT_FALSE (processor.isLearningReference());
    EXPECT_EQ (statusText(), "0.0 / 20 s");
    EXPECT_EQ (child<LcdText> ("status").getColour(), juce::Colour (0xffffb24e));

    press ("ref"); // LEARN REF does not end a LISTEN capture
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing);
    EXPECT_FALSE (processor.isLearningReference());

    play (3.0);
    EXPECT_EQ (statusText(), "3.0 / 20 s");
    // Only 3 s were heard, so this press cancels. No timer tick runs before the check: the return
    // to idle happens within the press itself.
    press ("listen");
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kIdle);
}

TEST_F (PanelTest, ACaptureWithNoSignalSaysWaiting)
{
    press ("listen");
    // The wait is real time with no block processed at all, because the change from the counter to
    // "waiting" depends on elapsed time and not on samples.
    std::this_thread::sleep_for (std::chrono::milliseconds (850));
    EXPECT_EQ (statusText(), "waiting");
}

TEST_F (PanelTest, LearnRefIsEndedOnlyByItsOwnKey)
{
    press ("ref");
    EXPECT_TRUE (processor.isLearningReference());
    press ("listen");
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing);
    press ("ref");
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kIdle); // under 6 s: cancelled
}

TEST_F (PanelTest, ListenAfter6sHandsOverAndTheFaceFollowsToReady)
{
    press ("listen");
    play (7.0);
    press ("listen");
    // The second press, after more than 6 s, ends the capture; the state is read as analysing once
    // a timer tick has run.
    processor.runTimerTick();
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kAnalysing);
    panel->refresh();
    EXPECT_TRUE (child<Key> ("listen").isLit());
    EXPECT_FLOAT_EQ (child<Lamp> ("lampHEARD").getBrightness(), 1.0f);
    press ("listen"); // nothing while it works
    press ("ref");
    // Asks only that neither key started a new capture, leaving open how far the analysis has got.
    EXPECT_NE (processor.getCaptureState(), VorlaneProcessor::kCapturing);

    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (statusText(), "ready");
    EXPECT_FALSE (child<Key> ("listen").isLit());
    // The HEARD lamp is at full while the analysis works and falls to 0.35 once a result is ready.
    EXPECT_FLOAT_EQ (child<Lamp> ("lampHEARD").getBrightness(), 0.35f);
    EXPECT_EQ (child<LcdText> ("status").getColour(), juce::Colour (0xffd6ddd5));
}

TEST_F (PanelTest, ModuleKeyFlipsTheOnParameterOfTheModuleAtItsRow)
{
    // Modules 0 and 8 trade places, so row 0 holds the clipper and row 8 the EQ. A key that went
    // by its row number instead of the order would flip the wrong module.
    vl::ChainOrder order { 8, 1, 2, 3, 4, 5, 6, 7, 0 };
    processor.requestChainOrder (order);
    press ("module0");
    EXPECT_TRUE (processor.getCurrentParamSet().cl_on);
    EXPECT_FALSE (processor.getCurrentParamSet().eq_on);
    press ("module8");
    EXPECT_TRUE (processor.getCurrentParamSet().eq_on);
    press ("module0");
    EXPECT_FALSE (processor.getCurrentParamSet().cl_on);
}

TEST_F (PanelTest, DraggingAStripReordersTheChainThroughARequest)
{
    auto strip = mouseOn (child ("strip0"));
    strip.press (strip.downAt);
    strip.drag (0.0f, 85.0f); // round (85 / 40) = 2 rows down
    EXPECT_TRUE (child<ChainStrip> ("strip2").hasMarkBelow());
    EXPECT_FALSE (child<ChainStrip> ("strip1").hasMarkBelow());
    strip.release (0.0f, 85.0f);
    EXPECT_FALSE (child<ChainStrip> ("strip2").hasMarkBelow());
    // The dragged module is moved, not swapped: 0 lands in row 2, and modules 1 and 2 each move up
    // a row.
    EXPECT_EQ (processor.getChainOrder(), (vl::ChainOrder { 1, 2, 0, 3, 4, 5, 6, 7, 8 }));

    auto last = mouseOn (child ("strip8"));
    last.press (last.downAt);
    // Far more than the eight rows above it, so the target is held at row 0. Moving up puts the
    // mark above the target strip, where moving down puts it below.
    last.drag (0.0f, -1000.0f);
    EXPECT_TRUE (child<ChainStrip> ("strip0").hasMarkAbove());
    last.release (0.0f, -1000.0f);
    EXPECT_EQ (processor.getChainOrder(), (vl::ChainOrder { 8, 1, 2, 0, 3, 4, 5, 6, 7 }));

    auto shortDrag = mouseOn (child ("strip4"));
    shortDrag.press (shortDrag.downAt);
    // 19 / 40 is 0.475 and rounds to no rows, so the order stays.
    shortDrag.drag (0.0f, -19.0f); // under half a row: back in place
    shortDrag.release (0.0f, -19.0f);
    EXPECT_EQ (processor.getChainOrder(), (vl::ChainOrder { 8, 1, 2, 0, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (panel->getPage(), -1); // a drag is never a click
}

TEST_F (PanelTest, StripClickOpensItsModuleAndAgainReturnsToTheOverview)
{
    // The chain is in its default order, so row 3 holds module 3 and opens page 3.
    press ("strip3");
    EXPECT_EQ (panel->getPage(), 3);
    panel->refresh();
    EXPECT_TRUE (child<ChainStrip> ("strip3").getShown().selected);
    EXPECT_FALSE (child<Key> ("overview").isLit());
    press ("strip3");
    EXPECT_EQ (panel->getPage(), -1);
    press ("presets");
    EXPECT_EQ (panel->getPage(), 99);
    panel->refresh();
    EXPECT_TRUE (child<Key> ("presets").isLit());
    press ("presets");
    EXPECT_EQ (panel->getPage(), -1);
    panel->refresh();
    EXPECT_TRUE (child<Key> ("overview").isLit());
}

TEST_F (PanelTest, StripsSummariseTheirModules)
{
    processor.setParameterPlain ("eq_on", 1.0f);
    processor.setParameterPlain ("cl_on", 1.0f);
    panel->refresh();
    const auto& eq = child<ChainStrip> ("strip0").getShown();
    EXPECT_TRUE (eq.on);
    // The EQ is on but nothing in it is active yet; switching the high-pass on makes it the
    // summary.
    EXPECT_EQ (eq.text, "flat");
    processor.setParameterPlain ("eq_hp_on", 1.0f);
    panel->refresh();
    EXPECT_EQ (child<ChainStrip> ("strip0").getShown().text, "HP 22.0 Hz");

    // HAND-OFF: the clipper never runs, but its key shows it is switched on.
    EXPECT_FALSE (child<ChainStrip> ("strip8").getShown().on);
    EXPECT_TRUE (child<Key> ("module8").isLit());
    // Leaves HAND-OFF, so the clipper now runs and its strip agrees with its key.
    processor.setParameterPlain ("mode", 1.0f);
    panel->refresh();
    EXPECT_TRUE (child<ChainStrip> ("strip8").getShown().on);
    EXPECT_FALSE (child<Key> ("module3").isLit());
}

TEST_F (PanelTest, GenreStyleIntensityAndModeReachTheProcessor)
{
    child<ChoiceWindow> ("genre").setIndexValue (2);
    child<ChoiceWindow> ("style").setIndexValue (3);
    // Starts from the default, Normal, so index 0 is a real change.
    child<ParamWidget> ("intensity").setIndexValue (0);
    const auto settings = processor.getChainSettings();
    EXPECT_EQ (settings.genre, 2);
    EXPECT_EQ (settings.style, 3);
    EXPECT_EQ (settings.intensity, 0);
    EXPECT_EQ (child<ChoiceWindow> ("genre").shownText(), "Techno");

    press ("mode");
    EXPECT_EQ (processor.getCurrentParamSet().mode, 1);
    EXPECT_EQ (child<Toggle> ("mode").visualPosition(), 1);
}

TEST_F (PanelTest, SnapshotKeysStoreRecallAndOverwriteWhileStoreIsArmed)
{
    // Slot B takes the current settings, with the output at 0 dB; the recall further down must
    // bring that 0 back.
    press ("snap1"); // empty: stores
    EXPECT_TRUE (processor.getSnapshot (1).used);
    EXPECT_EQ (processor.getActiveSnapshot(), 1);
    EXPECT_EQ (help().getTitle(), "SNAPSHOT B");
    EXPECT_EQ (help().getSubtitle(), "stored");
    panel->refresh();
    EXPECT_TRUE (child<Key> ("snap1").isLit());
    EXPECT_EQ (child<Key> ("snap1").getCaptionColour(), juce::Colour (0xff1d201d));
    // An empty slot's caption is dimmed: an alpha of 89 out of 255 is about 35 percent.
    EXPECT_EQ (child<Key> ("snap0").getCaptionColour().getAlpha(), 89);

    processor.setParameterPlain ("out", -3.0f);
    // Slot A is still empty, so this stores -3 dB, which the armed STORE later overwrites with 5.
    press ("snap0");
    processor.setParameterPlain ("out", 2.0f);
    press ("snap1"); // stored: recalls
    EXPECT_EQ (processor.getActiveSnapshot(), 1);
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().out, 0.0f);

    press ("store");
    processor.setParameterPlain ("out", 5.0f);
    press ("snap0"); // STORE armed: overwrites and disarms
    panel->refresh();
    EXPECT_FALSE (child<Key> ("store").isLit());
    processor.setParameterPlain ("out", 1.0f);
    press ("snap0");
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().out, 5.0f);

    // Shift stores without arming STORE. The output is 5 dB at this point, so the recall after the
    // change to -1 must return 5.
    press ("snap0", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    processor.setParameterPlain ("out", -1.0f);
    press ("snap0");
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().out, 5.0f); // Shift stored the same again
}

TEST_F (PanelTest, ListenAsksOnceASnapshotIsTheBasisAndNamesIt)
{
    // The first press fills the empty slot; the second recalls it.
    press ("snap2");
    press ("snap2"); // recalled: the snapshot is now what a fit starts from
    EXPECT_EQ (processor.fitLabel(), "snapshot C");
    press ("listen");
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kIdle); // a menu asks first
    // Any edit after the recall means the settings are no longer the snapshot's, so the label
    // falls back.
    processor.setParameterPlain ("bc_thr", -30.0f);
    EXPECT_EQ (processor.fitLabel(), "the current settings");
}

TEST_F (PanelTest, CompareLightsItsKeyAndLampAndShowsTheLoudnessMatch)
{
    processor.setParameterPlain ("out", -2.5f);
    play (4.0); // the short-term windows fill
    press ("compare");
    EXPECT_TRUE (processor.isCompareOn());
    panel->refresh();
    EXPECT_TRUE (child<Key> ("compare").isLit());
    EXPECT_FLOAT_EQ (child<Lamp> ("lampMATCH").getBrightness(), 1.0f);
    // Output minus input short-term loudness: the OUTPUT gain, give or take the
    // chain's latency between the two windows.
    const auto text = child<LcdText> ("match").getText();
    EXPECT_TRUE (text.endsWith (" dB")) << text;
    // getFloatValue() reads the leading number and ignores the unit. Only the output gain was
    // changed, so the match should read close to -2.5 dB.
    EXPECT_NEAR (text.getFloatValue(), -2.5f, 0.3f) << text;
    EXPECT_EQ (child<LcdText> ("match").getColour(), juce::Colour (0xffffb24e));
    press ("compare");
    panel->refresh();
    EXPECT_FLOAT_EQ (child<Lamp> ("lampMATCH").getBrightness(), 0.0f);
    EXPECT_EQ (child<LcdText> ("match").getColour(), juce::Colour (0xffd6ddd5));
}

TEST_F (PanelTest, MonitorKeysToggleTheirAidsAndMonoAndSideExcludeEachOther)
{
    press ("mono");
    EXPECT_TRUE (processor.isMonoOn());
    press ("side");
    EXPECT_TRUE (processor.isSideOn());
    // Switching one on must switch the other off in the processor, in both directions.
    EXPECT_FALSE (processor.isMonoOn());
    press ("mono");
    EXPECT_TRUE (processor.isMonoOn());
    EXPECT_FALSE (processor.isSideOn());
    press ("small");
    press ("loud");
    panel->refresh();
    for (const char* id : { "mono", "small", "loud" })
        EXPECT_TRUE (child<Key> (id).isLit()) << id;
    EXPECT_FALSE (child<Key> ("side").isLit());
    press ("loud");
    EXPECT_FALSE (processor.isLoudOn());

    child<ChoiceWindow> ("solo").setIndexValue (3);
    EXPECT_EQ (processor.getBandSolo(), 3);
    EXPECT_EQ (child<ChoiceWindow> ("solo").shownText(), "MID");
}

TEST_F (PanelTest, OnTheResonancePageTheBandKeyIsDelta)
{
    panel->setPage (2);
    EXPECT_EQ (child<Key> ("band0").getCaption(), "DELTA");
    press ("band0");
    EXPECT_TRUE (processor.isDeltaOn());
    panel->refresh();
    EXPECT_TRUE (child<Key> ("band0").isLit());
    press ("band0");
    EXPECT_FALSE (processor.isDeltaOn());
    panel->setPage (0);
    press ("band2"); // elsewhere the keys choose the band
    EXPECT_EQ (panel->getSelectedBand (0), 2);
    EXPECT_FALSE (processor.isDeltaOn());
}

TEST_F (PanelTest, TrimSetsOutputFromThePeakAndShiftOnlyResetsTheMeters)
{
    play (2.0);
    // Read before the Shift press, which clears the meter. The output gain is still 0 dB, so this
    // is the peak of the chain alone.
    const float peakDb = vl::TruePeakMeter::toDb (processor.getMeters().outputTruePeak.peak.load());
    ASSERT_GT (peakDb, -80.0f);
    press ("trim", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().out, 0.0f);
    // The meter holds a linear value; 1.0e-6 is -120 dB.
    EXPECT_LT (processor.getMeters().outputTruePeak.peak.load(), 1.0e-6f);

    play (2.0);
    press ("trim"); // HAND-OFF: peaks to -6 dBTP
    // The second play repeats the same two seconds, so the peak is peakDb again and the gain
    // needed is the difference: a peak of -1 dBTP would give -5 dB.
    EXPECT_NEAR (processor.getCurrentParamSet().out, -6.0f - peakDb, 0.05f);
}

TEST_F (PanelTest, ClosingTheWindowSwitchesEveryListeningAidOff)
{
    for (const char* id : { "compare", "mono", "small", "loud" })
        press (id);
    // Solo and delta are set on the processor directly, so closing must clear aids that no key on
    // this panel switched on. SIDE is not pressed because it would switch MONO off.
    processor.setBandSolo (2);
    processor.setDelta (true);
    panel.reset();
    EXPECT_FALSE (processor.isCompareOn() || processor.isMonoOn() || processor.isSideOn() || processor.isSmallOn()
                  || processor.isLoudOn() || processor.isDeltaOn());
    EXPECT_EQ (processor.getBandSolo(), 0);
}

TEST_F (PanelTest, LearnedTargetNeedsAReference)
{
    // Without a learned reference the choice is refused: the setting and the window stay on the
    // genre target, and the help says why.
    child<ChoiceWindow> ("target").setIndexValue (1);
    EXPECT_FALSE (processor.getChainSettings().useRef);
    EXPECT_EQ (help().getTitle(), "TARGET");
    EXPECT_EQ (help().getSubtitle(), "no reference yet");
    EXPECT_EQ (child<ChoiceWindow> ("target").shownText(), "Genre target");
}

// The 33 ms refresh reads the parameters once, whatever the screen shows.
TEST_F (PanelTest, ARefreshReadsTheParametersOnce)
{
    panel->setVisible (true); // the screen analyses and the library copies only when shown
    for (const int page : { kOverviewPage, 0, 7, kLibraryPage })
    {
        panel->setPage (page);
        // Counted after setPage(), so any reads made by the page change itself are left out.
        const auto before = processor.getParamSetReads();
        panel->refresh();
        EXPECT_EQ (processor.getParamSetReads() - before, 1u) << "page " << page;
    }
}

TEST_F (PanelTest, SavingAPresetSaysWhereOrThatItFailed)
{
    // Supplies a unique path where nothing exists yet, used here first as a folder and then as a
    // plain file.
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    processor.setPresetFolder (folder);
    // A name of spaces only is dropped before anything is written: no folder appears and the help
    // stays idle.
    panel->savePresetAs ("   ");
    EXPECT_FALSE (folder.exists());
    EXPECT_EQ (help().getTitle(), kIdleHelpTitle);

    panel->savePresetAs ("  Warm master ");
    // The spaces around the name are trimmed for both the file and the message.
    EXPECT_TRUE (folder.getChildFile ("Warm master.vorlane").existsAsFile());
    EXPECT_EQ (help().getTitle(), "PRESET");
    EXPECT_EQ (help().getSubtitle(), "saved");
    EXPECT_EQ (help().getText(), "\"Warm master\" is in " + folder.getFullPathName() + ".");
    folder.deleteRecursively();

    // A plain file now occupies the folder's path, so no preset can be written under it. The real
    // folder has to be deleted first for this to work.
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));
    panel->savePresetAs ("Other");
    EXPECT_EQ (help().getSubtitle(), "not saved");
    EXPECT_EQ (help().getText(), "Could not write to " + folder.getFullPathName() + ".");
}

} // namespace
