#include "core/ParamTable.h"
#include "tools/ChainReport.h"
#include "tools/Commands.h"
#include "tools/Finishing.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>

// A report carries every parameter's plain value exactly, so render --params
// replays the master it describes; a hand-written list reads like --set.
namespace
{

using namespace vl::cli;

// Picks a temporary path, which the test then writes to, and deletes the file when the test's
// scope ends, also when a failed ASSERT returns early.
struct TempFile
{
    juce::File file = juce::File::createTempFile (".json");
    ~TempFile() { file.deleteFile(); }
};

// The outcome's report, and what render --params reads back from its text.
struct ReadBack
{
    juce::var report;
    ParameterFile read;
};

ReadBack readBack (const MasterOutcome& outcome)
{
    TempFile temp;
    ReadBack r { reportOf (outcome, "in.wav", "out.wav", Delivery {}), {} };
    EXPECT_TRUE (temp.file.replaceWithText (juce::JSON::toString (r.report, false)));
    juce::String error;
    EXPECT_TRUE (readParameterFile (temp.file, r.read, error)) << error;
    return r;
}

TEST (ChainReport, ReadsBackEveryParameterTheOrderAndTheDelivery)
{
    MasterOutcome outcome;
    // Values that no short decimal holds, and texts that round them.
    outcome.parameters.out = -3.1234567f;
    outcome.parameters.eq_b1_f = 1234.5678f;
    outcome.parameters.bc_thr = -17.77777f;
    outcome.parameters.bc_relmode = 6;
    outcome.parameters.cl_on = true;
    outcome.order = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    outcome.tempo = { 127.123456789, Tempo::Source::estimated };
    Delivery delivery;
    delivery.format = FileFormat::flac;
    delivery.bits = SampleBits::int16;
    delivery.sampleRate = 44100.0;

    TempFile temp;
    const auto report = reportOf (outcome, "in.wav", "out.flac", delivery);
    ASSERT_TRUE (temp.file.replaceWithText (juce::JSON::toString (report, false)));
    EXPECT_EQ (report["parameters"]["bc_thr"]["text"].toString(), vl::displayText (*vl::findParameterRow ("bc_thr"), -17.77777f));

    ParameterFile read;
    juce::String error;
    ASSERT_TRUE (readParameterFile (temp.file, read, error)) << error;
    ASSERT_EQ (read.settings.settings.size(), (size_t) vl::kNumParameters);
    for (const auto& [id, value] : read.settings.settings)
    {
        const int index = vl::findParameterIndex (id.toStdString());
        ASSERT_GE (index, 0) << id;
        EXPECT_EQ (value, outcome.parameters.get (index)) << id; // to the bit
    }
    ASSERT_TRUE (read.settings.order.has_value());
    EXPECT_EQ (*read.settings.order, outcome.order);
    ASSERT_TRUE (read.settings.bpm.has_value());
    EXPECT_EQ (*read.settings.bpm, outcome.tempo.bpm);
    EXPECT_EQ (report["tempo"]["source"].toString(), "estimated");
    ASSERT_TRUE (read.delivery.has_value());
    EXPECT_EQ (read.delivery->format, FileFormat::flac);
    EXPECT_EQ (read.delivery->bits, SampleBits::int16);
    EXPECT_EQ (read.delivery->sampleRate, 44100.0);
    EXPECT_TRUE (read.warnings.isEmpty());
}

// The finishing a report carries replays the written file: the plan's gain
// and ceiling come back as the same doubles, whatever their decimals.
TEST (ChainReport, ReadsBackTheFinishingExactly)
{
    MasterOutcome outcome;
    FinishingRecord finishing;
    finishing.asked = { "loud", { -9.0, -1.0 } };
    finishing.solved = true;
    finishing.limiter = { vl::onSettingsGrid (7.123456789012), vl::onSettingsGrid (-1.0 - 0.0123456789) };
    finishing.reduction = { 5.4321, 0.654321 };
    finishing.inputLufs = -16.4321;
    finishing.heavy = true;
    finishing.gentleLufs = -10.3;
    finishing.bound = vl::PlanBound::peakReduction;
    outcome.finishing = finishing;

    const auto read = readBack (outcome).read;
    ASSERT_TRUE (read.finishing.has_value());
    const auto& back = *read.finishing;
    EXPECT_EQ (back.limiter.gainDb, finishing.limiter.gainDb); // to the bit
    EXPECT_EQ (back.limiter.ceilingDb, finishing.limiter.ceilingDb);
    EXPECT_EQ (back.asked.name, "loud");
    EXPECT_EQ (back.asked.target.lufs, -9.0);
    EXPECT_EQ (back.asked.target.ceilingDb, -1.0);
    EXPECT_TRUE (back.solved);
    EXPECT_TRUE (back.heavy);
    EXPECT_NEAR (back.gentleLufs, -10.3, 1.0e-9);
    EXPECT_EQ (back.bound, vl::PlanBound::peakReduction);
    EXPECT_NEAR (back.reduction.maxDb, 5.4321, 1.0e-9);

    // A plan of an earlier build, over the +24 dB plans take now, still replays.
    outcome.finishing->limiter.gainDb = 31.5;
    ASSERT_TRUE (readBack (outcome).read.finishing.has_value());
    EXPECT_EQ (readBack (outcome).read.finishing->limiter.gainDb, 31.5);

    // A master without finishing says nothing of it, and replays without it.
    outcome.finishing.reset();
    EXPECT_FALSE (readBack (outcome).read.finishing.has_value());
}

// The match a report carries replays the written file: its curve comes back as
// the gains the filters use (0.01 dB), every one of them, with its percentage;
// the rest is there for the reader.
TEST (ChainReport, ReadsBackTheMatchCurve)
{
    MasterOutcome outcome;
    MatchRecord match;
    match.percent = 80;
    for (int j = 0; j < vl::dsp::MatchCurve::kPoints; ++j)
    {
        match.curve.midDb[(size_t) j] = 11.99f * std::sin (0.37f * (float) j);
        match.curve.sideDb[(size_t) j] = -3.14159f + 0.0123f * (float) j;
    }
    match.reference = "ref.wav";
    match.inputDistanceDb = 4.2;
    match.outputDistanceDb = 0.7;
    outcome.match = match;

    const auto [report, read] = readBack (outcome);
    ASSERT_TRUE (read.match.has_value());
    EXPECT_EQ (read.match->percent, 80);
    for (int j = 0; j < vl::dsp::MatchCurve::kPoints; ++j)
    {
        EXPECT_EQ (vl::dsp::MatchCurve::quantisedDb (read.match->curve.midDb[(size_t) j]),
                   vl::dsp::MatchCurve::quantisedDb (match.curve.midDb[(size_t) j])) << j;
        EXPECT_EQ (vl::dsp::MatchCurve::quantisedDb (read.match->curve.sideDb[(size_t) j]),
                   vl::dsp::MatchCurve::quantisedDb (match.curve.sideDb[(size_t) j])) << j;
    }

    // Each ISO band's move is the curve's gain at its centre; the distances as measured.
    const auto& bands = *report["match"]["bands"].getArray();
    ASSERT_EQ (bands.size(), 31);
    EXPECT_EQ ((double) bands[10]["hz"], 200.0);
    EXPECT_EQ ((double) bands[10]["midDb"], vl::dsp::MatchCurve::quantisedDb (match.curve.midDb[40]));
    EXPECT_EQ ((double) bands[30]["sideDb"], vl::dsp::MatchCurve::quantisedDb (match.curve.sideDb[120]));
    EXPECT_EQ ((double) report["match"]["distanceDb"]["output"], 0.7);
    EXPECT_FALSE (report["match"]["distanceDb"].hasProperty ("chain"));

    outcome.match.reset();
    EXPECT_FALSE (readBack (outcome).read.match.has_value());
}

// Any value the grid snaps reads back to itself from its report text, the
// text JUCE's JSON writes for it.
TEST (ChainReport, SettingsGridSurvivesItsText)
{
    for (double db : { 7.123456789012, -1.0000004, -14.05, 0.0000037, -59.9999996, 39.5, 1.0e-7, -0.1 })
    {
        const double v = vl::onSettingsGrid (db);
        const auto text = juce::JSON::toString (juce::var (v));
        EXPECT_EQ (vl::onSettingsGrid ((double) juce::JSON::parse ("[" + text + "]")[0]), v) << text;
        EXPECT_NEAR (v, db, 5.0e-7);
    }
}

struct List
{
    const char* json;
    bool ok;
    const char* reason; // part of the error, or of a warning
};

using ListCase = vl::test::NamedCase<List>;

class ParameterList : public ::testing::TestWithParam<ListCase> {};

TEST_P (ParameterList, ReadsValuesAsTheCommandLineDoes)
{
    const auto& c = GetParam().data;
    const auto* name = GetParam().name;
    TempFile temp;
    ASSERT_TRUE (temp.file.replaceWithText (c.json));
    ParameterFile read;
    juce::String error;
    EXPECT_EQ (readParameterFile (temp.file, read, error), c.ok) << name << ": " << error;
    // A value out of range is no failure: bc_thr at -90 is accepted and the warning says "using
    // -40". The reason is therefore looked for in the warnings of an accepted list and in the
    // error of a rejected one.
    const auto said = c.ok ? read.warnings.joinIntoString ("\n") : error;
    EXPECT_TRUE (said.contains (c.reason)) << name << ": " << said;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ParameterList,
    ::testing::Values (ListCase { "bare", { R"({"out": -6, "mode": "Self-master", "bc_on": "on", "order": [8,7,6,5,4,3,2,1,0]})", true, "" } },
                       ListCase { "wrapped", { R"({"parameters": {"out": {"value": -6}, "bc_relmode": "1/2"}})", true, "" } },
                       ListCase { "clamped", { R"({"parameters": {"bc_thr": -90}})", true, "using -40" } },
                       ListCase { "unknownId", { R"({"parameters": {"zz": 1}})", false, "unknown parameter ID 'zz'" } },
                       ListCase { "choiceNotWhole", { R"({"mode": 0.5})", false, "expected a whole number" } },
                       ListCase { "notANumber", { R"({"out": [1]})", false, "malformed value for out" } },
                       ListCase { "badText", { R"({"out": "loud"})", false, "malformed value 'loud'" } },
                       ListCase { "badOrder", { R"({"out": 1, "order": [0,0,1,2,3,4,5,6,7]})", false, "exactly once" } },
                       ListCase { "notJson", { "RIFF....WAVE", false, "not a JSON object" } },
                       ListCase { "badDelivery", { R"({"parameters": {}, "delivery": {"format": "mp3", "bits": "16"}})", false, "delivery" } },
                       ListCase { "badFinishing", { R"({"parameters": {}, "finishing": {"lufs": -3, "ceilingDb": -1, "gainDb": 2, "limiterCeilingDb": -1}})", false, "its finishing is not one vorlane writes" } },
                       ListCase { "finishingNotObject", { R"({"parameters": {}, "finishing": 5})", false, "its finishing is not one vorlane writes" } },
                       ListCase { "matchCurveShort", { R"({"parameters": {}, "match": {"percent": 100, "curve": {"midDb": [0, 1], "sideDb": [0, 1]}}})", false, "its match is not one vorlane writes" } },
                       ListCase { "matchPercentOver", { R"({"parameters": {}, "match": {"percent": 120, "curve": {"midDb": [], "sideDb": []}}})", false, "its match is not one vorlane writes" } },
                       ListCase { "matchNotObject", { R"({"parameters": {}, "match": true})", false, "its match is not one vorlane writes" } },
                       ListCase { "badTempo", { R"({"parameters": {}, "tempo": {"bpm": "fast"}})", false, "its tempo is not a number of BPM" } },
                       ListCase { "tempoOutOfRange", { R"({"out": 1, "tempo": {"bpm": 900}})", false, "from 40 to 250" } }),
    vl::test::CaseName());

// Every column as wide as its longest cell plus two spaces, so no text runs
// into the next column (the release mode's range once ran into its default).
TEST (ParamsTable, ColumnsStayApart)
{
    const std::vector<juce::StringArray> rows { { "ID", "RANGE", "DEFAULT" },
                                                { "bc_relmode", "0 Time, 1 Auto, 2 1/32, 3 1/16, 4 1/8, 5 1/4, 6 1/2", "1" },
                                                { "out", "-24 ... 24", "0" } };
    // trimEnd drops a line end after the last row, which fromLines would count as a fourth, empty
    // line.
    const auto lines = juce::StringArray::fromLines (formatColumns (rows).trimEnd());
    ASSERT_EQ (lines.size(), 3);
    const int defaultColumn = lines[0].indexOf ("DEFAULT");
    // The longest ID has 10 characters and the longest range 51, so DEFAULT starts at 10 + 2 + 51
    // + 2 = 65.
    EXPECT_EQ (defaultColumn, juce::String ("bc_relmode").length() + 2 + rows[1][1].length() + 2);
    for (const auto& line : lines)
        EXPECT_NE (line[defaultColumn], ' ') << line;
    // A range running on into the default column would also put a character other than a space
    // there, so the gap after the widest range is checked by itself.
    EXPECT_TRUE (lines[1].contains ("6 1/2  1"));
}

} // namespace
