// The save-preset dialog, on a display as a user sees it: CTest runs these under
// Xvfb (ui.display); without a display they are skipped.
#include "plugin/VorlaneProcessor.h"
#include "ui/VorlaneEditor.h"

#include <gtest/gtest.h>

// The framework's own step of its message loop (the tests are built without
// modal loops, so there is no public way to run one for a while).
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
void dispatchMessagesFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

class SaveDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::Desktop::getInstance().isHeadless())
            GTEST_SKIP() << "no display";
        processor.setPresetFolder (folder.getFile());
        editor = std::make_unique<VorlaneEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    juce::AlertWindow& open()
    {
        editor->getPanel().openSaveDialog();
        auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (dialog == nullptr)
            throw std::runtime_error ("no dialog");
        return *dialog;
    }

    const juce::TemporaryFile folder;
    VorlaneProcessor processor;
    std::unique_ptr<VorlaneEditor> editor;
};

TEST_F (SaveDialog, OffersTheGenreAndStyleAndSavesUnderTheNameTyped)
{
    auto& dialog = open();
    EXPECT_EQ (dialog.getName(), "Save preset");
    ASSERT_NE (dialog.getTextEditor ("name"), nullptr);
    EXPECT_EQ (dialog.getTextEditorContents ("name"), "House Warm");
    dialog.getTextEditor ("name")->setText ("Night drive ");
    dialog.triggerButtonClick ("Save");
    dispatchMessagesFor (300);

    EXPECT_TRUE (folder.getFile().getChildFile ("Night drive.vorlane").existsAsFile());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    auto& again = open(); // now the last saved name is offered
    EXPECT_EQ (again.getTextEditorContents ("name"), "Night drive");
    again.triggerButtonClick ("Cancel");
    dispatchMessagesFor (300);
    EXPECT_EQ (folder.getFile().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST_F (SaveDialog, AnswerArrivingAfterTheWindowClosedDoesNothing)
{
    auto& dialog = open();
    dialog.getTextEditor ("name")->setText ("Too late");
    editor.reset();
    dialog.triggerButtonClick ("Save");
    dispatchMessagesFor (300);
    EXPECT_FALSE (folder.getFile().exists());
}
} // namespace
