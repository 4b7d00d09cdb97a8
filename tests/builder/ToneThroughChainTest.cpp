#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/BuildChain.h"
#include "builder/ChainChoices.h"
#include "builder/ChainRun.h"
#include "builder/ChainSolver.h"
#include "builder/NoteLookup.h"
#include "builder/ShapedTracks.h"
#include "builder/ToneExcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The tone a chain leaves, judged on the balance that comes out of the whole
// chain: the summed excess beyond the tolerance zones around the target, output
// against input. The modules after the EQ colour the balance (compressors weigh
// the loud moments' bands, saturation adds harmonics, mono bass and widths move
// the sides), more so the stronger the intensity; the EQ is fitted to what comes
// out, so more intensity never leaves a worse balance.
namespace vl::test
{

namespace
{
struct Shaped
{
    ListenRequest audio;
    TrackAnalysis analysis;
};

const Shaped& shaped (ShapedKind kind)
{
    static std::map<ShapedKind, std::unique_ptr<Shaped>> tracks;
    auto& slot = tracks[kind];
    if (slot == nullptr)
    {
        slot = std::make_unique<Shaped> ();
        slot->audio = makeShapedTrack (kind, 48000.0, 4.0);
        slot->analysis = analyseTrack (slot->audio, false);
    }
    return *slot;
}

class ToneByGenre : public ::testing::TestWithParam<int>
{
};
} // namespace

// On tracks where the builder once left more excess at Strong than at Normal or
// at Normal than at Gentle (a dense techno loop with a heavy sub and a bright
// top, a low-passed house loop, a loop under very wide pads), every style with
// a recipe set in turn: Strong leaves no more than Normal, Normal no more than
// Gentle (to a hundredth of a dB of summed excess: the analysis' own grain).
TEST_P (ToneByGenre, MoreIntensityNeverLeavesMoreExcess)
{
    constexpr double kGrainDb = 0.01;
    const int genre = GetParam ();
    for (auto kind : { ShapedKind::denseTechno, ShapedKind::dull, ShapedKind::widePads })
        for (int style = 0; style < kNumStyles; ++style)
        {
            const int recipes = kRecipeSets[(size_t)(genre + 3 * style + 2 * (int)kind) % std::size (kRecipeSets)];
            const auto& t = shaped (kind);
            std::array<double, 3> excess {};
            for (int intensity = 0; intensity < 3; ++intensity)
                excess[(size_t)intensity] = throughChain (t.audio, t.analysis, choices (genre, style, intensity, recipes)).excess;
            const double before = excessBeyondZones (t.analysis, choices (genre, style, 1, recipes));
            std::printf ("%-12s %-16s / %-6s recipes 0x%02x: %6.2f dB before, %5.2f %5.2f %5.2f after\n",
                shapedName (kind), genreName (genre).toRawUTF8 (), styleName (style).toRawUTF8 (), recipes, before,
                excess[0], excess[1], excess[2]);
            EXPECT_LE (excess[2], excess[1] + kGrainDb)
                << shapedName (kind) << ", " << genreName (genre) << " / " << styleName (style) << ", recipes "
                << recipes << ": Strong over Normal";
            EXPECT_LE (excess[1], excess[0] + kGrainDb)
                << shapedName (kind) << ", " << genreName (genre) << " / " << styleName (style) << ", recipes "
                << recipes << ": Normal over Gentle";
        }
}

INSTANTIATE_TEST_SUITE_P (Genres, ToneByGenre, ::testing::Range (0, kNumGenres));

// Under pads with steady partials the resonance suppressor's cut lasts as long
// as they play, deeper at each intensity than the EQ's limit grows: where the EQ
// is at its limit there and the band is still below its zone, the suppressor's
// depth is held, so more intensity never leaves more excess (6 s of the dark
// ambient track, the settings the builder once broke).
TEST (ToneThroughChain, SteadyPartialsMoreIntensityNeverLeavesMoreExcess)
{
    constexpr double kGrainDb = 0.01;
    const auto audio = makeShapedTrack (ShapedKind::darkAmbient, 48000.0, 6.0);
    const auto analysis = analyseTrack (audio, false);
    const std::pair<int, int> settings[]
        = { { kHouse, kWarm }, { kMinimal, kWarm }, { kBreaksElectro, kWarm }, { kBreaksElectro, kDeep } };
    int held = 0;
    for (const auto& [genre, style] : settings)
    {
        std::array<double, 3> excess {};
        for (int intensity = 0; intensity < 3; ++intensity)
        {
            const auto heard = throughChain (audio, analysis, choices (genre, style, intensity, 0));
            excess[(size_t)intensity] = heard.excess;
            // Held, it stays on, and its note gives the depth applied and why.
            const auto& v = heard.built.values;
            ASSERT_TRUE (v.rs_on) << genreName (genre) << " / " << styleName (style);
            const auto* note = findNote (heard.built, "Narrow resonances between ");
            ASSERT_NE (note, nullptr);
            EXPECT_FLOAT_EQ ((float)numberAfter (note->text, "depth "), v.rs_depth);
            held += note->text.contains (" Held there: ") ? 1 : 0;
        }
        const auto where = genreName (genre) + " / " + styleName (style);
        EXPECT_LE (excess[2], excess[1] + kGrainDb) << where << ": Strong over Normal";
        EXPECT_LE (excess[1], excess[0] + kGrainDb) << where << ": Normal over Gentle";
    }
    EXPECT_GT (held, 0);
}

// Each track under its own genre, Warm and Punchy (tape, transformer): the chain
// takes most of the excess away at Normal and at Strong, the median at least 60 %.
TEST (ToneThroughChain, MedianCutAtNormalAndStrong)
{
    const int genres[] = { kTechno, kHouse, kTechno, kAmbient, kDeepHouse }; // as ShapedKind lists them
    for (int intensity : { 1, 2 })
    {
        std::vector<double> cuts;
        for (auto kind : kShapedKinds)
            for (int style : { kWarm, kPunchy })
            {
                const auto cs = choices (genres[(int)kind], style, intensity, 0);
                const auto& t = shaped (kind);
                const double before = excessBeyondZones (t.analysis, cs);
                cuts.push_back (1.0 - throughChain (t.audio, t.analysis, cs).excess / before);
            }
        std::sort (cuts.begin (), cuts.end ());
        const double median = 0.5 * (cuts[cuts.size () / 2 - 1] + cuts[cuts.size () / 2]);
        std::printf ("%s: median cut %.0f %%, worst %.0f %%\n", intensityName (intensity).toRawUTF8 (), 100.0 * median,
            100.0 * cuts.front ());
        EXPECT_GE (median, 0.6) << intensityName (intensity);
    }
}

// Where the refit moved the EQ, a note says which colour of the later modules it
// allows for; the compressors still reduce as much as their notes say, the
// thresholds having followed the EQ.
TEST (ToneThroughChain, NotesTheColourAndKeepsTheReductions)
{
    const auto& t = shaped (ShapedKind::denseTechno);
    const auto built = buildChain (t.analysis, &t.audio, choices (kTechno, kWarm, 2, 0));
    const auto* colour = findNote (built, "Heard through the whole chain, the modules after the EQ ");
    ASSERT_NE (colour, nullptr);
    EXPECT_EQ (colour->module, 0);
    EXPECT_TRUE (colour->text.endsWith (": the EQ allows for what comes out."));
    const auto run = runChain (built.values, t.audio);
    const auto* glue = findNote (built, "Glue: ");
    ASSERT_NE (glue, nullptr);
    ASSERT_EQ (built.values.bc_mix, 100.0f);
    EXPECT_NEAR (run.busAverageDb, numberAfter (glue->text, ": about "), 0.3);
    if (const auto* low = findNote (built, "Low band below "))
    {
        EXPECT_NEAR (run.bandAverageDb[0], numberAfter (low->text, "together, about "), 0.3);
    }
}

// Fitting keeps what the user set: the EQ's filters and the saturation stay as
// they are, only the EQ gains follow the balance.
TEST (ToneThroughChain, FitKeepsTheFiltersAndTheSaturation)
{
    const auto& t = shaped (ShapedKind::brightHats);
    auto cs = choices (kTechno, kWarm, 2, 0);
    cs.fitParams = buildChain (t.analysis, nullptr, cs).values;
    cs.fitParams.sa_tone = 40.0f;
    cs.fitParams.sa_drive = 9.5f;
    cs.fitParams.eq_lp_on = true;
    cs.fitParams.eq_lp_f = 15000.0f;
    cs.hasFit = true;
    const auto fitted = buildChain (t.analysis, &t.audio, cs).values;
    EXPECT_EQ (fitted.sa_tone, 40.0f);
    EXPECT_EQ (fitted.sa_drive, 9.5f);
    EXPECT_EQ (fitted.sa_type, cs.fitParams.sa_type);
    EXPECT_TRUE (fitted.eq_lp_on);
    EXPECT_EQ (fitted.eq_lp_f, 15000.0f);
    EXPECT_EQ (fitted.eq_hp_f, cs.fitParams.eq_hp_f);
}

// Without the capture the saturation's colour is modelled from its curve, drive
// and tone: against the saturation rendered on the tracks after the modules
// before it, the model misses by clearly less than the colour itself, and moves
// each band the same way where the colour is marked.
TEST (ToneThroughChain, ModelledSaturationTiltFollowsTheRender)
{
    double missed = 0.0, colour = 0.0;
    int marked = 0, sameWay = 0;
    for (auto kind : kShapedKinds)
        for (int style : { kWarm, kPunchy, kDeep })
        {
            const auto& t = shaped (kind);
            const auto v = buildChain (t.analysis, nullptr, choices (kDubTechno, style, 2, 0)).values;
            ASSERT_TRUE (v.sa_on);
            const int n = (int)t.audio.left.size ();
            const auto into = renderChain (v, t.audio.left.data (), t.audio.right.data (), n, 48000.0, 124.0f, 0, 6);
            const auto out = renderChain (v, into.left.data (), into.right.data (), n, 48000.0, 124.0f, 6, 7);
            TrackAnalysis before, after;
            ASSERT_TRUE (measureLongTermSpectrum (into.left.data (), into.right.data (), n, 48000.0, before));
            ASSERT_TRUE (measureLongTermSpectrum (out.left.data (), out.right.data (), n, 48000.0, after));
            ListenRequest heard;
            heard.left = into.left;
            heard.right = into.right;
            heard.sampleRate = 48000.0;
            const auto loud = analyseTrack (heard, false);
            solver::Bands in {}, outLevels {}, levels {};
            for (size_t b = 0; b < kNumBands; ++b)
            {
                in[b] = before.bandLevel[b];
                outLevels[b] = after.bandLevel[b];
                levels[b] = loud.bandP98[b];
            }
            const auto measured0 = solver::balanceOf (in), measured1 = solver::balanceOf (outLevels);
            const auto model = solver::balanceOf (solver::saturationTiltDb (v, levels, loud.envelopeFull, 48000.0));
            for (int b = 3; b < 30; ++b) // 40 Hz - 16 kHz
            {
                const double m = measured1[(size_t)b] - measured0[(size_t)b];
                missed += (model[(size_t)b] - m) * (model[(size_t)b] - m);
                colour += m * m;
                if (std::abs (m) > 0.5)
                {
                    ++marked;
                    sameWay += model[(size_t)b] * m > 0.0 ? 1 : 0;
                }
            }
        }
    std::printf ("modelled tilt misses by %.2f dB RMS against a colour of %.2f dB RMS; same way in %d of %d "
                 "marked bands\n",
        std::sqrt (missed / 405.0), std::sqrt (colour / 405.0), sameWay, marked);
    EXPECT_LT (missed, 0.6 * colour);
    EXPECT_GE (sameWay, 0.7 * marked);
}

} // namespace vl::test
