/*
 * Checks the genre lookup tables and the tonal target built on them: genre and style choose a
 * curve, a recipe bit can tilt it further, and a learned reference curve overrides the result.
 * Most expectations are offsets from the genre's own row, so retuning a row does not break the
 * tilt tests. The tilt test changes one settings object step by step, so its order matters.
 */
#include "analysis/GenreTables.h"
#include "analysis/ChainSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vl::test
{

TEST (GenreTables, OutOfRangeGenresUseTheEdgeRows)
{
    // Comparing addresses shows that an out-of-range genre yields the very same row object, not an
    // equal copy.
    EXPECT_EQ (&genreRow (9), &genreRow (kBreaksElectro));
    EXPECT_EQ (&genreRow (42), &genreRow (kBreaksElectro));
    EXPECT_EQ (&genreRow (-1), &genreRow (kHouse));
    EXPECT_EQ (genreName (12), "Breaks / Electro");
    EXPECT_EQ (genreName (-3), "House");
}

TEST (GenreTables, RowsAreShapedLikeTonalTargets)
{
    // Every target is 0 dB at 1 kHz (band 17) and falls over the top octaves.
    for (int g = 0; g < kNumGenres; ++g)
    {
        const auto& row = genreRow (g);
        EXPECT_EQ (row.target[17], 0.0f) << g;
        for (int b = 20; b < kNumBands; ++b)
            EXPECT_LT (row.target[(size_t)b], row.target[(size_t)b - 1]) << g << " " << b;
        EXPECT_GE (row.highPassHz, 18.0f);
        EXPECT_LT (row.resonanceLowHz, row.resonanceHighHz);
    }
}

TEST (GenreTables, StyleAndWarmthTilts)
{
    ChainSettings cs;
    cs.genre = kTechno;
    const auto base = [&] (int b) { return genreRow (kTechno).target[(size_t)b]; };
    const int b8k = 26, b2k = 20, b63 = 5;

    cs.style = kClean;
    EXPECT_FLOAT_EQ (tonalTarget (cs, b8k), base (b8k));
    cs.style = kWarm; // -0.6 per octave above 4 kHz: 8 kHz is one octave up
    EXPECT_NEAR (tonalTarget (cs, b8k), base (b8k) - 0.6f, 1.0e-5f);
    EXPECT_FLOAT_EQ (tonalTarget (cs, b2k), base (b2k));
    cs.style = kPunchy;
    EXPECT_NEAR (tonalTarget (cs, b2k), base (b2k) + 0.6f, 1.0e-5f);
    cs.style = kDeep;
    EXPECT_NEAR (tonalTarget (cs, b63), base (b63) + 1.0f, 1.0e-5f);
    // 8 kHz is 3 octaves above 1 kHz and 1.58 is about log2 (3), so the tilt is 0.5 per octave
    // above roughly 3 kHz: 0.5 * 1.42 = 0.71 down. The tolerance is tight enough that a more exact
    // log2 (3) would fail.
    EXPECT_NEAR (tonalTarget (cs, b8k), base (b8k) - 0.5f * (3.0f - 1.58f), 1.0e-5f);

    cs.style = kClean;
    cs.recipes = 1 << kWarmth;
    EXPECT_NEAR (tonalTarget (cs, b8k), base (b8k) - 0.4f, 1.0e-5f);

    // The learned reference replaces everything.
    cs.style = kWarm;
    // The warmth bit is still set here as well as the warm style, so exact equality shows that
    // neither tilts the reference.
    cs.useRef = true;
    for (int b = 0; b < kNumBands; ++b)
        cs.refCurve[(size_t)b] = (float)b * 0.5f;
    for (int b = 0; b < kNumBands; ++b)
        EXPECT_EQ (tonalTarget (cs, b), (float)b * 0.5f);
}

TEST (GenreTables, KeepDynamicsAndLoudAndDenseExcludeEachOther)
{
    const int keep = 1 << kKeepDynamics, loud = 1 << kLoudAndDense, warmth = 1 << kWarmth;
    EXPECT_EQ (switchRecipe (loud | warmth, kKeepDynamics, true), keep | warmth);
    EXPECT_EQ (switchRecipe (keep | warmth, kLoudAndDense, true), loud | warmth);
    // Exclusion acts only when one of the pair is switched on; an unrelated recipe leaves even a
    // conflicting mask as it was.
    EXPECT_EQ (switchRecipe (keep | loud, kWarmth, true), keep | loud | warmth);
    EXPECT_EQ (switchRecipe (keep | warmth, kKeepDynamics, false), warmth);
}

TEST (GenreTables, NamesAndFactors)
{
    EXPECT_EQ (styleName (2), "Punchy");
    EXPECT_EQ (intensityName (0), "Gentle");
    EXPECT_FLOAT_EQ (intensityFactor (2), 1.4f);
    EXPECT_EQ (recipeName (kVinylPrep), "Vinyl prep");
    EXPECT_TRUE (recipeDescription (kKeepDynamics).startsWith ("Half the bus compression"));
    EXPECT_DOUBLE_EQ (releaseModeBeats (2), 0.125);
    EXPECT_DOUBLE_EQ (releaseModeBeats (6), 2.0);
    // Half a beat gives 4 / 0.5 = 8, hence "1/8".
    EXPECT_EQ ("1/" + juce::String (std::lround (4.0 / releaseModeBeats (4))), "1/8");
}

} // namespace vl::test
