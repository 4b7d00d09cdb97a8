#include "analysis/ChainSettings.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/Screen.h"
#include "ui/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#if JUCE_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
using vl::ui::LibraryPage;
using vl::ui::Screen;

// The PRESETS page of a fresh processor whose presets live in a folder of the test's own.
class ScreenLibrary : public ::testing::Test
{
protected:
    ScreenLibrary()
    {
        folder.createDirectory();
        processor.setPresetFolder (folder);
        screen.setSize (904, 476);
        screen.setVisible (true);
        screen.setPage (Screen::kLibrary);
        screen.onHelp = [this] (const juce::String& title, const juce::String& text) { help = { title, text }; };
        screen.onSavePreset = [this] { ++saveRequests; };
        show();
    }
    ~ScreenLibrary() override { folder.deleteRecursively(); }

    // A tick and a paint: the page's copies, its preset list (scanned on the
    // lister's thread) and its item list are current.
    void show()
    {
        screen.tick();
        ASSERT_TRUE (processor.waitForPresetScan());
        screen.tick();
        (void) screen.createComponentSnapshot (screen.getLocalBounds());
    }

    void click (juce::Point<float> p, bool right = false)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::ModifierKeys mods (right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        screen.mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &screen, &screen, now, p, now, 1, false });
        show();
    }

    void hover (juce::Point<float> p)
    {
        const auto now = juce::Time::getCurrentTime();
        screen.mouseMove ({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &screen, &screen, now, p, now, 0, false });
    }

    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> p { 780.0f, 300.0f };
        screen.mouseWheelMove ({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &screen, &screen, now, p, now, 0, false },
                               details);
        show();
    }

    static juce::Point<float> recipe (int o) { return { 14.0f + 315.0f * (float) (o % 2) + 150.0f, 52.0f + 64.0f * (float) (o / 2) + 29.0f }; }
    static juce::Point<float> snapshot (int i) { return { 780.0f, 66.0f + 36.0f * (float) i }; }

    int recipes() const { return processor.getChainSettings().recipes; }

    const juce::File folder = vl::test::freshTempFolder ("vorlane-library-test");
    VorlaneProcessor processor;
    Screen screen { processor };
    std::pair<juce::String, juce::String> help;
    int saveRequests = 0;
};

// A click toggles a recipe; KEEP DYNAMICS and LOUD AND DENSE exclude each other.
TEST_F (ScreenLibrary, RecipesToggleAndExcludeEachOther)
{
    click (recipe (vl::kWarmth));
    EXPECT_EQ (recipes(), 1 << vl::kWarmth);
    click (recipe (vl::kLoudAndDense));
    click (recipe (vl::kKeepDynamics));
    EXPECT_EQ (recipes(), (1 << vl::kWarmth) | (1 << vl::kKeepDynamics));
    click (recipe (vl::kLoudAndDense));
    EXPECT_EQ (recipes(), (1 << vl::kWarmth) | (1 << vl::kLoudAndDense));
    click (recipe (vl::kWarmth));
    EXPECT_EQ (recipes(), 1 << vl::kLoudAndDense);

    hover (recipe (vl::kVinylPrep));
    EXPECT_EQ (help.first, "VINYL PREP");
    EXPECT_TRUE (help.second.startsWith ("Mono bass from 150 Hz")) << help.second;
}

// Left on an empty slot stores into it; on a used one recalls it.
TEST_F (ScreenLibrary, EmptySnapshotStoresUsedOneRecalls)
{
    processor.setParameterPlain ("out", -4.0f);
    click (snapshot (1));
    ASSERT_TRUE (processor.getSnapshot (1).used);

    processor.setParameterPlain ("out", 2.0f);
    hover (snapshot (1));
    EXPECT_EQ (help.first, "SNAPSHOT B");
    EXPECT_EQ (help.second, "Click to recall it. Right-click to store the current settings here, or to clear it.");
    click (snapshot (1));
    EXPECT_EQ (processor.getActiveSnapshot(), 1);
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().out, -4.0f);
    EXPECT_FALSE (processor.getSnapshot (0).used);
}

// The right-click menus: store or clear a slot (clear only for a used one), a preset to the bin.
TEST_F (ScreenLibrary, MenusStoreClearAndBinPresets)
{
    screen.onSavePreset = nullptr;
    processor.savePreset ("Alpha");
    processor.savePreset ("Beta");
    processor.loadPreset ("Beta");
    LibraryPage page (processor, screen);
    page.refresh();
    ASSERT_TRUE (processor.waitForPresetScan());
    page.refresh();
    juce::Image image (juce::Image::ARGB, 904, 476, true);
    juce::Graphics g (image);
    const vl::ui::ScreenLayout layout;
    page.paint ({ g, layout });

    const LibraryPage::Item slot { {}, LibraryPage::snapshotItem, 2 };
    const auto emptyMenu = page.menuFor (slot);
    juce::PopupMenu::MenuItemIterator items (emptyMenu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Store the current settings here");
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "Clear");
    EXPECT_FALSE (items.getItem().isEnabled);

    page.applyMenuResult (slot, {}, 1);
    EXPECT_TRUE (processor.getSnapshot (2).used);
    page.applyMenuResult (slot, {}, 2);
    EXPECT_FALSE (processor.getSnapshot (2).used);

    const LibraryPage::Item beta { {}, LibraryPage::presetItem, 1 };
    const auto presetMenu = page.menuFor (beta);
    juce::PopupMenu::MenuItemIterator presetItems (presetMenu);
    ASSERT_TRUE (presetItems.next());
    EXPECT_TRUE (presetItems.getItem().text.startsWith ("Move \"Beta\" to the ")) << presetItems.getItem().text;
#if JUCE_LINUX
    // A trash of the test's own (the bin is where the preset goes; without one it stays).
    const auto home = folder.getChildFile ("home");
    home.getChildFile (".local/share/Trash/files").createDirectory();
    const juce::String oldHome = std::getenv ("HOME");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    page.applyMenuResult (beta, "Beta", 1);
    ::setenv ("HOME", oldHome.toRawUTF8(), 1);
    EXPECT_EQ (processor.listPresets(), juce::StringArray ("Alpha"));
    EXPECT_TRUE (home.getChildFile (".local/share/Trash/files/Beta.vorlane").existsAsFile());
#endif
}

// Six rows show; the wheel moves one row per notch and never past the last six.
TEST_F (ScreenLibrary, PresetListScrollsWithinItsLength)
{
    for (int i = 0; i < 9; ++i)
        processor.savePreset ("Preset " + juce::String (i + 1));
    click ({ 109.0f, 448.0f }); // DEFAULT ORDER: any press on an item rescans the list
    for (int i = 0; i < 5; ++i)
        wheel (-1.0f);
    // Nine presets: rows 4-9 at most.
    int rows = 0;
    for (int y = 282; y < 282 + 22 * 7; y += 22)
    {
        hover ({ 780.0f, (float) y + 10.0f });
        rows += help.first == "PRESET" ? 1 : 0;
    }
    EXPECT_EQ (rows, 6);
    click ({ 780.0f, 292.0f }); // the first row shown: the fourth preset
    EXPECT_EQ (processor.getPresetName(), "Preset 4");
    for (int i = 0; i < 5; ++i)
        wheel (1.0f);
    click ({ 780.0f, 292.0f });
    EXPECT_EQ (processor.getPresetName(), "Preset 1");
}

// Before any listen FIT is drawn dimmed and does nothing; the other buttons act.
TEST_F (ScreenLibrary, FitIsDimmedBeforeAListenAndButtonsAct)
{
    const juce::Point<float> fit { 109.0f, 404.0f };
    hover (fit);
    EXPECT_EQ (help.first, "PRESETS"); // not an item
    click (fit);
    EXPECT_EQ (processor.getCaptureState(), VorlaneProcessor::kIdle);
    EXPECT_FALSE (processor.hasAnalysis());

    click ({ 726.0f, 263.0f });
    EXPECT_EQ (saveRequests, 1);

    processor.requestChainOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    click ({ 109.0f, 448.0f });
    EXPECT_EQ (processor.getChainOrder(), vl::defaultChainOrder());

    hover ({ 838.0f, 263.0f });
    EXPECT_EQ (help.first, "FOLDER");
    EXPECT_TRUE (help.second.endsWith (": " + folder.getFullPathName())) << help.second;
}

#if JUCE_LINUX
// FOLDER opens the folder without a shell: a "$(...)" in its path is a name, not a command.
TEST_F (ScreenLibrary, FolderPathNeverReachesAShell)
{
    const auto marker = "vorlane-folder-marker-" + juce::String (juce::Random::getSystemRandom().nextInt64());
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto evil = folder.getChildFile ("presets $(touch " + marker + ")");
    processor.setPresetFolder (evil);
    show();
    click ({ 838.0f, 263.0f });
    EXPECT_TRUE (evil.isDirectory()) << "FOLDER creates a missing folder";
    juce::Thread::sleep (500);
    EXPECT_FALSE (cwd.getChildFile (marker).exists());
    cwd.getChildFile (marker).deleteFile();
}
#endif

#if JUCE_LINUX
// A folder with a FIFO named like a preset (which would block whoever opened it
// until a writer came, as a synced or network folder can stall) never stalls the
// face: the list passes it by, the scan runs on the lister's thread, and the
// screen may close meanwhile.
TEST_F (ScreenLibrary, AStalledFolderNeverStallsTheFace)
{
    ASSERT_TRUE (processor.savePreset ("Good"));
    const auto fifo = folder.getChildFile ("Stalled.vorlane");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Lets the reader go (an empty file: no preset) once the tick has returned,
    // or after 5 s, so a tick that waits on the folder ends too.
    std::atomic<bool> returned { false }, stalled { false }, stop { false };
    std::thread writer ([&] {
        const auto start = juce::Time::getMillisecondCounter();
        while (! stop)
        {
            if (! returned && juce::Time::getMillisecondCounter() - start > 5000)
                stalled = true;
            if (returned || stalled)
                if (const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close (fd);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
    {
        Screen face (processor);
        face.setSize (904, 476);
        face.setVisible (true);
        face.setPage (Screen::kLibrary);
        face.tick();
        returned = true;
    } // closed while the scan may still wait on the FIFO
    EXPECT_FALSE (stalled) << "the tick waited on the preset folder";
    EXPECT_TRUE (processor.waitForPresetScan (10000));
    EXPECT_EQ (processor.getScannedPresets().names, juce::StringArray ("Good"));
    stop = true;
    writer.join();
    fifo.deleteFile();
}
#endif

} // namespace
