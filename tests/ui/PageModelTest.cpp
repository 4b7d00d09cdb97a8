/*
 * Pins down which parameters each page puts on the eight knobs and two windows for a chosen band,
 * and the captions of its band keys. pageAssignment is called with plain page and band numbers, so
 * the tests need neither an editor nor a processor. Band numbers out of range are clamped, and
 * unused slots hold empty strings.
 */
#include "ui/PageModel.h"

#include <gtest/gtest.h>

namespace
{
using vl::ui::pageAssignment;

// Copies the knob slots into a StringArray, so a whole page compares in one check, including the
// order and the unused slots.
juce::StringArray knobs (const vl::ui::PageAssignment& a) { return { a.knobs.data(), (int) a.knobs.size() }; }

TEST (PageModel, EqBandsChooseFrequencyShapeAndSwitch)
{
    // On the EQ page the first five knobs are the gains; knobs 5 and 6 and the window follow the
    // band.
    const auto hp = pageAssignment (0, 0);
    EXPECT_EQ (knobs (hp), juce::StringArray ({ "eq_ls_g", "eq_b1_g", "eq_b2_g", "eq_b3_g", "eq_hs_g", "eq_hp_f", "eq_hp_sl", "" }));
    EXPECT_EQ (hp.winA, "eq_hp_on");
    EXPECT_EQ (hp.winB, "");
    EXPECT_EQ (hp.bandCaptions, juce::StringArray ({ "HP", "LOW", "1", "2", "3", "HIGH", "LP" }));

    // Band 3 is the bell captioned "2", because HP and LOW come before the bells.
    const auto bell2 = pageAssignment (0, 3);
    EXPECT_EQ (bell2.knobs[5], "eq_b2_f");
    EXPECT_EQ (bell2.knobs[6], "eq_b2_q");
    EXPECT_EQ (bell2.winA, "eq_b2_ms");
    EXPECT_EQ (pageAssignment (0, 6).winA, "eq_lp_on");
    EXPECT_EQ (pageAssignment (0, 6).knobs[6], "eq_lp_sl");
    EXPECT_EQ (pageAssignment (0, 40).knobs[5], "eq_lp_f"); // clamped to the last band
}

TEST (PageModel, DynamicEqAndMultibandBandsRenameTheirIds)
{
    const auto de3 = pageAssignment (1, 2);
    EXPECT_EQ (knobs (de3), juce::StringArray ({ "de_3_f", "de_3_q", "de_3_thr", "de_3_rng", "de_3_att", "de_3_rel", "de_3_ms", "" }));
    EXPECT_EQ (de3.winA, "de_3_on");
    EXPECT_EQ (de3.winB, "de_3_type");
    // There are four bands, so 9 falls back to the last and -3 to the first; ids count from 1,
    // band numbers from 0.
    EXPECT_EQ (pageAssignment (1, 9).winA, "de_4_on");
    EXPECT_EQ (pageAssignment (1, -3).winA, "de_1_on");

    // The band picks lo, mi or hi for the first five knobs, while the crossovers mb_x1 and mb_x2
    // carry no band in their ids.
    const auto mid = pageAssignment (4, 1);
    EXPECT_EQ (knobs (mid), juce::StringArray ({ "mb_mi_thr", "mb_mi_rat", "mb_mi_att", "mb_mi_rel", "mb_mi_g", "mb_x1", "mb_x2", "" }));
    EXPECT_EQ (pageAssignment (4, 5).knobs[4], "mb_hi_g");
    EXPECT_EQ (mid.bandCaptions.size(), 3);
}

TEST (PageModel, FixedPages)
{
    const auto comp = pageAssignment (3, 0);
    EXPECT_EQ (knobs (comp), juce::StringArray ({ "bc_thr", "bc_rat", "bc_att", "bc_rel", "bc_sc", "bc_rng", "bc_mk", "bc_mix" }));
    EXPECT_EQ (comp.winA, "bc_relmode");
    EXPECT_EQ (comp.winB, "bc_knee");
    EXPECT_EQ (pageAssignment (2, 0).bandCaptions, juce::StringArray ({ "DELTA" }));
    EXPECT_EQ (pageAssignment (2, 0).winA, "rs_ms");
    EXPECT_EQ (pageAssignment (5, 0).knobs[4], "tr_x");
    EXPECT_EQ (pageAssignment (6, 0).winA, "sa_type");
    EXPECT_EQ (pageAssignment (7, 0).knobs[6], "st_bal");
    EXPECT_EQ (knobs (pageAssignment (8, 0)), juce::StringArray ({ "cl_ceil", "cl_soft", "cl_drive", "", "", "", "", "" }));
}

TEST (PageModel, OverviewAndLibraryLeaveEverythingUnassigned)
{
    for (int page : { vl::ui::kOverviewPage, vl::ui::kLibraryPage })
    {
        const auto a = pageAssignment (page, 0);
        for (const auto& id : a.knobs)
            EXPECT_EQ (id, "");
        EXPECT_EQ (a.winA, "");
        EXPECT_EQ (a.winB, "");
        EXPECT_TRUE (a.bandCaptions.isEmpty());
    }
    // Names follow the same numbering: -1 is the overview, modules start at 0, and a number far
    // past them reads as the presets page.
    EXPECT_EQ (vl::ui::pageName (-1), "OVERVIEW");
    EXPECT_EQ (vl::ui::pageName (1), "DYNAMIC EQ");
    EXPECT_EQ (vl::ui::pageName (99), "PRESETS");
}
} // namespace
