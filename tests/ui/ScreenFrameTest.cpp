/*
 * Checks the arithmetic behind the screen's graph without a processor or a component. A
 * ScreenLayout turns frequencies and dB into points, buildHandles places a page's nodes with it,
 * handleAt picks the node under a point, and nodeDragValues turns a node id and a point back into
 * parameter ids and values. The id links these steps: what buildHandles puts in a handle is what
 * nodeDragValues and nodeGainToZero take. Each test builds its own layout, so the order of the
 * tests does not matter.
 */
#include "ui/Palette.h"
#include "ui/ScreenLayout.h"
#include "ui/ScreenNodes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vl::ui;

// The log axis puts 20 Hz, 200 Hz, 2 kHz and 20 kHz at equal steps and holds
// outside values at the edges; the gain axis overshoots by at most 5 %; the
// level axis runs 0 to -90 dB down the graph.
TEST (ScreenAxes, MapFrequencyGainAndLevel)
{
    const ScreenLayout layout;
    const auto& g = layout.graph;
    EXPECT_FLOAT_EQ (layout.freqToX (20.0), g.getX());
    // The axis spans three decades, so 200 Hz, one decade above 20 Hz, lies at one third of the
    // width.
    EXPECT_FLOAT_EQ (layout.freqToX (200.0), g.getX() + g.getWidth() / 3.0f);
    EXPECT_FLOAT_EQ (layout.freqToX (2000.0), g.getX() + 2.0f * g.getWidth() / 3.0f);
    EXPECT_FLOAT_EQ (layout.freqToX (20000.0), g.getRight());
    EXPECT_FLOAT_EQ (layout.freqToX (5.0), g.getX());
    // Zero has no finite logarithm, so the mapping has to hold it at the left edge.
    EXPECT_FLOAT_EQ (layout.freqToX (0.0), g.getX());
    EXPECT_FLOAT_EQ (layout.freqToX (96000.0), g.getRight());

    EXPECT_FLOAT_EQ (layout.dbToY (0.0, 15.0), g.getCentreY());
    EXPECT_FLOAT_EQ (layout.dbToY (15.0, 15.0), g.getY());
    EXPECT_FLOAT_EQ (layout.dbToY (-15.0, 15.0), g.getBottom());
    // Half the height stands for 15 dB, so the 5 % overshoot is 0.75 dB: +40 dB is drawn where
    // +15.75 dB would be.
    EXPECT_FLOAT_EQ (layout.dbToY (40.0, 15.0), g.getY() - 0.05f * g.getHeight() / 2.0f);
    EXPECT_FLOAT_EQ (layout.dbToY (-40.0, 15.0), g.getBottom() + 0.05f * g.getHeight() / 2.0f);

    EXPECT_FLOAT_EQ (layout.levelToY (0.0), g.getY());
    EXPECT_FLOAT_EQ (layout.levelToY (-45.0), g.getCentreY());
    EXPECT_FLOAT_EQ (layout.levelToY (-90.0), g.getBottom());
    EXPECT_FLOAT_EQ (layout.levelToY (6.0), g.getY());
    EXPECT_FLOAT_EQ (layout.levelToY (-200.0), g.getBottom());

    // A drag's inverse mapping returns where the axes put a value.
    for (double hz : { 20.0, 63.0, 1000.0, 15000.0 })
        EXPECT_NEAR (layout.xToFreq (layout.freqToX (hz)), hz, hz * 1.0e-5);
    EXPECT_NEAR (layout.yToDb (layout.dbToY (-7.5, 15.0), 15.0), -7.5, 1.0e-4);
    // The way back has no overshoot: a point above the graph reads as exactly +15 dB.
    EXPECT_DOUBLE_EQ (layout.yToDb (g.getY() - 50.0f, 15.0), 15.0);

    EXPECT_FLOAT_EQ (ScreenLayout::forWidth (904.0f).titleRect.getWidth(), 876.0f);
}

// Two handles both within reach: the later in the list wins; exactly 10 units
// away is out of reach.
TEST (ScreenHandles, LaterHandleWinsWithinTenUnits)
{
    const std::vector<Handle> handles { { 100.0f, 100.0f, 0, "A", {} }, { 104.0f, 100.0f, 1, "B", {} },
                                        { 300.0f, 100.0f, 2, "C", {} } };
    // This point is 2 from both A and B, and the next one is nearer to A (5 against 9): list order
    // decides, not distance.
    EXPECT_EQ (handleAt (handles, { 102.0f, 100.0f }), 1);
    EXPECT_EQ (handleAt (handles, { 95.0f, 100.0f }), 1); // 9 from B
    EXPECT_EQ (handleAt (handles, { 93.0f, 100.0f }), 0); // 11 from B, 7 from A
    EXPECT_EQ (handleAt (handles, { 300.0f, 110.0f }), -1);
    EXPECT_EQ (handleAt (handles, { 300.0f, 109.9f }), 2);
    EXPECT_EQ (handleAt ({}, { 0.0f, 0.0f }), -1);

    // On the EQ page bells on one spot: the higher band index wins.
    vl::ParamSet p;
    // The lookup below aims at 0 dB, so it relies on the bells' default gains being zero.
    p.eq_b1_f = p.eq_b2_f = p.eq_b3_f = 1000.0f;
    const ScreenLayout layout;
    const auto eq = buildHandles (0, p, layout);
    // On this page a handle's id equals its place in the list, so the result can index it.
    EXPECT_EQ (eq[(size_t) handleAt (eq, { layout.freqToX (1000.0), layout.dbToY (0.0, 15.0) })].label, "3");
}

TEST (ScreenHandles, EachPageHasItsNodesAndColours)
{
    const ScreenLayout layout;
    vl::ParamSet p;
    p.eq_b2_g = 3.0f;
    p.eq_b2_ms = 2; // Side
    p.eq_hs_g = -0.04f; // below the 0.05 dB that makes a node active
    p.eq_hp_on = true;
    const auto eq = buildHandles (0, p, layout);
    // The checks below index up to 6, so a shorter list has to stop the test here.
    ASSERT_EQ (eq.size(), 7u);
    const char* labels[] = { "HP", "LS", "1", "2", "3", "HS", "LP" };
    for (size_t i = 0; i < eq.size(); ++i)
    {
        EXPECT_EQ (eq[i].id, (int) i);
        EXPECT_EQ (eq[i].label, labels[i]);
    }
    EXPECT_EQ (eq[0].colour, palette::gold);
    EXPECT_FLOAT_EQ (eq[0].y, layout.graph.getCentreY());
    // Bell 2 is active, yet Side gives it cyan instead of gold.
    EXPECT_EQ (eq[3].colour, palette::cyan);
    EXPECT_FLOAT_EQ (eq[3].y, layout.dbToY (3.0, 15.0));
    EXPECT_EQ (eq[5].colour, palette::grey);
    EXPECT_EQ (eq[6].colour, palette::grey);

    p.de_2_on = true;
    p.de_2_rng = -6.0f;
    p.de_2_f = 250.0f;
    const auto dyn = buildHandles (1, p, layout);
    ASSERT_EQ (dyn.size(), 4u);
    EXPECT_EQ (dyn[1].label, "2");
    EXPECT_FLOAT_EQ (dyn[1].x, layout.freqToX (250.0));
    // The range is drawn on the EQ's 15 dB scale: -6 dB lies 6/15 = 0.4 of the half height below
    // the centre.
    EXPECT_FLOAT_EQ (dyn[1].y, layout.dbToY (-6.0, 15.0));
    EXPECT_EQ (dyn[1].colour, palette::gold);
    EXPECT_EQ (dyn[0].colour, palette::grey);

    const auto resonance = buildHandles (2, p, layout);
    ASSERT_EQ (resonance.size(), 2u);
    // Ids start at 20 here and at 10 on the multiband page, so on these pages an id is not a list
    // index.
    EXPECT_EQ (resonance[0].id, 20);
    EXPECT_EQ (resonance[1].label, "HI");
    // These nodes carry a frequency only, so their height is fixed, 10 units above the graph's
    // bottom.
    EXPECT_FLOAT_EQ (resonance[1].y, layout.graph.getBottom() - 10.0f);
    const auto multiband = buildHandles (4, p, layout);
    ASSERT_EQ (multiband.size(), 2u);
    EXPECT_EQ (multiband[1].id, 11);
    EXPECT_FLOAT_EQ (multiband[0].x, layout.freqToX (p.mb_x1));
    for (int page : { -1, 3, 5, 6, 7, 8, 99 })
        EXPECT_TRUE (buildHandles (page, p, layout).empty()) << page;
}

// Where a drag puts the values before the parameters' own ranges: frequency
// from x, gain to 0.1 dB within +-15, range to 0.5 dB within -18 ... +12.
TEST (ScreenHandles, DragValuesAreClampedAndRounded)
{
    const ScreenLayout layout;
    const auto& g = layout.graph;
    const float midX = g.getCentreX();

    const auto eqAbove = nodeDragValues (0, 2, { midX, g.getY() - 100.0f }, layout);
    ASSERT_EQ (eqAbove.size(), 2u);
    EXPECT_EQ (eqAbove[0].parameterId, "eq_b1_f");
    // Half way along a log axis is the geometric mean: 20 * sqrt (1000) is about 632.5 Hz.
    EXPECT_NEAR (eqAbove[0].value, 20.0 * std::pow (1000.0, 0.5), 0.01);
    EXPECT_EQ (eqAbove[1].parameterId, "eq_b1_g");
    EXPECT_FLOAT_EQ (eqAbove[1].value, 15.0f);
    EXPECT_FLOAT_EQ (nodeDragValues (0, 1, { midX, g.getBottom() + 40.0f }, layout)[1].value, -15.0f);
    EXPECT_FLOAT_EQ (nodeDragValues (0, 5, { midX, layout.dbToY (4.26, 15.0) }, layout)[1].value, 4.3f);
    EXPECT_FLOAT_EQ (nodeDragValues (0, 0, { g.getX() - 30.0f, 0.0f }, layout)[0].value, 20.0f);
    EXPECT_EQ (nodeDragValues (0, 0, { midX, 0.0f }, layout).size(), 1u); // HP: frequency only
    EXPECT_FLOAT_EQ (nodeDragValues (0, 6, { g.getRight() + 30.0f, 0.0f }, layout)[0].value, 20000.0f);

    const auto dynTop = nodeDragValues (1, 3, { midX, g.getY() }, layout);
    ASSERT_EQ (dynTop.size(), 2u);
    EXPECT_EQ (dynTop[0].parameterId, "de_4_f");
    EXPECT_EQ (dynTop[1].parameterId, "de_4_rng");
    EXPECT_FLOAT_EQ (dynTop[1].value, 12.0f);
    // The graph ends at -15 dB, so its bottom edge gives -15 and the -18 limit does not come into
    // play.
    EXPECT_FLOAT_EQ (nodeDragValues (1, 0, { midX, g.getBottom() }, layout)[1].value, -15.0f);
    // -0.4 / 0.5 = -0.8 rounds to -1 step, which is -0.5 dB.
    EXPECT_FLOAT_EQ (nodeDragValues (1, 0, { midX, layout.dbToY (-0.4, 15.0) }, layout)[1].value, -0.5f);

    EXPECT_EQ (nodeDragValues (2, 21, { midX, 0.0f }, layout)[0].parameterId, "rs_hi");
    EXPECT_EQ (nodeDragValues (4, 10, { midX, 0.0f }, layout)[0].parameterId, "mb_x1");
    EXPECT_TRUE (nodeDragValues (3, 0, { midX, 0.0f }, layout).empty());

    // Id 3 is bell 2. An empty result means there is nothing to zero: HP and LP have no gain, and
    // a dynamic EQ range is not reset this way.
    EXPECT_EQ (nodeGainToZero (0, 3), "eq_b2_g");
    EXPECT_TRUE (nodeGainToZero (0, 0).isEmpty());
    EXPECT_TRUE (nodeGainToZero (0, 6).isEmpty());
    EXPECT_TRUE (nodeGainToZero (1, 2).isEmpty());
}

} // namespace
