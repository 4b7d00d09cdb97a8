/*
 * Checks the parameter table, the conversions built on its rows, and the ParamSet that holds one
 * value per row. The tests find a row by its id and pass it to the text functions or to makeRange,
 * then compare the result with a literal. Two parameterised suites run formatting and parsing from
 * lists of cases, so a new rule needs only another entry there. The remaining tests cover the
 * order of the table, the mapping to and from 0..1, and how ParamSet stores each kind of value.
 */
#include "core/ParamSet.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using vl::findParameterRow;
using vl::kParameterTable;

const vl::ParamRow& row (const char* id)
{
    const auto* r = findParameterRow (id);
    EXPECT_NE (r, nullptr) << id;
    return *r;
}

TEST (ParameterTable, HasTheRowsInHostOrder)
{
    // Fatal, unlike the checks after it: the fixed indexes up to 128 are only read once the size
    // is known to be 129.
    ASSERT_EQ (kParameterTable.size(), 129u);
    EXPECT_STREQ (kParameterTable[0].id, "in");
    EXPECT_STREQ (kParameterTable[2].id, "mode");
    EXPECT_STREQ (kParameterTable[11].id, "cl_on");
    EXPECT_STREQ (kParameterTable[74].id, "rs_depth");
    EXPECT_STREQ (kParameterTable[128].id, "cl_drive");
    EXPECT_EQ (findParameterRow ("nope"), nullptr);
    // Ids are matched by case: "in" is a row, "IN" is not.
    EXPECT_EQ (findParameterRow ("IN"), nullptr);

    // "mode" must be the one row that is not automatable. The std::string makes this a comparison
    // of characters rather than of pointers.
    for (const auto& r : kParameterTable)
        EXPECT_EQ (r.automatable, std::string (r.id) != "mode") << r.id;
}

struct TextCase
{
    const char* id;
    float value;
    const char* text;
};

class ValueText : public ::testing::TestWithParam<TextCase> {};

TEST_P (ValueText, MatchesTheFormattingRules)
{
    const auto& c = GetParam();
    EXPECT_EQ (vl::valueToText (row (c.id), c.value), juce::String (c.text)) << c.id << " " << c.value;
}

// Many cases sit on either side of a switch. For "in", 0.049 shows no sign, 0.0495 gains a plus
// though its digits still round to 0.0, and 0.05 reads +0.1. For "eq_b1_f", 999.4 stays in Hz,
// while 999.5 would round to 1000 and so moves to kHz. "st_mono" at 20.4 still reads Off, so the
// word is not tied to exactly 20.
INSTANTIATE_TEST_SUITE_P (
    AllKinds, ValueText,
    ::testing::Values (
        TextCase { "in", 3.0f, "+3.0 dB" }, TextCase { "in", -0.02f, "0.0 dB" },
        TextCase { "in", 0.049f, "0.0 dB" }, TextCase { "in", 0.0495f, "+0.0 dB" },
        TextCase { "in", 0.05f, "+0.1 dB" }, TextCase { "in", -6.0f, "-6.0 dB" },
        TextCase { "rs_hi", 12000.0f, "12.0 kHz" }, TextCase { "eq_b3_f", 3500.0f, "3.50 kHz" },
        TextCase { "eq_hp_f", 22.0f, "22.0 Hz" }, TextCase { "de_1_f", 60.0f, "60 Hz" },
        TextCase { "eq_b1_f", 250.0f, "250 Hz" }, TextCase { "eq_b1_f", 99.4f, "99.4 Hz" },
        TextCase { "eq_b1_f", 999.4f, "999 Hz" }, TextCase { "eq_b1_f", 999.5f, "1.00 kHz" },
        TextCase { "sa_x", 20.0f, "Full band" }, TextCase { "bc_sc", 20.0f, "Off" },
        TextCase { "st_mono", 20.4f, "Off" }, TextCase { "st_mono", 120.0f, "120 Hz" },
        TextCase { "bc_att", 2.5f, "2.5 ms" }, TextCase { "de_1_rel", 120.0f, "120 ms" },
        TextCase { "bc_att", 12.5f, "12 ms" }, TextCase { "bc_mix", 50.0f, "50 %" },
        TextCase { "tr_la", 20.0f, "+20 %" }, TextCase { "tr_la", -35.0f, "-35 %" },
        TextCase { "tr_la", 0.4f, "0 %" }, TextCase { "bc_rat", 2.0f, "2.0 : 1" },
        TextCase { "bc_rat", 10.0f, "10 : 1" }, TextCase { "eq_ls_q", 0.6f, "0.60" }));

struct ParseCase
{
    const char* id;
    const char* text;
    float value;
};

class TextValue : public ::testing::TestWithParam<ParseCase> {};

TEST_P (TextValue, ParsesAndClamps)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (vl::textToValue (row (c.id), c.text), c.value) << c.id << " '" << c.text << "'";
}

// The row decides what the text means: "2.5k" is 2500 for the frequency "eq_b1_f" but 2.5 for
// "in". Words match in either case and give the row's bottom value, 20. Numbers out of range are
// clamped, 99 to 24 and 5 to 20, and a trailing unit or ": 1" is ignored.
INSTANTIATE_TEST_SUITE_P (
    AllKinds, TextValue,
    ::testing::Values (
        ParseCase { "eq_b1_f", "2.5k", 2500.0f }, ParseCase { "in", "2.5k", 2.5f },
        ParseCase { "sa_x", "Full", 20.0f }, ParseCase { "bc_sc", "off", 20.0f },
        ParseCase { "st_mono", "OFF", 20.0f }, ParseCase { "in", "-3.5 dB", -3.5f },
        ParseCase { "in", "", 0.0f }, ParseCase { "in", "99", 24.0f },
        ParseCase { "eq_b1_f", "5", 20.0f }, ParseCase { "bc_rat", "4.0 : 1", 4.0f },
        ParseCase { "de_1_att", "2.5 ms", 2.5f }, ParseCase { "tr_la", "+20 %", 20.0f }));

TEST (ParameterTable, DisplayTextCoversEveryKindOfRow)
{
    EXPECT_EQ (vl::displayText (row ("eq_on"), 1.0f), "On");
    EXPECT_EQ (vl::displayText (row ("eq_on"), 0.0f), "Off");
    EXPECT_EQ (vl::displayText (row ("mode"), 1.0f), "Self-master");
    EXPECT_EQ (vl::displayText (row ("bc_relmode"), 9.0f), "1/2");
    EXPECT_EQ (vl::displayText (row ("bc_thr"), -18.0f), "-18.0 dB");
}

TEST (ParameterTable, LogRowsMapGeometrically)
{
    const auto range = vl::makeRange (row ("eq_hp_f"));
    // Halfway along a log row is the geometric mean, sqrt (10 * 400) = 63.2456; a linear row would
    // give 205.
    EXPECT_NEAR (range.convertFrom0to1 (0.5f), std::sqrt (10.0f * 400.0f), 0.01f);
    EXPECT_NEAR (range.convertTo0to1 (63.2456f), 0.5f, 1.0e-5f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 10.0f);
    EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 400.0f);
    // Input above the maximum of 400 clamps to 1 instead of running past it.
    EXPECT_FLOAT_EQ (range.convertTo0to1 (1000.0f), 1.0f);
}

// A parameter set to a plain value holds what its normalised value maps back
// to; a report, a state or a preset carries that value, and setting it again
// must land on it, or a replay is a few steps off (a bell at 500 Hz once came
// back as 499.99976).
TEST (ParameterTable, EveryValueAParameterHoldsIsSetAgainExactly)
{
    // The fixed seed draws the same values on each run, so a failure can be repeated.
    juce::Random random (21);
    for (const auto& r : kParameterTable)
    {
        if (r.type != vl::ParamType::Float)
            continue;
        const auto range = vl::makeRange (r);
        // One full trip: snap to a legal value, normalise, and map back. The result is what the
        // parameter then holds.
        auto set = [&range] (float v) { return range.convertFrom0to1 (range.convertTo0to1 (range.snapToLegalValue (v))); };
        std::vector<float> plain { 500.0f, 92.0f, 8.0f, 1.0f, r.defaultValue, r.minimum, r.maximum };
        // The first 100 draws are squeezed into the lowest 0.0001 of the normalised range, which
        // uniform draws would seldom reach; the others spread over all of it.
        for (int i = 0; i < 20000; ++i)
            plain.push_back (range.convertFrom0to1 (i < 100 ? random.nextFloat() * 1.0e-4f : random.nextFloat()));
        int wrong = 0;
        float firstWrong = 0.0f;
        // The comparison is exact on purpose, since a tolerance would hide the drift being tested.
        // wrong++ runs only on a mismatch, so it counts them all while firstWrong keeps the first,
        // and each row reports once.
        for (const float v : plain)
            if (const float held = set (v); set (held) != held && wrong++ == 0)
                firstWrong = held;
        EXPECT_EQ (wrong, 0) << r.id << ": " << juce::String (firstWrong, 7) << " came back as " << juce::String (set (firstWrong), 7);
    }
}

TEST (ParamSet, DefaultsAreTheTableDefaults)
{
    const vl::ParamSet p;
    for (int i = 0; i < vl::kNumParameters; ++i)
        EXPECT_FLOAT_EQ (p.get (i), kParameterTable[(size_t) i].defaultValue) << kParameterTable[(size_t) i].id;
    // These read named fields, where the loop goes by index, so a field tied to the wrong row
    // shows up here.
    EXPECT_EQ (p.eq_hp_sl, 2);
    EXPECT_FALSE (p.eq_on);
    EXPECT_FLOAT_EQ (p.eq_hp_f, 22.0f);
}

TEST (ParamSet, SetRoundsChoicesAndThresholdsBools)
{
    vl::ParamSet p;
    // 2.5 lies halfway between two choices and must go up to 3; rounding half to even would give
    // 2.
    p.set (vl::findParameterIndex ("bc_relmode"), 2.5f);
    EXPECT_EQ (p.bc_relmode, 3);
    p.set (vl::findParameterIndex ("eq_on"), 0.51f);
    EXPECT_TRUE (p.eq_on);
    // The threshold itself counts as off: 0.51 switched the field on, and exactly 0.5 switches it
    // off again.
    p.set (vl::findParameterIndex ("eq_on"), 0.5f);
    EXPECT_FALSE (p.eq_on);
    p.set (vl::findParameterIndex ("bc_thr"), -7.25f);
    EXPECT_FLOAT_EQ (p.bc_thr, -7.25f);
    // eq_on is back at its default by now, so the difference must come from bc_relmode or bc_thr.
    EXPECT_NE (p, vl::ParamSet {});
}

} // namespace
