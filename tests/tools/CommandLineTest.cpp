#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

// A mistyped command line must not pass for a successful one: a script would
// carry on as if the file were mastered. Every bad line is refused with one
// line naming what is wrong, a non-zero exit, and nothing written.
namespace
{

struct BadLine
{
    const char* arguments; // IN is an audio file, OUT and DIR are never written (also in `message`)
    const char* message;   // the one line, after "vorlane: error: "
};

using BadLineCase = vl::test::NamedCase<BadLine>;

class BadCommandLine : public ::testing::TestWithParam<BadLineCase>
{
protected:
    static void SetUpTestSuite()
    {
        folder = juce::File::createTempFile ("vorlane-bad-lines");
        ASSERT_TRUE (folder.createDirectory());
        juce::String error;
        ASSERT_TRUE (vl::cli::writeAudioFile (folder.getChildFile ("in.wav"), vl::cli::makeDemoTrack (48000.0, 1.0), 48000.0,
                                              vl::cli::FileFormat::wav, vl::cli::SampleBits::int24, error))
            << error;
    }
    static void TearDownTestSuite() { folder.deleteRecursively(); }

    static juce::File folder;
};

juce::File BadCommandLine::folder;

TEST_P (BadCommandLine, IsRefusedNamingTheCulprit)
{
    const auto& c = GetParam().data;
    auto expand = [] (const juce::String& text) {
        return text.replace ("IN", folder.getChildFile ("in.wav").getFullPathName())
            .replace ("OUT", folder.getChildFile ("out.wav").getFullPathName())
            .replace ("DIR", folder.getChildFile ("dir").getFullPathName());
    };
    juce::StringArray arguments { VORLANE_EXECUTABLE };
    arguments.addTokens (expand (c.arguments), " ", "");

    juce::ChildProcess vorlane;
    ASSERT_TRUE (vorlane.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto printed = vorlane.readAllProcessOutput();
    ASSERT_TRUE (vorlane.waitForProcessToFinish (60000));

    EXPECT_NE (vorlane.getExitCode(), 0u) << printed;
    EXPECT_EQ (printed.trimEnd(), "vorlane: error: " + expand (c.message)) << c.arguments;
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("dir").exists());
}

INSTANTIATE_TEST_SUITE_P (
    Lines, BadCommandLine,
    ::testing::Values (
        // Options this version does not know, whatever follows them.
        BadLineCase { "masterCeiling", { "master IN OUT --ceiling -1", "unknown option --ceiling (try vorlane master --help)" } },
        BadLineCase { "masterLoudness", { "master IN OUT --loudness -14", "unknown option --loudness (try vorlane master --help)" } },
        BadLineCase { "masterAttached", { "master IN OUT --ceiling=-1", "unknown option --ceiling (try vorlane master --help)" } },
        BadLineCase { "masterBeforeFiles", { "master --album IN OUT", "unknown option --album (try vorlane master --help)" } },
        BadLineCase { "renderCeiling", { "render IN OUT --ceiling -1", "unknown option --ceiling (try vorlane render --help)" } },
        BadLineCase { "analyseLoudness", { "analyse IN --loudness -14", "unknown option --loudness (try vorlane analyse --help)" } },
        BadLineCase { "meterCeiling", { "meter IN --ceiling -1", "unknown option --ceiling (try vorlane meter --help)" } },
        BadLineCase { "paramsOption", { "params --loudness -14", "unknown option --loudness (try vorlane params --help)" } },
        BadLineCase { "demoOption", { "demo --out DIR --ceiling -1", "unknown option --ceiling (try vorlane demo --help)" } },
        BadLineCase { "screenshotOption", { "screenshot OUT --loudness -14", "unknown option --loudness (try vorlane screenshot --help)" } },
        BadLineCase { "shortOption", { "master IN OUT -x", "unknown option -x (try vorlane master --help)" } },
        // Stray arguments, numbers included.
        BadLineCase { "masterNumber", { "master IN OUT -14", "unexpected argument '-14' (try vorlane master --help)" } },
        BadLineCase { "masterThirdFile", { "master IN OUT IN", "unexpected argument 'IN' (try vorlane master --help)" } },
        BadLineCase { "batchNumber", { "master IN --out-dir DIR -1", "unexpected argument '-1' (try vorlane master --help)" } },
        BadLineCase { "renderNumber", { "render IN OUT --set out=-6 -14", "unexpected argument '-14' (try vorlane render --help)" } },
        BadLineCase { "renderThirdFile", { "render IN OUT OUT", "unexpected argument 'OUT' (try vorlane render --help)" } },
        BadLineCase { "analyseNumber", { "analyse IN -3", "unexpected argument '-3' (try vorlane analyse --help)" } },
        BadLineCase { "meterNumber", { "meter IN -0.5", "unexpected argument '-0.5' (try vorlane meter --help)" } },
        BadLineCase { "paramsNumber", { "params -1", "unexpected argument '-1' (try vorlane params --help)" } },
        BadLineCase { "demoNumber", { "demo --out DIR 4", "unexpected argument '4' (try vorlane demo --help)" } },
        BadLineCase { "screenshotNumber", { "screenshot OUT -2", "unexpected argument '-2' (try vorlane screenshot --help)" } },
        BadLineCase { "commandNumber", { "-1", "unknown command '-1' (try vorlane --help)" } },
        // Switches with values, values without options.
        BadLineCase { "switchWithValue", { "master IN OUT --overwrite=yes", "--overwrite takes no value (try vorlane master --help)" } },
        BadLineCase { "missingValue", { "render IN OUT --set", "--set needs a value (ID=VALUE) (try vorlane render --help)" } },
        // A negative number after an option is its value, judged as such.
        BadLineCase { "negativeValue", { "master IN OUT --listen-from -3", "--listen-from needs a number of seconds, got '-3'" } }),
    vl::test::CaseName());

} // namespace
