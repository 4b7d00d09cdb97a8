// What a screen reader sees of the face. Accessibility handlers exist only for
// components in a window, so these run on a display: CTest runs them under Xvfb
// (ui.display); without one they are skipped.
#include "plugin/VorlaneProcessor.h"
#include "ui/VorlaneEditor.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets its own processor and a visible editor on top of it. The tests act through a
// control's accessibility handler, as a screen reader would, and then read the processor or the
// panel to see that the action arrived.
class Accessibility : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test touches the editor
        // while it is still null.
        if (juce::Desktop::getInstance().isHeadless())
            GTEST_SKIP() << "no display";
        editor = std::make_unique<VorlaneEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // Throws instead of using ASSERT, which cannot leave a function that returns a value; gtest
    // reports the exception as a failure of the running test. The id must belong to a direct child
    // of the panel, as the search goes no deeper.
    juce::AccessibilityHandler& handlerOf (const char* id)
    {
        auto* handler = editor->getPanel().findChildWithID (id)->getAccessibilityHandler();
        if (handler == nullptr)
            throw std::runtime_error (std::string ("no handler for ") + id);
        return *handler;
    }

    // Declared before the editor, so it is destroyed after the editor that was built on it.
    VorlaneProcessor processor;
    std::unique_ptr<VorlaneEditor> editor;
};

TEST_F (Accessibility, KnobsReadAndSetTheirParameterAsOneGesture)
{
    auto& out = *processor.getParameters().getParameter ("out");
    vl::test::GestureCounter gestures (out);
    auto& knob = handlerOf ("out");
    EXPECT_EQ (knob.getRole(), juce::AccessibilityRole::slider);
    EXPECT_EQ (knob.getTitle(), "Output");
    auto* value = knob.getValueInterface();
    ASSERT_NE (value, nullptr);
    EXPECT_EQ (value->getCurrentValueAsString(), "0.0 dB");
    // The typed text is parsed and formatted again, hence "-6 dB" reads back as "-6.0 dB". The
    // counter was attached beforehand, so the whole change must show as one begin and one end.
    value->setValueAsString ("-6 dB");
    EXPECT_EQ (value->getCurrentValueAsString(), "-6.0 dB");
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
    EXPECT_TRUE (value->getRange().isValid());
}

TEST_F (Accessibility, LeversAndWindowsNameTheirChoice)
{
    auto* mode = handlerOf ("mode").getValueInterface();
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getCurrentValueAsString(), "HAND-OFF");
    mode->setValue (1.0);
    EXPECT_EQ (processor.getCurrentParamSet().mode, 1);

    auto& genre = handlerOf ("genre");
    EXPECT_EQ (genre.getRole(), juce::AccessibilityRole::comboBox);
    genre.getValueInterface()->setValueAsString ("Techno");
    EXPECT_EQ (processor.getChainSettings().genre, 2);
}

TEST_F (Accessibility, KeysPressAndSayWhetherTheyAreLit)
{
    auto& listen = handlerOf ("listen");
    EXPECT_EQ (listen.getRole(), juce::AccessibilityRole::button);
    EXPECT_EQ (listen.getTitle(), "LISTEN");
    EXPECT_TRUE (listen.getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kCapturing);

    // Refreshed by hand, so that the lit states read next reflect the press above.
    editor->getPanel().refresh();
    EXPECT_TRUE (handlerOf ("overview").getCurrentState().isChecked());
    EXPECT_FALSE (handlerOf ("presets").getCurrentState().isChecked());

    auto& strip = handlerOf ("strip2");
    // Ids and pages count from 0 but titles from 1: strip2 reads "3 RESONANCE" and opens page 2.
    EXPECT_EQ (strip.getTitle(), "3 RESONANCE");
    EXPECT_EQ (strip.getValueInterface()->getCurrentValueAsString(), "off");
    EXPECT_TRUE (strip.getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (editor->getPanel().getPage(), 2);
}
} // namespace
