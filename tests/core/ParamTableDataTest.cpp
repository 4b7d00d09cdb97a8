/*
 * Holds a hand-written copy of the 129 host parameters and compares it with three things built
 * from the real definition: the constant table, a default ParamSet and the JUCE parameter tree.
 * Position is the shared key. Entry i of the array here must describe row i of the table, index i
 * of ParamSet and parameter i of the processor, so the order is checked along with the contents.
 * Two small helpers translate the local type letters and unit strings into the library's enums. A
 * deliberate change to a parameter therefore has to be made here as well, in the same position.
 */
#include "core/ParamSet.h"
#include "core/ParamTable.h"
#include "core/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

// The host parameters checked against their definition written out here as data,
// independently of the row macro that generates the table, the layout and ParamSet.
namespace
{

// Unscoped, so the rows below can use the bare letters; paramTypeOf turns them into vl::ParamType
// for the comparison.
enum Type { F, C, B }; // float, choice, bool

// One parameter as it should look to the host. The struct carries no index: its place in kExpected
// is the index the tests use, so inserting a row in the middle shifts each later expectation by
// one.
struct Expected
{
    // Compared as the host parameter ID and also used for the reverse lookup, so it has to be
    // unique within the table.
    const char* id;
    const char* name;
    // Checked against the table only; the host test compares the longer name instead. Captions may
    // repeat: "FREQ" and "THRESH" occur in many rows, so they can't identify a parameter.
    const char* caption;
    Type type;
    // Must be spelled exactly as in textKindOf, because an unknown string falls through to
    // TextKind::none. "Hz/off" marks frequency rows that use their own text kind, separate from
    // plain "Hz".
    const char* unit; // text kind; "" for choice and bool rows
    // For a choice row these are indices: four slopes give 0 to 3, and a default of 2 means the
    // third entry, "24 dB/oct". Bool rows use 0 and 1. The values are doubles, so the tests narrow
    // them to float before comparing exactly.
    double minimum, maximum, defaultValue;
    // Decides which midpoint the host test expects at normalised 0.5. A logarithmic row needs a
    // minimum above zero, since the geometric mean of its ends has to be a usable value.
    bool logarithmic;
    // Entries in index order, separated by "|"; the number of entries must equal maximum + 1. It
    // is empty, not null, for float and bool rows, and the table is expected to hold an empty
    // string there too.
    const char* choices;
    // False for "mode" alone; the other rows can be automated by the host.
    bool automatable;
};

// clang-format off
const Expected kExpected[] = {
    { "in", "Input", "INPUT", F, "dB", -24, 24, 0, false, "", true },
    { "out", "Output", "OUTPUT", F, "dB", -24, 24, 0, false, "", true },
    { "mode", "Mode", "MODE", C, "", 0, 1, 0, false, "Hand-off|Self-master", false },
    { "eq_on", "EQ On", "EQ", B, "", 0, 1, 0, false, "", true },
    { "de_on", "Dynamic EQ On", "DYNAMIC EQ", B, "", 0, 1, 0, false, "", true },
    { "rs_on", "Resonance On", "RESONANCE", B, "", 0, 1, 0, false, "", true },
    { "bc_on", "Bus Comp On", "BUS COMP", B, "", 0, 1, 0, false, "", true },
    { "mb_on", "Multiband On", "MULTIBAND", B, "", 0, 1, 0, false, "", true },
    { "tr_on", "Transient On", "TRANSIENT", B, "", 0, 1, 0, false, "", true },
    { "sa_on", "Saturation On", "SATURATION", B, "", 0, 1, 0, false, "", true },
    { "st_on", "Stereo On", "STEREO", B, "", 0, 1, 0, false, "", true },
    { "cl_on", "Clipper On", "CLIPPER", B, "", 0, 1, 0, false, "", true },
    { "eq_hp_on", "EQ HP On", "HP", B, "", 0, 1, 0, false, "", true },
    { "eq_hp_f", "EQ HP Freq", "FREQ", F, "Hz", 10, 400, 22, true, "", true },
    { "eq_hp_sl", "EQ HP Slope", "SLOPE", C, "", 0, 3, 2, false, "6 dB/oct|12 dB/oct|24 dB/oct|48 dB/oct", true },
    { "eq_ls_g", "EQ Low Gain", "LOW", F, "dB", -12, 12, 0, false, "", true },
    { "eq_ls_f", "EQ Low Freq", "FREQ", F, "Hz", 20, 600, 100, true, "", true },
    { "eq_ls_q", "EQ Low Q", "SHAPE", F, "plain", 0.3, 1.5, 0.6, true, "", true },
    { "eq_ls_ms", "EQ Low Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "eq_b1_g", "EQ B1 Gain", "BELL 1", F, "dB", -12, 12, 0, false, "", true },
    { "eq_b1_f", "EQ B1 Freq", "FREQ", F, "Hz", 20, 20000, 250, true, "", true },
    { "eq_b1_q", "EQ B1 Q", "Q", F, "plain", 0.2, 8, 0.8, true, "", true },
    { "eq_b1_ms", "EQ B1 Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "eq_b2_g", "EQ B2 Gain", "BELL 2", F, "dB", -12, 12, 0, false, "", true },
    { "eq_b2_f", "EQ B2 Freq", "FREQ", F, "Hz", 20, 20000, 1000, true, "", true },
    { "eq_b2_q", "EQ B2 Q", "Q", F, "plain", 0.2, 8, 0.8, true, "", true },
    { "eq_b2_ms", "EQ B2 Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "eq_b3_g", "EQ B3 Gain", "BELL 3", F, "dB", -12, 12, 0, false, "", true },
    { "eq_b3_f", "EQ B3 Freq", "FREQ", F, "Hz", 20, 20000, 3500, true, "", true },
    { "eq_b3_q", "EQ B3 Q", "Q", F, "plain", 0.2, 8, 0.8, true, "", true },
    { "eq_b3_ms", "EQ B3 Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "eq_hs_g", "EQ High Gain", "HIGH", F, "dB", -12, 12, 0, false, "", true },
    { "eq_hs_f", "EQ High Freq", "FREQ", F, "Hz", 1000, 20000, 9000, true, "", true },
    { "eq_hs_q", "EQ High Q", "SHAPE", F, "plain", 0.3, 1.5, 0.6, true, "", true },
    { "eq_hs_ms", "EQ High Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "eq_lp_on", "EQ LP On", "LP", B, "", 0, 1, 0, false, "", true },
    { "eq_lp_f", "EQ LP Freq", "FREQ", F, "Hz", 2000, 22000, 18000, true, "", true },
    { "eq_lp_sl", "EQ LP Slope", "SLOPE", C, "", 0, 3, 1, false, "6 dB/oct|12 dB/oct|24 dB/oct|48 dB/oct", true },
    { "de_1_on", "DynEQ 1 On", "BAND 1", B, "", 0, 1, 0, false, "", true },
    { "de_1_type", "DynEQ 1 Type", "TYPE", C, "", 0, 2, 0, false, "Bell|Low shelf|High shelf", true },
    { "de_1_f", "DynEQ 1 Freq", "FREQ", F, "Hz", 20, 20000, 60, true, "", true },
    { "de_1_q", "DynEQ 1 Q", "Q", F, "plain", 0.3, 8, 1.5, true, "", true },
    { "de_1_thr", "DynEQ 1 Threshold", "THRESH", F, "dB", -60, 0, -30, false, "", true },
    { "de_1_rng", "DynEQ 1 Range", "RANGE", F, "dB", -18, 12, -3, false, "", true },
    { "de_1_att", "DynEQ 1 Attack", "ATTACK", F, "ms", 0.5, 100, 10, true, "", true },
    { "de_1_rel", "DynEQ 1 Release", "RELEASE", F, "ms", 10, 1000, 120, true, "", true },
    { "de_1_ms", "DynEQ 1 Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "de_2_on", "DynEQ 2 On", "BAND 2", B, "", 0, 1, 0, false, "", true },
    { "de_2_type", "DynEQ 2 Type", "TYPE", C, "", 0, 2, 0, false, "Bell|Low shelf|High shelf", true },
    { "de_2_f", "DynEQ 2 Freq", "FREQ", F, "Hz", 20, 20000, 300, true, "", true },
    { "de_2_q", "DynEQ 2 Q", "Q", F, "plain", 0.3, 8, 1.5, true, "", true },
    { "de_2_thr", "DynEQ 2 Threshold", "THRESH", F, "dB", -60, 0, -30, false, "", true },
    { "de_2_rng", "DynEQ 2 Range", "RANGE", F, "dB", -18, 12, -3, false, "", true },
    { "de_2_att", "DynEQ 2 Attack", "ATTACK", F, "ms", 0.5, 100, 10, true, "", true },
    { "de_2_rel", "DynEQ 2 Release", "RELEASE", F, "ms", 10, 1000, 120, true, "", true },
    { "de_2_ms", "DynEQ 2 Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "de_3_on", "DynEQ 3 On", "BAND 3", B, "", 0, 1, 0, false, "", true },
    { "de_3_type", "DynEQ 3 Type", "TYPE", C, "", 0, 2, 0, false, "Bell|Low shelf|High shelf", true },
    { "de_3_f", "DynEQ 3 Freq", "FREQ", F, "Hz", 20, 20000, 3000, true, "", true },
    { "de_3_q", "DynEQ 3 Q", "Q", F, "plain", 0.3, 8, 1.5, true, "", true },
    { "de_3_thr", "DynEQ 3 Threshold", "THRESH", F, "dB", -60, 0, -30, false, "", true },
    { "de_3_rng", "DynEQ 3 Range", "RANGE", F, "dB", -18, 12, -3, false, "", true },
    { "de_3_att", "DynEQ 3 Attack", "ATTACK", F, "ms", 0.5, 100, 10, true, "", true },
    { "de_3_rel", "DynEQ 3 Release", "RELEASE", F, "ms", 10, 1000, 120, true, "", true },
    { "de_3_ms", "DynEQ 3 Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "de_4_on", "DynEQ 4 On", "BAND 4", B, "", 0, 1, 0, false, "", true },
    { "de_4_type", "DynEQ 4 Type", "TYPE", C, "", 0, 2, 0, false, "Bell|Low shelf|High shelf", true },
    { "de_4_f", "DynEQ 4 Freq", "FREQ", F, "Hz", 20, 20000, 9000, true, "", true },
    { "de_4_q", "DynEQ 4 Q", "Q", F, "plain", 0.3, 8, 1.5, true, "", true },
    { "de_4_thr", "DynEQ 4 Threshold", "THRESH", F, "dB", -60, 0, -30, false, "", true },
    { "de_4_rng", "DynEQ 4 Range", "RANGE", F, "dB", -18, 12, -3, false, "", true },
    { "de_4_att", "DynEQ 4 Attack", "ATTACK", F, "ms", 0.5, 100, 10, true, "", true },
    { "de_4_rel", "DynEQ 4 Release", "RELEASE", F, "ms", 10, 1000, 120, true, "", true },
    { "de_4_ms", "DynEQ 4 Channel", "CHANNEL", C, "", 0, 2, 0, false, "Stereo|Mid|Side", true },
    { "rs_depth", "Resonance Depth", "DEPTH", F, "dB", 0, 12, 4, false, "", true },
    { "rs_sharp", "Resonance Sharpness", "SHARPNESS", F, "%", 0, 100, 50, false, "", true },
    { "rs_sel", "Resonance Selectivity", "SELECTIVE", F, "%", 0, 100, 50, false, "", true },
    { "rs_speed", "Resonance Speed", "SPEED", F, "%", 0, 100, 50, false, "", true },
    { "rs_lo", "Resonance Low", "LOW", F, "Hz", 20, 8000, 200, true, "", true },
    { "rs_hi", "Resonance High", "HIGH", F, "Hz", 1000, 20000, 12000, true, "", true },
    { "rs_ms", "Resonance Channel", "CHANNEL", C, "", 0, 1, 0, false, "Linked|Mid / Side", true },
    { "bc_thr", "Comp Threshold", "THRESH", F, "dB", -40, 0, -18, false, "", true },
    { "bc_rat", "Comp Ratio", "RATIO", F, "ratio", 1.2, 10, 2, true, "", true },
    { "bc_att", "Comp Attack", "ATTACK", F, "ms", 0.1, 30, 10, true, "", true },
    { "bc_rel", "Comp Release", "RELEASE", F, "ms", 40, 1500, 300, true, "", true },
    { "bc_relmode", "Comp Release Mode", "RELEASE MODE", C, "", 0, 6, 1, false, "Time|Auto|1/32|1/16|1/8|1/4|1/2", true },
    { "bc_knee", "Comp Knee", "KNEE", C, "", 0, 2, 1, false, "Hard|Medium|Soft", true },
    { "bc_sc", "Comp SC HP", "SC HP", F, "Hz/off", 20, 400, 90, true, "", true },
    { "bc_rng", "Comp Range", "RANGE", F, "dB", 1, 24, 12, false, "", true },
    { "bc_mk", "Comp Makeup", "MAKEUP", F, "dB", -6, 18, 0, false, "", true },
    { "bc_mix", "Comp Mix", "MIX", F, "%", 0, 100, 100, false, "", true },
    { "mb_x1", "MB Low X", "LOW X", F, "Hz", 40, 500, 120, true, "", true },
    { "mb_x2", "MB High X", "HIGH X", F, "Hz", 1000, 12000, 5000, true, "", true },
    { "mb_lo_thr", "MB Low Threshold", "THRESH", F, "dB", -50, 0, -20, false, "", true },
    { "mb_lo_rat", "MB Low Ratio", "RATIO", F, "ratio", 1, 8, 2, true, "", true },
    { "mb_lo_att", "MB Low Attack", "ATTACK", F, "ms", 0.5, 100, 25, true, "", true },
    { "mb_lo_rel", "MB Low Release", "RELEASE", F, "ms", 20, 1000, 200, true, "", true },
    { "mb_lo_g", "MB Low Gain", "GAIN", F, "dB", -12, 12, 0, false, "", true },
    { "mb_mi_thr", "MB Mid Threshold", "THRESH", F, "dB", -50, 0, -20, false, "", true },
    { "mb_mi_rat", "MB Mid Ratio", "RATIO", F, "ratio", 1, 8, 2, true, "", true },
    { "mb_mi_att", "MB Mid Attack", "ATTACK", F, "ms", 0.5, 100, 10, true, "", true },
    { "mb_mi_rel", "MB Mid Release", "RELEASE", F, "ms", 20, 1000, 150, true, "", true },
    { "mb_mi_g", "MB Mid Gain", "GAIN", F, "dB", -12, 12, 0, false, "", true },
    { "mb_hi_thr", "MB High Threshold", "THRESH", F, "dB", -50, 0, -20, false, "", true },
    { "mb_hi_rat", "MB High Ratio", "RATIO", F, "ratio", 1, 8, 2, true, "", true },
    { "mb_hi_att", "MB High Attack", "ATTACK", F, "ms", 0.5, 100, 2, true, "", true },
    { "mb_hi_rel", "MB High Release", "RELEASE", F, "ms", 20, 1000, 80, true, "", true },
    { "mb_hi_g", "MB High Gain", "GAIN", F, "dB", -12, 12, 0, false, "", true },
    { "tr_x", "Transient Split", "SPLIT", F, "Hz", 60, 1000, 150, true, "", true },
    { "tr_la", "Transient Low Attack", "LOW ATTACK", F, "+-%", -100, 100, 0, false, "", true },
    { "tr_ls", "Transient Low Sustain", "LOW SUSTAIN", F, "+-%", -100, 100, 0, false, "", true },
    { "tr_ha", "Transient High Attack", "HIGH ATTACK", F, "+-%", -100, 100, 0, false, "", true },
    { "tr_hs", "Transient High Sustain", "HIGH SUSTAIN", F, "+-%", -100, 100, 0, false, "", true },
    { "sa_type", "Saturation Type", "TYPE", C, "", 0, 2, 0, false, "Tape|Tube|Transformer", true },
    { "sa_drive", "Saturation Drive", "DRIVE", F, "dB", 0, 24, 6, false, "", true },
    { "sa_tone", "Saturation Tone", "TONE", F, "+-%", -100, 100, 0, false, "", true },
    { "sa_x", "Saturation Clean Below", "CLEAN BELOW", F, "Hz/off", 20, 400, 20, true, "", true },
    { "sa_mix", "Saturation Mix", "MIX", F, "%", 0, 100, 100, false, "", true },
    { "sa_trim", "Saturation Trim", "TRIM", F, "dB", -12, 12, 0, false, "", true },
    { "st_mono", "Stereo Mono Below", "MONO BELOW", F, "Hz/off", 20, 400, 120, true, "", true },
    { "st_x1", "Stereo Low X", "LOW X", F, "Hz", 80, 1000, 250, true, "", true },
    { "st_x2", "Stereo High X", "HIGH X", F, "Hz", 1000, 10000, 3000, true, "", true },
    { "st_wl", "Stereo Low Width", "LOW WIDTH", F, "%", 0, 200, 100, false, "", true },
    { "st_wm", "Stereo Mid Width", "MID WIDTH", F, "%", 0, 200, 100, false, "", true },
    { "st_wh", "Stereo High Width", "HIGH WIDTH", F, "%", 0, 200, 100, false, "", true },
    { "st_bal", "Stereo Balance", "BALANCE", F, "+-%", -100, 100, 0, false, "", true },
    { "cl_ceil", "Clipper Ceiling", "CEILING", F, "dB", -24, 0, -1, false, "", true },
    { "cl_soft", "Clipper Softness", "SOFTNESS", F, "%", 0, 100, 50, false, "", true },
    { "cl_drive", "Clipper Drive", "DRIVE", F, "dB", 0, 12, 0, false, "", true },
};
// clang-format on

vl::TextKind textKindOf (const std::string& unit)
{
    using K = vl::TextKind;
    // The argument is a std::string, so == compares characters; with two const char pointers it
    // would compare addresses.
    if (unit == "dB") return K::dB;
    if (unit == "Hz") return K::hz;
    if (unit == "Hz/off") return K::hzOff;
    if (unit == "ms") return K::ms;
    if (unit == "%") return K::percent;
    if (unit == "+-%") return K::signedPercent;
    if (unit == "ratio") return K::ratio;
    if (unit == "plain") return K::plain;
    // Choice and bool rows arrive here with their empty unit. A misspelt unit on a float row would
    // end here too and show up as a textKind mismatch in the table test.
    return K::none;
}

// Maps the local letter to the library's type; whatever is neither F nor C counts as Bool, so a
// new enumerator would need its own case here.
vl::ParamType paramTypeOf (Type t)
{
    return t == F ? vl::ParamType::Float : (t == C ? vl::ParamType::Choice : vl::ParamType::Bool);
}

// Taken from the array itself, so the loops follow the data. The cast to int matches the signed
// loop counters and the int-based JUCE calls.
constexpr int kRows = (int) (sizeof (kExpected) / sizeof (kExpected[0]));

// Goes through both tables in step and compares them field by field. EXPECT is used inside the
// loop so that one run reports all the differing fields, not just the first.
TEST (ParameterData, TableRowsMatchTheWrittenOutDefinition)
{
    // Pins the count at compile time: adding or dropping a row in kExpected stops the build until
    // this number is changed on purpose.
    static_assert (kRows == 129);
    // Has to be fatal, because the loop indexes the real table with the row count of the expected
    // one.
    ASSERT_EQ (vl::kNumParameters, kRows);
    for (int i = 0; i < kRows; ++i)
    {
        const auto& e = kExpected[i];
        const auto& row = vl::kParameterTable[(size_t) i];
        // Adds the position and id to each failure inside this iteration, for example "row 13
        // eq_hp_f"; the plain comparisons below would not say which row they belong to.
        SCOPED_TRACE (juce::String ("row ") + juce::String (i) + " " + e.id);
        // STREQ compares the characters. EXPECT_EQ on two C strings would compare pointers, which
        // differ even for equal text in separate arrays.
        EXPECT_STREQ (row.id, e.id);
        EXPECT_STREQ (row.name, e.name);
        EXPECT_STREQ (row.caption, e.caption);
        EXPECT_EQ (row.type, paramTypeOf (e.type));
        EXPECT_EQ (row.textKind, textKindOf (e.unit));
        // The expected value goes through float first so that both sides carry the same rounding.
        // For eq_ls_q, 0.3 becomes about 0.300000012 as a float, which would not equal the double
        // 0.3. With the cast the comparison can be exact, without a tolerance.
        EXPECT_EQ ((double) row.minimum, (double) (float) e.minimum);
        EXPECT_EQ ((double) row.maximum, (double) (float) e.maximum);
        EXPECT_EQ ((double) row.defaultValue, (double) (float) e.defaultValue);
        EXPECT_EQ (row.logarithmic, e.logarithmic);
        EXPECT_STREQ (row.choices, e.choices);
        EXPECT_EQ (row.automatable, e.automatable);
        // Checks the lookup in the other direction, from id to position. It also catches
        // duplicates: two rows with the same id would get the same index back, and one of them
        // would fail.
        EXPECT_EQ (vl::findParameterIndex (e.id), i);
    }
}

// Reads a freshly constructed ParamSet by index, so both its initial values and its index order
// are tested. Choices and bools come back as numbers too: index 14, eq_hp_sl, must give 2.
TEST (ParameterData, ParamSetDefaultsAreTheWrittenOutDefaults)
{
    const vl::ParamSet p;
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ ((double) p.get (i), (double) (float) kExpected[i].defaultValue) << kExpected[i].id;
}

// The smallest processor that can own a parameter tree.
class ParameterOwner final : public juce::AudioProcessor
{
public:
    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "owner"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Overriding this float version would hide the base class's double-precision overload of the
    // same name; the using declaration above keeps both visible.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    // Returning null agrees with hasEditor() answering false; the two have to be changed together.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // One program with index 0 as the current one, so the count and getCurrentProgram() agree.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// Builds the real layout into a processor and checks what a host would see, first the properties
// common to all parameters, then those of the concrete JUCE class for each type.
TEST (ParameterData, HostParametersMatchTheWrittenOutDefinition)
{
    // Declared before the tree because the tree keeps a reference to it; locals are destroyed in
    // reverse order, so the processor outlives the tree.
    ParameterOwner owner;
    // The constructor hands the parameters from the layout to the processor, which is why they can
    // be read from owner afterwards. The nullptr means there is no undo manager.
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "PARAMS", vl::createParameterLayout());
    const auto& params = owner.getParameters();
    // Stops here on a wrong count, as the loop uses the same i for kExpected and for the
    // processor's list.
    ASSERT_EQ (params.size(), kRows);

    for (int i = 0; i < kRows; ++i)
    {
        const auto& e = kExpected[i];
        SCOPED_TRACE (juce::String ("parameter ") + juce::String (i) + " " + e.id);
        // The processor lists its parameters by a general base class; the ID and the value range
        // need the ranged type.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        // Fatal because p is dereferenced from here on.
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), juce::String (e.id));
        EXPECT_EQ (p->getVersionHint(), 1);
        // The argument is the maximum length; 1000 is far longer than the names, so nothing is cut
        // off before the comparison.
        EXPECT_EQ (p->getName (1000), juce::String (e.name));
        EXPECT_EQ (p->isAutomatable(), e.automatable);
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        // The label is expected to be empty even where the row has a unit such as dB or Hz.
        EXPECT_TRUE (p->getLabel().isEmpty());

        const auto& range = p->getNormalisableRange();
        EXPECT_EQ ((double) range.start, (double) (float) e.minimum);
        EXPECT_EQ ((double) range.end, (double) (float) e.maximum);
        // getDefaultValue() is normalised to 0..1, so it is converted back to real units first.
        // That round trip costs some precision, hence the tolerance: relative for large values
        // (0.18 Hz for 18000) and a flat 1e-5 for defaults of magnitude 1 or less, where a
        // relative one would shrink to nothing at 0.
        EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), e.defaultValue, 1.0e-5 * std::max (1.0, std::abs (e.defaultValue)));

        if (e.type == F)
        {
            // The mid position: the geometric mean on a log row, the middle on a linear one.
            const double middle = e.logarithmic ? std::sqrt (e.minimum * e.maximum) : 0.5 * (e.minimum + e.maximum);
            // For eq_hp_f this expects sqrt(10 * 400), about 63.25, and for "in" it expects 0. The
            // tolerance scales with the maximum, so rows that end at 0, such as cl_ceil from -24
            // to 0, must hit their middle of -12 exactly.
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), middle, 1.0e-5 * std::abs (e.maximum));
            // The opposite direction is checked separately, since a custom mapping has two
            // functions that must be inverses of each other.
            EXPECT_NEAR (range.convertTo0to1 ((float) middle), 0.5, 1.0e-5);
            // An interval of 0 means the range doesn't snap to steps, so the host can set
            // in-between values.
            EXPECT_EQ (range.interval, 0.0f);
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
        }
        else if (e.type == C)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (choice, nullptr);
            // Joining with the same separator as the expected string tests the texts, their number
            // and their order in one comparison.
            EXPECT_EQ (choice->choices.joinIntoString ("|"), juce::String (e.choices));
            // Nothing has changed the parameter since it was built, so its current index is still
            // the default one.
            EXPECT_EQ (choice->getIndex(), (int) e.defaultValue);
        }
        else
        {
            auto* toggle = dynamic_cast<juce::AudioParameterBool*> (p);
            ASSERT_NE (toggle, nullptr);
            // Turns the numeric default of 0 or 1 into a bool with the threshold halfway between.
            EXPECT_EQ (toggle->get(), e.defaultValue > 0.5);
        }
    }
}

} // namespace
