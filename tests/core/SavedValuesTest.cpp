/*
 * Checks how saved settings are read back from ValueTree properties, which hold plain text once a
 * tree has been through XML. The single-value readers return an empty optional for text they do
 * not accept. The parameter readers build on such values: a bad entry leaves the target as it was
 * or falls back to a default, and a number out of range is clamped. Round trips through XML text
 * show that good values survive unchanged.
 */
#include "core/ParamSetXml.h"
#include "core/TreeValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{

TEST (TreeValues, NumbersFollowAStrictGrammar)
{
    // The comparison below is exact, so parsing must give the very double the compiler makes of
    // the same literal.
    const std::pair<const char*, double> good[] = {
        { "0", 0.0 }, { "-3.0", -3.0 }, { "+2.5", 2.5 }, { ".5", 0.5 }, { "5.", 5.0 }, { "1.0e6", 1.0e6 },
        { "1.5E-005", 1.5e-5 }, { "-0.1000000014901161", -0.1000000014901161 },
    };
    for (const auto& [text, value] : good)
    {
        const auto read = vl::parseNumber (text);
        ASSERT_TRUE (read.has_value()) << text;
        EXPECT_EQ (*read, value) << text;
    }
    // 1e1000 is beyond the double range. The run of nines is plain digits and far inside that
    // range, yet it is refused too.
    for (const char* bad : { "", " 1", "1 ", "nan", "inf", "-inf", "1e999999999999", "1e1000", "1e", "e5", ".", "-",
                             "0x10", "1,5", "1..2", "++1", "99999999999999999999999999999999999999999999999999999999999999999" })
        EXPECT_FALSE (vl::parseNumber (bad).has_value()) << bad;
}

TEST (TreeValues, FloatsWrittenAsDoublesReadBackBitForBit)
{
    std::mt19937 random (7);
    std::uniform_int_distribution<uint32_t> bits;
    std::vector<float> values { 0.0f, -0.0f, 1.0f, 1.0e-45f, 3.4e38f, -1.17549435e-38f, 1.0e6f, 9.99999e5f, 1.0e-5f, 0.1f };
    for (int i = 0; i < 20000; ++i)
    {
        // Random bit patterns, not random values, spread the samples over all exponents, denormals
        // included. Patterns for NaN and infinity are dropped, as the reader refuses their text.
        const uint32_t b = bits (random);
        float f = 0.0f;
        std::memcpy (&f, &b, sizeof (f));
        if (std::isfinite (f))
            values.push_back (f);
    }

    for (const float f : values)
    {
        juce::ValueTree tree ("T");
        tree.setProperty ("v", (double) f, nullptr);
        // Through XML text, as a state or preset travels.
        const auto restored = juce::ValueTree::fromXml (tree.toXmlString());
        const auto read = vl::readFloat (restored, "v");
        ASSERT_TRUE (read.has_value()) << restored["v"].toString();
        // Bytes are compared because -0.0f == 0.0f would hide a lost sign.
        ASSERT_EQ (std::memcmp (&*read, &f, sizeof (f)), 0) << restored["v"].toString();
    }
}

TEST (TreeValues, IntsBoolsAndOrders)
{
    juce::ValueTree tree ("T");
    // Text in an int's place is neither rounded nor wrapped: 1.5 is no int, and 3e9 exceeds
    // 2147483647.
    tree.setProperty ("i", "12", nullptr).setProperty ("half", "1.5", nullptr).setProperty ("big", "3e9", nullptr);
    tree.setProperty ("b", true, nullptr).setProperty ("t", "TRUE", nullptr).setProperty ("x", "yes", nullptr);
    EXPECT_EQ (vl::readInt (tree, "i"), 12);
    EXPECT_FALSE (vl::readInt (tree, "half").has_value());
    EXPECT_FALSE (vl::readInt (tree, "big").has_value());
    EXPECT_FALSE (vl::readInt (tree, "absent").has_value());
    EXPECT_EQ (vl::readBool (tree, "b"), true);
    EXPECT_EQ (vl::readBool (tree, "t"), true);
    EXPECT_FALSE (vl::readBool (tree, "x").has_value());

    const vl::ChainOrder reversed { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    EXPECT_EQ (vl::orderFromText (vl::orderToText (reversed)), reversed);
    // An order must name each of 0 to 8 once. The last entry, 4294967304, is 2^32 + 8: cut to 32
    // bits it would become the missing 8 and pass.
    for (const char* bad : { "0,0,1,2,3,4,5,6,7", "0,1,2,3,4,5,6,7", "0,1,2,3,4,5,6,7,8,9", "0,1,2,3,4,5,6,7,x",
                             "0,1,2,3,4,5,6,7,9", "", "0,1,2,3,4,5,6,7,4294967304" })
        EXPECT_FALSE (vl::orderFromText (bad).has_value()) << bad;
}

TEST (ParamSetXml, WriteReadRoundTripKeepsAbsentAndClampsTheRest)
{
    vl::ParamSet written;
    written.bc_thr = -12.345678f;
    written.eq_b2_f = 2345.6789f;
    written.mode = 1;
    written.sa_type = 2;
    written.eq_on = true;
    juce::ValueTree tree ("P");
    vl::writeParamSet (written, tree);
    ASSERT_EQ (tree.getNumProperties(), vl::kNumParameters);
    EXPECT_EQ (tree.getPropertyName (0).toString(), "in") << "table order";

    vl::ParamSet read;
    vl::readParamSet (juce::ValueTree::fromXml (tree.toXmlString()), read);
    EXPECT_EQ (read, written);

    juce::ValueTree damaged ("P");
    damaged.setProperty ("bc_thr", "nan", nullptr).setProperty ("out", "99", nullptr).setProperty ("sa_type", "-7", nullptr);
    damaged.setProperty ("eq_hp_f", "1e30", nullptr).setProperty ("eq_lp_f", "1e300", nullptr).setProperty ("mode", "0.7", nullptr);
    // The target still holds the values from the first round trip, so an entry that is skipped
    // shows up as the written value and not as a reset.
    vl::readParamSet (damaged, read);
    EXPECT_EQ (read.bc_thr, written.bc_thr) << "not a number: kept";
    EXPECT_EQ (read.out, 24.0f);
    EXPECT_EQ (read.sa_type, 0);
    EXPECT_EQ (read.eq_hp_f, 400.0f);
    EXPECT_EQ (read.eq_lp_f, written.eq_lp_f) << "beyond float: kept";
    EXPECT_EQ (read.mode, 1);
    EXPECT_EQ (read.eq_b2_f, written.eq_b2_f) << "absent: kept";
}

TEST (ParamSetXml, CleanParameterStateFollowsTheCurrentTree)
{
    juce::ValueTree current ("PARAMS");
    for (const char* id : { "out", "in", "bc_thr", "mode" })
        current.appendChild (juce::ValueTree ("PARAM").setProperty ("id", id, nullptr).setProperty ("value", 0.0, nullptr), nullptr);

    // Repeats "in", damages "bc_thr", overshoots "mode", adds the unknown "zz" and gives "out"
    // under the wrong element name. The result still has the four children of the current tree, in
    // its order.
    auto stored = juce::ValueTree::fromXml (
        "<PARAMS><PARAM id=\"in\" value=\"1\"/><PARAM id=\"in\" value=\"3\"/><PARAM id=\"bc_thr\" value=\"nan\"/>"
        "<PARAM id=\"mode\" value=\"7\"/><PARAM id=\"zz\" value=\"1\"/><OTHER id=\"out\"/></PARAMS>");
    const auto clean = vl::cleanParameterState (stored, current);
    ASSERT_EQ (clean.getNumChildren(), 4);
    auto value = [&clean] (int i) { return (float) clean.getChild (i)["value"]; };
    EXPECT_EQ (clean.getChild (0)["id"].toString(), "out");
    EXPECT_EQ (value (0), 0.0f) << "no value stored: the default";
    EXPECT_EQ (value (1), 3.0f) << "the last one stored";
    // The current tree holds 0.0 here, so the fallback is the parameter's own default and not the
    // current value.
    EXPECT_EQ (value (2), -18.0f) << "not a number: the default";
    EXPECT_EQ (value (3), 1.0f) << "clamped";
}

} // namespace
