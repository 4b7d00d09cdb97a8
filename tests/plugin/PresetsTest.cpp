/*
 * Saves, lists, loads and deletes presets through a processor and checks the files on disk against
 * what the processor reports. The fixture points the processor at a folder inside a temporary
 * directory, so its tests share no files with each other or with the user's presets. Tests of bad
 * input first save a valid preset, take its text as the starting point for altered files, write
 * those straight to disk past the processor, and then ask it to load or list them. The name
 * functions and the catalogue are also called directly.
 */
#include "plugin/PresetFiles.h"
#include "plugin/VorlaneProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

// Two results can be compared byte by byte, which shows a change in anything the session state
// holds without naming each parameter.
juce::MemoryBlock stateOf (VorlaneProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

// Members are built in declaration order: folder needs temp, and the constructor body needs folder
// and processor. The destructor body runs before the members go, so the directory is deleted while
// all three still exist. The Presets subfolder is not created here; the first successful save has
// to do it.
class PresetsTest : public ::testing::Test
{
protected:
    PresetsTest() { processor.setPresetFolder (folder.getChildFile ("Presets")); }
    ~PresetsTest() override { folder.deleteRecursively(); }

    // Asks the processor for the folder, so the tests look where it reads and writes.
    juce::File presets() const { return processor.presetFolder(); }

    const juce::TemporaryFile temp;
    // The lambda turns the unused temporary file name into a directory before the const member
    // takes its path.
    const juce::File folder = [this] { temp.getFile().createDirectory(); return temp.getFile(); }();
    VorlaneProcessor processor;
};

TEST (PresetFileNames, NothingLeavesTheFolder)
{
    // Pairs of typed text and the file name it must give. Separators go first in effect:
    // "../../etc/passwd" loses its slashes and leading dots and leaves "etcpasswd". Trimming has
    // to come before the check for Windows device names, or "LPT9 " and "NUL." would miss their
    // underscore. COM0 and CONSOLE are near misses that must stay as typed.
    const std::pair<const char*, const char*> cases[] = {
        { "a/b:c?", "abc" }, { "  Mix 2  ", "Mix 2" }, { "Mix #2, (final)", "Mix #2, (final)" },
        { "***", "" }, { "   ", "" }, { "..", "" }, { "...", "" }, { "../../etc/passwd", "etcpasswd" },
        { "/abs/path", "abspath" }, { "C:\\Windows\\x", "CWindowsx" }, { "~/x", "x" }, { ".hidden", "hidden" },
        { "name. . ", "name" }, { "x\ny\x01z\x7f", "xyz" }, { "CON", "_CON" }, { "con.txt", "_con.txt" },
        { "Com1", "_Com1" }, { "LPT9 ", "_LPT9" }, { "COM0", "COM0" }, { "CONSOLE", "CONSOLE" }, { "NUL.", "_NUL" },
    };
    // Only paths are compared, so the folder need not exist.
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("presets");
    for (const auto& [typed, expected] : cases)
    {
        const auto name = vl::presetFileName (juce::CharPointer_UTF8 (typed));
        EXPECT_EQ (name, juce::String (expected)) << typed;
        if (name.isNotEmpty())
        {
            // Whatever the cleaning returns must also be accepted here and land directly in the
            // folder; the two functions have to agree on what a usable name is.
            EXPECT_EQ (vl::presetFileIn (dir, name).getParentDirectory(), dir) << typed;
        }
    }

    // The character takes two bytes in UTF-8, so 300 of them are 600 bytes. The limit counts bytes
    // while length() counts characters, hence half the limit.
    const auto longName = vl::presetFileName (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 300));
    EXPECT_EQ (longName.length(), vl::kMaxPresetNameBytes / 2) << "cut at a character";

    // Here a bad name is refused, not repaired: presetFileName turns "a/b" into "ab", but
    // presetFileIn answers with an empty File.
    for (const char* bad : { "", ".", "..", "a/b", "a\\b", "/etc/passwd", "C:x", "CON", "nul.x", "x\ny", "../x" })
        EXPECT_EQ (vl::presetFileIn (dir, bad), juce::File()) << bad;
    EXPECT_EQ (vl::presetFileIn (dir, "Mix 2"), dir.getChildFile ("Mix 2.vorlane"));
    EXPECT_EQ (vl::presetFileIn (juce::File(), "Mix 2"), juce::File()) << "no documents folder";
}

TEST (PresetFolder, UnderTheDocumentsFolder)
{
    // No setPresetFolder call, so this is the folder a new processor picks by itself.
    VorlaneProcessor p;
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_EQ (p.presetFolder(), documents.getChildFile ("Wendmoor/Vorlane/Presets"));
    EXPECT_EQ (vl::presetFolderUnder (juce::File()), juce::File());
}

TEST_F (PresetsTest, SaveListLoadAndOverwrite)
{
    processor.setParameterPlain ("bc_thr", -27.0f);
    processor.requestChainOrder ({ 1, 0, 2, 3, 4, 5, 6, 7, 8 });
    ASSERT_TRUE (processor.savePreset ("a/b:c?  "));
    const auto file = presets().getChildFile ("abc.vorlane");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.getPresetName(), "abc");
    const auto text = file.loadFileAsString();
    // Pins the exact header, line endings included. The name attribute keeps the typed "a/b:c?"
    // without its trailing spaces, although the file is called abc.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VORLANE_PRESET version=\"1\" name=\"a/b:c?\">"))
        << text.substring (0, 120);

    // Chosen to tell the sort order apart: plain text order would put "Mix 10" before "Mix 2" and
    // the lower-case "mix 3" last.
    for (const char* name : { "Mix 10", "mix 3", "Mix 2" })
        ASSERT_TRUE (processor.savePreset (name));
    // A directory with the preset extension and a file with another one must both be left out of
    // the list.
    presets().getChildFile ("sub.vorlane").createDirectory();
    presets().getChildFile ("notes.txt").create();
    EXPECT_EQ (processor.listPresets().joinIntoString ("|"), "abc|Mix 2|mix 3|Mix 10");

    // Moves the threshold and the order away from the saved values and makes slot 0 active, so
    // that the checks after loading can pass only if the load restored the first two and left no
    // snapshot active.
    processor.setParameterPlain ("bc_thr", -3.0f);
    processor.requestChainOrder (vl::defaultChainOrder());
    processor.storeSnapshot (0);
    ASSERT_TRUE (processor.loadPreset ("abc"));
    EXPECT_EQ (processor.getCurrentParamSet().bc_thr, -27.0f);
    EXPECT_EQ (processor.getChainOrder(), (vl::ChainOrder { 1, 0, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (processor.getActiveSnapshot(), -1);
    EXPECT_EQ (processor.getBasis().name, "preset 'abc'");
    EXPECT_EQ (processor.getPresetName(), "abc");

    processor.setParameterPlain ("bc_thr", -9.0f);
    ASSERT_TRUE (processor.savePreset ("abc"));
    // A third value, so the -9 read back can come only from the file and not from the current
    // setting.
    processor.setParameterPlain ("bc_thr", -1.0f);
    ASSERT_TRUE (processor.loadPreset ("abc"));
    EXPECT_EQ (processor.getCurrentParamSet().bc_thr, -9.0f) << "saving overwrote it";
}

TEST_F (PresetsTest, UnusableNamesCreateNothing)
{
    // Each of these cleans to an empty name, and the save must give up before it creates even the
    // folder.
    for (const char* name : { "***", "   ", "..", "/" })
        EXPECT_FALSE (processor.savePreset (name)) << name;
    EXPECT_FALSE (presets().exists());
    for (const char* name : { "../outside", "/etc/passwd", "missing" })
        EXPECT_FALSE (processor.loadPreset (name)) << name;

    VorlaneProcessor nowhere;
    // A regular file will stand where the preset folder should be, so creating the directory must
    // fail.
    nowhere.setPresetFolder (folder.getChildFile ("file"));
    folder.getChildFile ("file").create();
    EXPECT_FALSE (nowhere.savePreset ("x")) << "the folder cannot be created";
}

// A damaged or hostile file is not loaded and changes nothing, however it fails.
TEST_F (PresetsTest, DamagedFilesChangeNothing)
{
    ASSERT_TRUE (processor.savePreset ("good"));
    const auto good = presets().getChildFile ("good.vorlane").loadFileAsString().toStdString();
    // Lies outside the preset folder; two of the files below refer to it, and its text must not
    // turn up in the headline.
    const auto secret = folder.getChildFile ("secret.txt");
    secret.replaceWithText ("TOPSECRET");

    // 30000 opening tags that are not closed, 180000 bytes in all: small enough to read, but deep
    // for a parser that recurses once per element.
    std::string deep;
    for (int i = 0; i < 30000; ++i)
        deep += "<SNAP>";
    // Each file fails in its own way: wrong structure, cut-off text, references to an outside
    // file, a byte that starts a multi-byte character with nothing after it, extreme nesting, and
    // an attribute of 5 << 20 = 5242880 characters.
    const std::pair<const char*, std::string> files[] = {
        { "noSnap", "<VORLANE_PRESET version=\"1\" name=\"x\"/>" },
        { "otherRoot", "<OTHER><SNAP genre=\"3\"/></OTHER>" },
        { "truncated", good.substr (0, good.size() / 2) },
        { "empty", "" },
        { "entity", "<!DOCTYPE VORLANE_PRESET [<!ENTITY s SYSTEM \"" + secret.getFullPathName().toStdString()
                        + "\">]><VORLANE_PRESET><SNAP headline=\"&s;\"/></VORLANE_PRESET>" },
        { "externalDtd", "<!DOCTYPE VORLANE_PRESET SYSTEM \"" + secret.getFullPathName().toStdString()
                             + "\"><VORLANE_PRESET><SNAP headline=\"&TOPSECRET;\"/></VORLANE_PRESET>" },
        { "hang", "<VORLANE_PRESET><?x?>text<SNAP/></VORLANE_PRESET>" },
        { "badUtf8", "<VORLANE_PRESET><SNAP headline=\"\xf1" },
        { "deep", deep },
        { "huge", "<VORLANE_PRESET><SNAP headline=\"" + std::string (5 << 20, 'x') + "\"/></VORLANE_PRESET>" },
    };
    // Written as raw bytes, so that the invalid UTF-8 reaches the disk unconverted.
    for (const auto& [name, content] : files)
        presets().getChildFile (juce::String (name) + ".vorlane").replaceWithData (content.data(), content.size());
    presets().getChildFile ("folder.vorlane").createDirectory();

    // Differs from the value in the saved preset, so a damaged copy of it that was partly applied
    // would show in the state.
    processor.setParameterPlain ("bc_thr", -31.0f);
    const auto before = stateOf (processor);
    for (const auto& [name, content] : files)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (processor.loadPreset (name)) << name;
        // Bounds the time as well as the result, since deep or large input may be refused
        // correctly but far too slowly.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2)) << name;
        EXPECT_TRUE (stateOf (processor) == before) << name;
    }
    EXPECT_FALSE (processor.loadPreset ("folder"));
    EXPECT_FALSE (processor.getHeadline().contains ("TOPSECRET"));
}

// The list shows exactly what loads: a file whose name the loader refuses or
// whose content does not read as a preset is not offered.
TEST_F (PresetsTest, ListsOnlyWhatLoads)
{
    // Saved with 10 first, so the expected order comes from sorting and not from creation.
    for (const char* name : { "Mix 10", "Mix 2" })
        ASSERT_TRUE (processor.savePreset (name));
    const auto good = presets().getChildFile ("Mix 2.vorlane").loadFileAsString().toStdString();

    // Refused names carry good content, and unreadable content sits under ordinary names, so each
    // entry has just one reason to be left out. The empty name becomes the file ".vorlane", and
    // the run of x is one byte over the limit.
    const std::pair<std::string, std::string> files[] = {
        { "a.b", good }, // a dot inside the name is fine
        // Made outside the plug-in, under names the loader refuses.
        { "bad:name", good }, { "back\\slash", good }, { "CON", good }, { "", good }, { "ctrl\x01", good },
        { std::string (vl::kMaxPresetNameBytes + 1, 'x'), good },
        // Files that do not read as a preset.
        { "noSnap", "<VORLANE_PRESET version=\"1\" name=\"x\"/>" }, { "otherRoot", "<OTHER><SNAP/></OTHER>" },
        { "truncated", good.substr (0, good.size() / 2) }, { "empty", "" },
    };
    for (const auto& [name, content] : files)
    {
        // Results are ignored because some systems do not allow all of these names. The empty file
        // needs create(), as replaceWithData with no bytes deletes the file instead.
        const auto file = presets().getChildFile (juce::String::fromUTF8 (name.c_str()) + ".vorlane");
        (void) (content.empty() ? file.create() : file.replaceWithData (content.data(), content.size()));
    }

    const auto listed = processor.listPresets();
    EXPECT_EQ (listed.joinIntoString ("|"), "a.b|Mix 2|Mix 10");
    // Whatever the system let the test create: listed if and only if it loads.
    for (const auto& file : presets().findChildFiles (juce::File::findFiles, false, "*.vorlane"))
    {
        const auto name = file.getFileNameWithoutExtension();
        EXPECT_EQ (listed.contains (name), processor.loadPreset (name)) << name;
    }
}

#if ! JUCE_WINDOWS
// A FIFO named like a preset blocks whoever opens it until a writer comes: the
// list and the loader see it is not a file and never open it.
TEST_F (PresetsTest, APipeNamedLikeAPresetIsNeverOpened)
{
    ASSERT_TRUE (processor.savePreset ("Good"));
    const auto pipe = presets().getChildFile ("Pipe.vorlane");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Lets a reader that did open it go after 3 s, so a failing test ends.
    std::atomic<bool> done { false };
    // Opening a FIFO for writing with O_NONBLOCK fails while nobody has it open for reading. Once
    // the wait is over, an open that succeeds therefore means a reader is stuck, and closing at
    // once hands it end of file.
    std::thread writer ([&] {
        // Sleeps in 5 ms steps, so a passing test ends promptly and does not wait out the 3 s.
        for (int waited = 0; ! done && waited < 3000; waited += 5)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        while (! done)
            if (const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close (fd);
    });
    const auto start = std::chrono::steady_clock::now();
    // These checks must not be ASSERTs: returning early would destroy a thread that has not been
    // joined, which terminates the program.
    EXPECT_EQ (processor.listPresets(), juce::StringArray ("Good"));
    EXPECT_FALSE (processor.loadPreset ("Pipe"));
    // Well below the 3 s after which the writer frees a reader, so an open that blocked shows up
    // here.
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));
    // Must come before join(), since the writer loops until it sees this flag.
    done = true;
    writer.join();
}
#endif

// A catalogue keeps each file's verdict, yet follows files that change: one put
// right is listed at the next scan, one damaged is dropped.
TEST_F (PresetsTest, ACatalogueFollowsFilesThatChange)
{
    ASSERT_TRUE (processor.savePreset ("A"));
    const auto a = presets().getChildFile ("A.vorlane"), b = presets().getChildFile ("B.vorlane");
    const auto good = a.loadFileAsString();
    ASSERT_TRUE (b.replaceWithText ("<VORLANE_PRESET/>"));
    // Times are set by hand so that the rewrites below differ clearly, by a minute for B and about
    // an hour for A, however coarse the file system's clock.
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1.0);
    for (const auto& file : { a, b })
        file.setLastModificationTime (anHourAgo);

    // The same object makes all three scans, so verdicts kept from one could affect the next.
    vl::PresetCatalogue catalogue;
    EXPECT_EQ (catalogue.list (presets()), juce::StringArray ("A"));
    ASSERT_TRUE (b.replaceWithText (good));
    b.setLastModificationTime (anHourAgo + juce::RelativeTime::minutes (1.0));
    EXPECT_EQ (catalogue.list (presets()).joinIntoString ("|"), "A|B");
    ASSERT_TRUE (a.replaceWithText ("<VORLANE_PRESET/>"));
    EXPECT_EQ (catalogue.list (presets()), juce::StringArray ("B"));
}

#if JUCE_LINUX
// Deleting goes to the trash only; where no trash folder exists the file stays.
TEST_F (PresetsTest, DeleteMovesToTheTrashOrLeavesTheFile)
{
    // HOME is redirected so that the trash is sought inside the test's own folder and not in the
    // user's.
    const auto home = folder.getChildFile ("home");
    home.createDirectory();
    // Copied into a String because setenv may invalidate the pointer getenv returns.
    const juce::String oldHome = std::getenv ("HOME");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    ASSERT_TRUE (processor.savePreset ("Keep"));
    EXPECT_FALSE (processor.deletePreset ("Keep")) << "no trash folder";
    EXPECT_TRUE (presets().getChildFile ("Keep.vorlane").existsAsFile());

    // Creating this folder is the only difference between the refused delete above and the one
    // that succeeds below.
    const auto trash = home.getChildFile (".local/share/Trash/files");
    trash.createDirectory();
    EXPECT_TRUE (processor.deletePreset ("Keep"));
    EXPECT_FALSE (presets().getChildFile ("Keep.vorlane").exists());
    EXPECT_TRUE (trash.getChildFile ("Keep.vorlane").existsAsFile());
    EXPECT_TRUE (processor.getPresetName().isEmpty()) << "it was the loaded preset";

    EXPECT_FALSE (processor.deletePreset ("Keep")) << "gone";
    EXPECT_FALSE (processor.deletePreset ("../home/x"));
    ::setenv ("HOME", oldHome.toRawUTF8(), 1);
}
#endif

} // namespace
