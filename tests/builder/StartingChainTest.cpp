/*
 * Checks startingChain, which builds its result from a ChainSettings alone, with no track analysis
 * passed in. One test pins values and notes for the default settings, one shows a known input
 * level moving the compressor threshold and its note, and the last sweeps genre, style and mode
 * for the rules on clipper, saturation and low-pass. Each case builds its own settings, so the
 * tests share no state.
 */
#include "analysis/GenreTables.h"
#include "builder/BuildChain.h"

#include <gtest/gtest.h>

namespace vl::test
{

TEST (StartingChain, HouseWithNothingPlaying)
{
    ChainSettings cs; // House / Warm / Normal, HAND-OFF, nothing playing
    cs.recipes = 0xff; // ignored
    const auto r = startingChain (cs);
    EXPECT_EQ (r.headline, "Starting chain for House / Warm");
    EXPECT_FALSE (r.keepOrder);
    // round(-16 + 6 - 1.8, 0.5) and round(1.8 * 0.6, 0.1)
    EXPECT_FLOAT_EQ (r.values.bc_thr, -12.0f);
    // The unrounded make-up is 1.08, and the unrounded threshold above is -11.8.
    EXPECT_FLOAT_EQ (r.values.bc_mk, 1.1f);
    EXPECT_TRUE (r.values.eq_on && r.values.eq_hp_on && r.values.st_on && r.values.bc_on);
    EXPECT_FALSE (r.values.eq_lp_on); // House has no style low-pass
    EXPECT_FALSE (r.values.cl_on);
    EXPECT_FLOAT_EQ (r.values.sa_drive, 5.0f);
    EXPECT_TRUE (r.values.sa_on);

    const std::vector<Note> expected {
        { -1,
            "A starting chain for House that knows nothing about this track yet. Play the main part and press "
            "LISTEN to tailor it." },
        { 0, "High-pass at 22.0 Hz for subsonic clean-up." },
        { 3,
            "Bus compression with the genre's attack and release; threshold set from the level playing now (nothing "
            "playing, assumed -16 LUFS)." },
        { 7, "Mono below 120 Hz." },
        { 6, "Tape at 5.0 dB drive for density." },
    };
    // Compares the whole list, so an added, dropped, reordered or reworded note fails here. The
    // order is not by module number: 7 comes before 6.
    EXPECT_EQ (r.notes, expected);
}

TEST (StartingChain, LevelPlayingSetsTheThreshold)
{
    ChainSettings cs;
    cs.genre = kTechno;
    cs.intensity = 2;
    cs.inputLufs = -9.3f;
    const auto r = startingChain (cs);
    EXPECT_FLOAT_EQ (r.values.bc_thr, -6.5f); // round(-9.3 + 6 - 1.4 * 2.2, 0.5) = round(-6.38, 0.5)
    // Index 2 relies on the general note and the high-pass note coming first, as in the list of
    // the test above.
    EXPECT_EQ (r.notes[2].text,
        "Bus compression with the genre's attack and release; threshold set from the level "
        "playing now (-9.3 LUFS).");
}

TEST (StartingChain, ClipperAndSaturationRules)
{
    for (int genre = 0; genre < kNumGenres; ++genre)
        for (int style = 0; style < kNumStyles; ++style)
            for (int mode = 0; mode < 2; ++mode)
            {
                ChainSettings cs;
                cs.genre = genre;
                cs.style = style;
                cs.mode = mode;
                const auto r = startingChain (cs);
                EXPECT_EQ (r.values.mode, mode);
                EXPECT_EQ (r.values.cl_on, mode == 1 && genre != kAmbient) << genre << " " << style;
                // Under Clean, saturation stays off except for Dub Techno, in both modes.
                if (style == kClean)
                {
                    EXPECT_EQ (r.values.sa_on, genre == kDubTechno) << genre;
                }
                if (style == kWarm || style == kDeep)
                {
                    EXPECT_NE (r.values.sa_type, 2);
                    EXPECT_GE (r.values.sa_drive, 3.0f);
                    // A styleLowPassHz of zero in the genre's row means no low-pass, which is how
                    // House ends up without one above.
                    EXPECT_EQ (r.values.eq_lp_on, genreRow (genre).styleLowPassHz > 0.0f);
                }
            }
}

} // namespace vl::test
