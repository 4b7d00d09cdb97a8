/*
 * Checks the way from a control's id to its help text: the id is first reduced to its family's
 * row, then looked up in the table. The tests cover the reduction, some texts word for word, ids
 * that must find nothing, and the table itself. The last one walks the page model, so a knob or
 * window given a new parameter also needs a table row.
 */
#include "core/ParamTable.h"
#include "ui/HelpTexts.h"
#include "ui/PageModel.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using vl::ui::helpText;

TEST (HelpTexts, BandSpecificIdsShareTheirFamilysRow)
{
    // The band part is dropped and the rest kept: de_3_rng becomes de_rng and mb_hi_g becomes
    // mb_g, while eq_b2_q loses only its digit and becomes eq_b_q. The digit in mb_x2 is not a
    // band, so that id stays whole, and an id already in shared form is unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "de_3_rng", "de_rng" }, { "de_4_on", "de_on" }, { "de_2_thr", "de_thr" },
        { "mb_hi_g", "mb_g" }, { "mb_mi_thr", "mb_thr" }, { "mb_lo_rel", "mb_rel" },
        { "eq_b2_q", "eq_b_q" }, { "eq_b3_ms", "eq_b_ms" }, { "eq_b1_g", "eq_b_g" },
        { "mb_x2", "mb_x2" }, { "eq_b_g", "eq_b_g" }, { "listen", "listen" },
    };
    for (const auto& [id, shared] : cases)
    {
        EXPECT_EQ (vl::ui::normaliseHelpId (id), shared) << id;
        EXPECT_TRUE (helpText (id).isNotEmpty()) << id;
        EXPECT_EQ (helpText (id), helpText (shared)) << id;
    }
}

TEST (HelpTexts, RowsReadAsWritten)
{
    EXPECT_EQ (helpText ("de_3_rng"), "The most it may change: negative cuts when loud, positive boosts when loud.");
    EXPECT_EQ (helpText ("mb_hi_g"), "Band level after compression.");
    EXPECT_EQ (helpText ("eq_b2_q"), "Bell width. Lower is broader; broad moves sound more natural on a bus.");
    EXPECT_EQ (helpText ("mb_x2"), "Crossover between the mid and high bands.");
    EXPECT_EQ (helpText ("trim"), "Sets OUTPUT so the loudest true peak since the last reset lands on the target. Shift-click resets the meters only.");
    EXPECT_EQ (helpText ("cl_drive"), "Pushes the mix into the clipper.");
}

TEST (HelpTexts, UnknownIdsAndOtherCasesFindNothing)
{
    // Lookup is case-sensitive, and a band prefix without a parameter after it, such as eq_b or
    // mb_lo, is no id of its own.
    for (const char* id : { "rs_on", "a3", "", "LISTEN", "Listen", "De_thr", "eq_b", "mb_lo" })
        EXPECT_EQ (helpText (id), "") << id;
}

TEST (HelpTexts, TableHasUniqueIds)
{
    std::set<juce::String> ids;
    for (const auto& row : vl::ui::kHelpTable)
    {
        // insert reports false in second when the id is already in the set, which names the
        // duplicate row.
        EXPECT_TRUE (ids.insert (row.id).second) << row.id;
        EXPECT_TRUE (juce::String (row.text).endsWithChar ('.')) << row.id;
    }
    // An exact count, so adding or removing a row means changing this number too.
    EXPECT_EQ (ids.size(), 95u);
}

// Whatever a page puts under the knobs or in its windows has something to say.
TEST (HelpTexts, EveryPageAssignedParameterHasHelp)
{
    // Runs the nine module pages with seven bands each, as many as the EQ has. Pages with fewer
    // bands clamp the index and are merely checked again.
    for (int page = 0; page < 9; ++page)
        for (int band = 0; band < 7; ++band)
        {
            const auto a = vl::ui::pageAssignment (page, band);
            juce::StringArray ids (a.knobs.data(), (int) a.knobs.size());
            ids.add (a.winA);
            ids.add (a.winB);
            for (const auto& id : ids)
                if (id.isNotEmpty())
                {
                    // The id must be a real parameter as well, which catches a misspelt id in the
                    // page model.
                    EXPECT_NE (vl::findParameterRow (id.toStdString()), nullptr) << id;
                    EXPECT_TRUE (helpText (id).isNotEmpty()) << id;
                }
        }
}
} // namespace
