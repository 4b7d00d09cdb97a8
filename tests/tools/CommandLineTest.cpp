/*
 * Runs the command-line program as a child process, once for each row of a table, and compares
 * what it prints with the row's expected text. The fixture makes one temporary folder of audio
 * files that all the rows share, and the single test body fills the paths of that folder into both
 * the arguments and the expected message. It then starts the program, collects its output, waits
 * for it to end and checks the exit code, the text and the folder. The rows only read the shared
 * input, so they can run in any order.
 */
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

// A mistyped command line must not pass for a successful one: a script would
// carry on as if the file were mastered. Every bad line is refused with one
// line naming what is wrong, a non-zero exit, and nothing written.
namespace
{

// One row of the table. It is filled by position, so the order of the two fields must match the
// inner braces of the rows below.
struct BadLine
{
    // SHORT and SILENT are placeholders as well, for the two reference files. The text is split at
    // spaces, so no single argument in a row can contain one.
    const char* arguments; // IN is an audio file, OUT and DIR are never written (also in `message`)
    // Placeholders here become full paths too: "unexpected argument 'OUT'" is compared as the full
    // path of out.wav between the quotes.
    const char* message;   // the one line, after "vorlane: error: "
};

using BadLineCase = vl::test::NamedCase<BadLine>;

// Holds what the rows share. GoogleTest builds a new fixture object for each row, so the folder is
// static and is set up once for the suite instead of once per row.
class BadCommandLine : public ::testing::TestWithParam<BadLineCase>
{
protected:
    static void SetUpTestSuite()
    {
        // This only picks a name that is not in use yet. The folder itself does not exist until
        // createDirectory makes it.
        folder = juce::File::createTempFile ("vorlane-bad-lines");
        ASSERT_TRUE (folder.createDirectory());
        // The input, and references too short and too quiet to match.
        const std::pair<const char*, juce::AudioBuffer<float>> files[] = {
            { "in.wav", vl::cli::makeDemoTrack (48000.0, 1.0) },
            { "short.wav", vl::cli::makeDemoTrack (48000.0, 2.0) },
            { "silent.wav", juce::AudioBuffer<float> (2, 48000 * 10) },
        };
        // The lengths matter to the rows: short.wav lasts 2 seconds, which is the "2.0 s" in the
        // message of matchShortReference and lies under the 3 seconds asked for there. Binding by
        // reference avoids copying the audio.
        for (auto& [name, audio] : files)
        {
            juce::String error;
            // The rate must be the 48000 the tracks were made at, or their lengths in seconds
            // would change. A failed write ends the set-up here, with the writer's own reason in
            // the test output.
            ASSERT_TRUE (vl::cli::writeAudioFile (folder.getChildFile (name), audio, 48000.0, vl::cli::FileFormat::wav,
                                                  vl::cli::SampleBits::int24, error))
                << error;
        }
    }
    // Runs after the last row and also removes whatever a failing row left in the folder.
    static void TearDownTestSuite() { folder.deleteRecursively(); }

    // Set before the first row runs and only read by the rows after that.
    static juce::File folder;
};

juce::File BadCommandLine::folder;

TEST_P (BadCommandLine, IsRefusedNamingTheCulprit)
{
    const auto& c = GetParam().data;
    // The same function serves the arguments and the message, so both name identical paths. It
    // needs no capture because the folder is a static member.
    auto expand = [] (const juce::String& text) {
        // The match is case-sensitive, so only the capital words are filled in: in "render IN OUT
        // --set out=-6 -14" the "out" of "out=-6" stays as it is. No placeholder contains another,
        // so replacing one cannot break up the next. A new placeholder has to keep to that, and a
        // message must not use these capitals for anything else.
        return text.replace ("SHORT", folder.getChildFile ("short.wav").getFullPathName())
            .replace ("SILENT", folder.getChildFile ("silent.wav").getFullPathName())
            .replace ("IN", folder.getChildFile ("in.wav").getFullPathName())
            .replace ("OUT", folder.getChildFile ("out.wav").getFullPathName())
            .replace ("DIR", folder.getChildFile ("dir").getFullPathName());
    };
    // The program's path goes in as one whole element, ahead of the splitting below, so a space in
    // it does no harm.
    juce::StringArray arguments { VORLANE_EXECUTABLE };
    // Splits at spaces with no quote characters: "meter IN -0.5" adds three arguments, the middle
    // one being the path of in.wav.
    arguments.addTokens (expand (c.arguments), " ", "");

    juce::ChildProcess vorlane;
    // Both streams are captured into one text, so the comparison below also catches anything extra
    // printed on either of them.
    ASSERT_TRUE (vorlane.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reading comes before waiting: a child that fills the pipe while nobody reads it would block
    // and never end.
    const auto printed = vorlane.readAllProcessOutput();
    // The limit is in milliseconds, one minute. The exit code below means something only once the
    // process has ended.
    ASSERT_TRUE (vorlane.waitForProcessToFinish (60000));

    EXPECT_NE (vorlane.getExitCode(), 0u) << printed;
    // The whole output must match, not just contain the message, so a second line or a usage text
    // fails the row. Only white space at the end, such as the final newline, is dropped. On
    // failure the row is shown with its placeholders.
    EXPECT_EQ (printed.trimEnd(), "vorlane: error: " + expand (c.message)) << c.arguments;
    // The folder is not emptied between rows, so a file written by one row also fails the rows
    // that follow it in the same run.
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    EXPECT_FALSE (folder.getChildFile ("dir").exists());
}

// Some rows break several rules at once, and their message fixes which one is reported. "render IN
// OUT --loudness 14" names no self-master mode, yet the range is what it reports, so the range is
// judged before the mode. "--target streaming --ceiling -2" likewise reports the clash before the
// mode. With "--reference IN --match 150" the percentage is reported, although the 1 second of
// in.wav is under the 3 seconds a reference needs. In loudnessAtCeiling the gap is -5 - (-6) = 1
// dB, under the 3 dB required, while both values are within their own ranges.
INSTANTIATE_TEST_SUITE_P (
    Lines, BadCommandLine,
    ::testing::Values (
        // Options this version does not know, whatever follows them.
        BadLineCase { "masterUnknown", { "master IN OUT --lufs -14", "unknown option --lufs (try vorlane master --help)" } },
        BadLineCase { "masterAttached", { "master IN OUT --lufs=-14", "unknown option --lufs (try vorlane master --help)" } },
        BadLineCase { "masterBeforeFiles", { "master --albums IN OUT", "unknown option --albums (try vorlane master --help)" } },
        BadLineCase { "renderUnknown", { "render IN OUT --true-peak -1", "unknown option --true-peak (try vorlane render --help)" } },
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
        BadLineCase { "negativeValue", { "master IN OUT --listen-from -3", "--listen-from needs a number of seconds, got '-3'" } },
        // Finishing: a self-master's, in range, asked for one way.
        BadLineCase { "handOffLoudness", { "master IN OUT --loudness -14",
                                           "--loudness finishes a self-master: a hand-off leaves limiting to the engineer (add --mode self-master)" } },
        BadLineCase { "handOffTarget", { "master IN OUT --mode hand-off --target loud",
                                         "--target finishes a self-master: a hand-off leaves limiting to the engineer (add --mode self-master)" } },
        BadLineCase { "handOffAlbum", { "master IN --out-dir DIR --album",
                                        "--album finishes a self-master: a hand-off leaves limiting to the engineer (add --mode self-master)" } },
        BadLineCase { "handOffRender", { "render IN OUT --ceiling -2",
                                         "--ceiling finishes a self-master: a hand-off leaves limiting to the engineer (add --set mode=self-master)" } },
        BadLineCase { "loudnessTooLoud", { "master IN OUT --mode self-master --loudness -3",
                                           "--loudness needs a loudness from -40 to -5 LUFS, got '-3'" } },
        BadLineCase { "loudnessPositive", { "render IN OUT --loudness 14", "--loudness needs a loudness from -40 to -5 LUFS, got '14'" } },
        BadLineCase { "loudnessTooQuiet", { "master IN OUT --mode self-master --loudness -45",
                                            "--loudness needs a loudness from -40 to -5 LUFS, got '-45'" } },
        BadLineCase { "loudnessWord", { "master IN OUT --mode self-master --loudness loud",
                                        "--loudness needs a loudness from -40 to -5 LUFS, got 'loud'" } },
        BadLineCase { "ceilingAboveZero", { "master IN OUT --mode self-master --ceiling 0.5",
                                            "--ceiling needs a true peak from -12 to 0 dBTP, got '0.5'" } },
        BadLineCase { "ceilingTooLow", { "render IN OUT --ceiling -20", "--ceiling needs a true peak from -12 to 0 dBTP, got '-20'" } },
        BadLineCase { "ceilingNumberAndWord", { "master IN OUT --mode self-master --ceiling -1dB",
                                                "--ceiling needs a true peak from -12 to 0 dBTP, got '-1dB'" } },
        BadLineCase { "loudnessAtCeiling", { "master IN OUT --mode self-master --loudness -6 --ceiling -5",
                                             "--loudness -6 LUFS is 1 dB under the ceiling of -5 dBTP: leave at least 3 dB" } },
        BadLineCase { "unknownTarget", { "master IN OUT --mode self-master --target radio",
                                         "--target: unknown target 'radio'; choose one of streaming, loud, dynamic, broadcast" } },
        BadLineCase { "targetAndLoudness", { "master IN OUT --mode self-master --target loud --loudness -10",
                                             "--target loud sets the loudness and the ceiling: give it or --loudness and --ceiling, not both" } },
        BadLineCase { "targetAndCeiling", { "render IN OUT --target streaming --ceiling -2",
                                            "--target streaming sets the loudness and the ceiling: give it or --loudness and --ceiling, not both" } },
        BadLineCase { "albumOneFile", { "master IN OUT --mode self-master --album",
                                        "--album needs --out-dir: it masters several files into one folder" } },
        // The match: toward a reference it can hear, by a percentage, finished only where a self-master may be.
        BadLineCase { "matchWithoutReference", { "master IN OUT --mode self-master --match", "--match needs --reference REF: the file to match" } },
        BadLineCase { "matchOver100", { "master IN OUT --reference IN --match 150", "--match needs a whole number from 0 to 100, got '150'" } },
        BadLineCase { "matchNegative", { "master IN OUT --reference IN --match -5 --mode self-master",
                                         "--match needs a whole number from 0 to 100, got '-5'" } },
        BadLineCase { "matchDecimal", { "master IN OUT --reference IN --match=62.5", "--match needs a whole number from 0 to 100, got '62.5'" } },
        BadLineCase { "matchWord", { "master IN OUT --reference IN --match=all", "--match needs a whole number from 0 to 100, got 'all'" } },
        BadLineCase { "matchAlbum", { "master IN --out-dir DIR --mode self-master --reference IN --match --album",
                                      "--match finishes at the reference's loudness and --album at the album's plan: give one of them" } },
        BadLineCase { "matchHandOffLoudness", { "master IN OUT --reference IN --match --loudness -12",
                                                "--loudness finishes a self-master: a hand-off leaves limiting to the engineer (add --mode self-master)" } },
        BadLineCase { "matchShortReference", { "master IN OUT --reference SHORT --match --mode self-master",
                                               "SHORT is too short to match: 2.0 s, at least 3 s needed" } },
        BadLineCase { "matchSilentReference", { "master IN OUT --reference SILENT --match", "SILENT is silent: no 3 s passage reaches -70 LUFS" } },
        BadLineCase { "matchSilentReferenceBatch", { "master IN --out-dir DIR --reference SILENT --match 50",
                                                     "SILENT is silent: no 3 s passage reaches -70 LUFS" } },
        BadLineCase { "renderMatch", { "render IN OUT --match", "unknown option --match (try vorlane render --help)" } },
        BadLineCase { "albumReport", { "master IN --out-dir DIR --mode self-master --album --report OUT",
                                       "--report names one file; with --out-dir, --reports writes a report beside each output" } }),
    vl::test::CaseName());

} // namespace
