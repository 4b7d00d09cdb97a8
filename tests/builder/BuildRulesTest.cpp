#include "analysis/GenreTables.h"
#include "builder/BuildChain.h"
#include "builder/NoteFormat.h"
#include "builder/NoteLookup.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>

// The solver's rules on made-up analyses (no capture: thresholds estimated,
// nothing rendered, so every case is quick).
namespace vl::test
{

namespace
{
// An analysis that matches the settings' tonal target exactly and is otherwise
// unremarkable: nothing for the dynamic EQ, resonance or stereo rules to catch.
TrackAnalysis onTarget (const ChainSettings& cs)
{
    TrackAnalysis a;
    a.valid = 1;
    a.seconds = 6.0f;
    a.hostBpm = 124.0f;
    a.lufsIntegrated = -14.0f;
    a.truePeakDb = -3.0f;
    a.samplePeakDb = -3.2f;
    a.plr = 11.0f;
    for (int b = 0; b < kNumBands; ++b)
    {
        a.bandLevel[b] = tonalTarget (cs, b) - 30.0f; // the bands sum near the loudness
        a.bandSideToMid[b] = -20.0f;
        a.bandCorrelation[b] = 0.6f;
        a.bandP50[b] = a.bandLevel[b] - 5.0f;
        a.bandP90[b] = a.bandLevel[b];
        a.bandP98[b] = a.bandLevel[b] + 3.0f;
        a.bandRingP90[b] = 2.0f;
    }
    a.lowCrest = 10.0f;
    a.highCrest = 12.0f;
    for (int i = 0; i < kEnvelopePercentiles; ++i)
    {
        a.envelopeFull[i] = -40.0f + 37.0f * (float)i / 20.0f;
        a.envelopeAbove100[i] = -45.0f + 40.0f * (float)i / 20.0f;
    }
    return a;
}

std::vector<Note> notesOf (const BuildResult& r, int module)
{
    std::vector<Note> out;
    std::copy_if (r.notes.begin (), r.notes.end (), std::back_inserter (out),
        [module] (const Note& n) { return n.module == module; });
    return out;
}

bool hasNoteStarting (const BuildResult& r, const juce::String& start)
{
    return std::any_of (r.notes.begin (), r.notes.end (), [&] (const Note& n) { return n.text.startsWith (start); });
}
} // namespace

TEST (BuildRules, OnTargetTrackGetsNoEqGainsAndExactHeaderAndOutputNotes)
{
    ChainSettings cs; // House / Warm / Normal, HAND-OFF
    const auto r = buildChain (onTarget (cs), nullptr, cs);
    EXPECT_EQ (r.headline, "Tailored for House / Warm / Normal");
    EXPECT_FALSE (r.keepOrder);
    for (float g : { r.values.eq_ls_g, r.values.eq_b1_g, r.values.eq_b2_g, r.values.eq_b3_g, r.values.eq_hs_g })
        EXPECT_EQ (g, 0.0f);
    const auto eqNotes = notesOf (r, 0);
    ASSERT_EQ (eqNotes.size (), 1u);
    EXPECT_EQ (eqNotes[0].text, "High-pass at 22.0 Hz (24 dB/oct) clears subsonic energy that only costs headroom.");
    EXPECT_EQ (r.notes.front ().text, "Heard 6.0 s at 124 BPM: -14.0 LUFS integrated, peaks -3.0 dBTP, PLR 11.0 dB.");
    ASSERT_GE (r.notes.size (), 2u);
    // Without the capture the chain's effect is estimated: the bus and the
    // saturation take 0.5 dB off the -3 dBTP peak and 2.7 LU off the loudness.
    // No clipper catches a miss of that estimate, so the output aims 2.3 dB
    // under the -6 dBTP promise.
    EXPECT_EQ (r.notes[r.notes.size () - 2].text,
        "HAND-OFF: output -4.8 dB so peaks sit at -8.3 dBTP (-21.5 LUFS). No limiting: leave that to mastering.");
    EXPECT_FLOAT_EQ (r.values.out, -4.8f);
    EXPECT_FALSE (r.values.de_on);
    EXPECT_FALSE (r.values.rs_on);
}

TEST (BuildRules, SelfMasterClipperAndOutputNotes)
{
    ChainSettings cs;
    cs.mode = 1;
    const auto r = buildChain (onTarget (cs), nullptr, cs);
    ASSERT_TRUE (r.values.cl_on);
    // House shaves 1.5 dB off the peak the chain brings to the clipper: the peak
    // the same chain without it was estimated to reach (the peak its output note
    // states, less its output); without the capture the ceiling sits 0.5 dB lower
    // still, for the estimate's error.
    ChainSettings handOff;
    const auto withoutClipper = buildChain (onTarget (handOff), nullptr, handOff);
    const auto* handOffOutput = findNote (withoutClipper, "output ");
    ASSERT_NE (handOffOutput, nullptr);
    const float peakIntoClipper
        = (float)numberAfter (handOffOutput->text, "peaks sit at ") - withoutClipper.values.out;
    EXPECT_NEAR (r.values.cl_ceil, peakIntoClipper - 1.5f - 0.5f, 0.06f);
    EXPECT_FLOAT_EQ (r.values.cl_soft, 40.0f);
    const auto clipper = notesOf (r, 8);
    ASSERT_EQ (clipper.size (), 1u);
    EXPECT_EQ (clipper[0].text,
        "SELF-MASTER: the clipper shaves about 1.5 dB off the loudest drum peaks before your mastering chain.");
    EXPECT_EQ (r.notes[r.notes.size () - 2].text,
        "SELF-MASTER: output +2.5 dB so peaks sit at -3.0 dBTP (-14.2 LUFS), with room for your limiter.");

    cs.recipes = 1 << kVinylPrep; // no clipper, whatever the mode
    EXPECT_FALSE (buildChain (onTarget (cs), nullptr, cs).values.cl_on);
}

TEST (BuildRules, ExcessIsCutByTheBellThatCoversIt)
{
    ChainSettings cs;
    cs.style = kClean;
    auto a = onTarget (cs);
    a.bandLevel[12] += 9.0f; // 315 Hz
    a.bandLevel[13] += 9.0f; // 400 Hz
    const auto r = buildChain (a, nullptr, cs);
    EXPECT_LT (r.values.eq_b1_g, -0.35f);
    EXPECT_GE (r.values.eq_b1_g, -3.0f); // the Normal limit
    EXPECT_TRUE (r.values.eq_b1_f == 315.0f || r.values.eq_b1_f == 400.0f);
    const auto eqNotes = notesOf (r, 0);
    ASSERT_FALSE (eqNotes.empty ());
    EXPECT_TRUE (eqNotes[0].text.startsWith ("Low mids ")) << eqNotes[0].text;
    EXPECT_TRUE (eqNotes[0].text.contains (" above the House target around ")) << eqNotes[0].text;
}

TEST (BuildRules, DensityFactorBoundaries)
{
    ChainSettings cs;
    struct Case
    {
        float plr;
        bool dense;
    };
    for (const auto& c : { Case { 7.9f, true }, Case { 8.0f, false }, Case { 14.0f, false }, Case { 14.1f, false } })
    {
        auto a = onTarget (cs);
        a.plr = c.plr;
        const auto r = buildChain (a, nullptr, cs);
        EXPECT_EQ (hasNoteStarting (r, "The mix is already dense (PLR "), c.dense) << c.plr;
    }
}

TEST (BuildRules, TinyBusTargetLeavesTheBusOff)
{
    ChainSettings cs;
    cs.genre = kAmbient;
    cs.style = kClean;
    cs.intensity = 0;
    auto a = onTarget (cs);
    a.plr = 15.0f; // density 1.1: 0.6 * 0.6 * 0.6 * 1.1 = 0.24 dB
    const auto r = buildChain (a, nullptr, cs);
    EXPECT_FALSE (r.values.bc_on);
    EXPECT_FALSE (hasNoteStarting (r, "Glue: "));
}

TEST (BuildRules, InvalidAnalysisGivesTheStartingChain)
{
    ChainSettings cs;
    cs.genre = kTechno;
    TrackAnalysis invalid;
    const auto r = buildChain (invalid, nullptr, cs);
    const auto s = startingChain (cs);
    EXPECT_EQ (r.values, s.values);
    EXPECT_EQ (r.notes, s.notes);
    EXPECT_EQ (r.headline, s.headline);
}

// A record restored from a damaged session: a number that is not finite, or far
// beyond any level, makes it unusable like an invalid one; any finite value that
// passes leaves every parameter finite. Each float of the file format in turn.
TEST (BuildRules, DamagedAnalysisNeverReachesTheChain)
{
    ChainSettings cs;
    const auto sound = onTarget (cs);
    const float inf = std::numeric_limits<float>::infinity ();
    int unusable = 0;
    for (size_t offset = offsetof (TrackAnalysis, seconds); offset < sizeof (TrackAnalysis); offset += sizeof (float))
    {
        if (offset == offsetof (TrackAnalysis, bassPeakCount))
            continue; // an integer, clamped where it is used
        for (float x : { std::numeric_limits<float>::quiet_NaN (), inf, -inf, 1.0e9f, 999.0f, -999.0f, 0.0f })
            for (int mode : { 0, 1 })
            {
                auto a = sound;
                std::memcpy (reinterpret_cast<char*> (&a) + offset, &x, sizeof (float));
                cs.mode = mode;
                const auto r = buildChain (a, nullptr, cs);
                if (!std::isfinite (x) || std::abs (x) > 1.0e6f)
                {
                    ++unusable;
                    const auto start = startingChain (cs);
                    EXPECT_EQ (r.values, start.values) << "offset " << offset << ": " << x;
                    EXPECT_EQ (r.notes, start.notes) << "offset " << offset << ": " << x;
                }
                for (int i = 0; i < kNumParameters; ++i)
                    ASSERT_TRUE (std::isfinite (r.values.get (i)))
                        << kParameterTable[(size_t)i].id << " at offset " << offset << ": " << x;
            }
    }
    EXPECT_GT (unusable, 0);
}

// Any record the gates let through, under any settings (fit and reference
// included), builds a chain the parameters can hold: every value finite and
// inside its row's range, every note attached to a module that exists.
TEST (BuildRules, AnyUsableRecordBuildsALegalChain)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> level (-120.0f, 20.0f), unit (0.0f, 1.0f);
    const float extremes[] = { 999.0f, -999.0f, 0.0f, 1.0e-30f };
    const auto anyFloat = [&]
    { return unit (random) < 0.2f ? extremes[(size_t)(unit (random) * 3.99f)] : level (random); };
    for (int round = 0; round < 2000; ++round)
    {
        TrackAnalysis a;
        a.valid = 1;
        a.sampleRate = unit (random) < 0.5f ? 48000.0 : 1000.0 + unit (random) * 383000.0;
        for (size_t offset = offsetof (TrackAnalysis, seconds); offset < sizeof (TrackAnalysis); offset += sizeof (float))
        {
            const float x = anyFloat ();
            std::memcpy (reinterpret_cast<char*> (&a) + offset, &x, sizeof (float));
        }
        a.bassPeakCount = (int32_t)(unit (random) * 3.99f);

        ChainSettings cs;
        cs.genre = (int)(unit (random) * 8.99f);
        cs.style = (int)(unit (random) * 3.99f);
        cs.intensity = (int)(unit (random) * 2.99f);
        cs.mode = unit (random) < 0.5f ? 0 : 1;
        cs.recipes = (int)(unit (random) * 255.99f);
        cs.useRef = unit (random) < 0.3f;
        for (auto& r : cs.refCurve)
            r = anyFloat ();
        cs.hasFit = unit (random) < 0.3f;
        for (int i = 0; i < kNumParameters; ++i)
        {
            const auto& row = kParameterTable[(size_t)i];
            cs.fitParams.set (i, row.minimum + unit (random) * (row.maximum - row.minimum));
        }
        cs.fitAmounts = { unit (random) < 0.5f, anyFloat (), { anyFloat (), anyFloat (), anyFloat () }, anyFloat () };

        const auto r = buildChain (a, nullptr, cs);
        for (int i = 0; i < kNumParameters; ++i)
        {
            const auto& row = kParameterTable[(size_t)i];
            const float v = r.values.get (i);
            ASSERT_TRUE (std::isfinite (v) && v >= row.minimum && v <= row.maximum)
                << row.id << " = " << v << " in round " << round;
        }
        ASSERT_FALSE (r.notes.empty ()) << round;
        for (const auto& n : r.notes)
            ASSERT_TRUE (n.module >= -1 && n.module <= 8 && n.text.isNotEmpty ()) << round;
    }
}

TEST (BuildRules, RecipesNoteAndStereoRules)
{
    ChainSettings cs;
    cs.recipes = (1 << kCleanerLowEnd) | (1 << kStereoClarity) | (1 << kWarmth);
    auto a = onTarget (cs);
    a.bandSideToMid[9] = -5.0f; // 160 Hz: side bass, level well above 1 kHz - 6 dB
    a.bandLevel[9] = a.bandLevel[17];
    for (int b = 11; b < 23; ++b)
        a.bandCorrelation[b] = -0.2f; // the mids out of phase
    const auto r = buildChain (a, nullptr, cs);
    EXPECT_EQ (r.notes[1].text, "Recipes: Cleaner low end, Stereo clarity, Warmth.");
    EXPECT_NEAR (r.values.st_mono, 1.12f * 160.0f, 1.0e-3f);
    const auto stereo = notesOf (r, 7);
    ASSERT_GE (stereo.size (), 2u);
    EXPECT_EQ (stereo[0].text,
        "Side content in the low end (-5.0 dB under the mid at 160 Hz): mono below 179 Hz. "
        "Check stereo bass sounds and reverb returns on their tracks.");
    EXPECT_EQ (stereo[1].text,
        "Mids are out of phase on average (correlation -0.20): narrowed for mono safety. "
        "Check wideners and phase on the tracks.");
    EXPECT_LE (r.values.st_wm, 85.0f);
    EXPECT_EQ (stereo.back ().text, "Side between 179 Hz and 250 Hz at 85 % for a clearer low-mid centre.");
    EXPECT_FLOAT_EQ (r.values.st_wl, 85.0f);
    EXPECT_EQ (r.values.eq_hp_sl, 2);
}

TEST (BuildRules, FitKeepsTheChainsCharacter)
{
    ChainSettings cs;
    cs.recipes = 1 << kWarmth;
    cs.hasFit = true;
    cs.fitName = "Snapshot A";
    cs.fitParams.eq_on = true;
    cs.fitParams.eq_hp_on = true;
    cs.fitParams.eq_hp_f = 31.0f;
    cs.fitParams.de_on = false;
    cs.fitParams.bc_on = true;
    cs.fitParams.bc_rat = 3.0f;
    cs.fitParams.sa_on = true;
    cs.fitParams.sa_drive = 9.0f;
    auto a = onTarget (cs);
    a.bassPeakCount = 1; // would make a dynamic-EQ band in a fresh build
    a.bassPeakHz[0] = 60.0f;
    a.bassPeakProminence[0] = 9.0f;
    const auto r = buildChain (a, nullptr, cs);
    EXPECT_TRUE (r.keepOrder);
    EXPECT_EQ (r.notes[1].text,
        "Fitted Snapshot A to this track: its modules, order and character are kept; EQ "
        "corrections, thresholds and output are solved here.");
    EXPECT_FALSE (hasNoteStarting (r, "Recipes: "));
    EXPECT_FALSE (r.values.de_on);
    EXPECT_TRUE (notesOf (r, 1).empty ());
    EXPECT_FLOAT_EQ (r.values.eq_hp_f, 31.0f);
    EXPECT_FLOAT_EQ (r.values.bc_rat, 3.0f);
    EXPECT_TRUE (r.values.bc_on);
    EXPECT_FLOAT_EQ (r.values.sa_drive, 9.0f);
    EXPECT_FALSE (r.values.rs_on);

    cs.hasFit = false; // the same analysis fresh: the bass note gets its band
    EXPECT_TRUE (buildChain (a, nullptr, cs).values.de_on);
}

// Whatever the track, every value the build hands over lies inside its
// parameter's range (the processor would clamp it, and the renders that solved
// the chain would no longer match what plays).
TEST (BuildRules, ValuesStayInsideTheParameterRanges)
{
    for (int genre = 0; genre < kNumGenres; ++genre)
        for (int recipes : { 0, 0x41, 0xff & ~(1 << kKeepDynamics), 0x3c })
        {
            ChainSettings cs;
            cs.genre = genre;
            cs.style = (genre + recipes) % kNumStyles;
            cs.intensity = 2;
            cs.mode = genre % 2;
            cs.recipes = recipes;
            auto a = onTarget (cs);
            // Very quiet, with one ringing band low in the resonance range.
            for (int b = 0; b < kNumBands; ++b)
            {
                a.bandLevel[b] -= 50.0f;
                a.bandP50[b] -= 50.0f;
                a.bandP90[b] -= 50.0f;
                a.bandP98[b] -= 50.0f;
            }
            for (auto& x : a.envelopeFull)
                x -= 50.0f;
            for (auto& x : a.envelopeAbove100)
                x -= 50.0f;
            a.lufsIntegrated = -64.0f;
            a.truePeakDb = -53.0f;
            a.bandRingP90[nearestBand (genreRow (genre).resonanceLowHz * 1.3)] = 12.0f;
            const auto r = buildChain (a, nullptr, cs);
            for (int i = 0; i < kNumParameters; ++i)
            {
                const auto& row = kParameterTable[(size_t)i];
                EXPECT_GE (r.values.get (i), row.minimum) << row.id << " genre " << genre;
                EXPECT_LE (r.values.get (i), row.maximum) << row.id << " genre " << genre;
            }
            ASSERT_TRUE (r.values.rs_on) << genre;
            const auto resonance = notesOf (r, 2);
            ASSERT_EQ (resonance.size (), 1u);
            EXPECT_TRUE (resonance[0].text.contains (" and " + notes::frequency (r.values.rs_hi) + " (up to "))
                << resonance[0].text; // the note names the range that plays
        }
}

TEST (BuildRules, FitWithNothingForTheDynamicEqLeavesItOff)
{
    ChainSettings cs;
    cs.hasFit = true;
    cs.fitParams.de_on = true;
    cs.fitParams.rs_on = true;
    cs.fitParams.rs_depth = 5.5f;
    const auto r = buildChain (onTarget (cs), nullptr, cs);
    EXPECT_FALSE (r.values.de_on);
    const std::vector<Note> expected { { 1, "No boomy notes, build-ups or harsh bursts on this track: left off." } };
    EXPECT_EQ (notesOf (r, 1), expected);
    EXPECT_TRUE (r.values.rs_on);
    EXPECT_EQ (notesOf (r, 2).at (0).text, "Kept as it was: depth 5.5 dB between 200 Hz and 12.0 kHz.");
}

TEST (BuildRules, EstimatedReductionKnownValues)
{
    float flat[kEnvelopePercentiles];
    std::fill (std::begin (flat), std::end (flat), -10.0f);
    // 10 dB over a 2:1 threshold: half of it; at the knee's centre c (W/2)^2 / 2W.
    EXPECT_NEAR (estimatedReduction (flat, -20.0, 2.0, 0.0), 5.0, 1.0e-5);
    EXPECT_NEAR (estimatedReduction (flat, -10.0, 2.0, 12.0), 0.5 * 36.0 / 24.0, 1.0e-5);
    EXPECT_NEAR (estimatedReduction (flat, 0.0, 4.0, 6.0), 0.0, 1.0e-6);
    // A ramp from -40 to 0 dB against threshold -20 at 1:1 never reduces.
    float ramp[kEnvelopePercentiles];
    for (int i = 0; i < kEnvelopePercentiles; ++i)
        ramp[i] = -40.0f + 2.0f * (float)i;
    EXPECT_NEAR (estimatedReduction (ramp, -20.0, 1.0, 6.0), 0.0, 1.0e-6);
    // At 100:1, hard knee: 0.99 times the mean overshoot, sum over q = 51...100 of (0.4 q - 20) = 510.
    EXPECT_NEAR (estimatedReduction (ramp, -20.0, 100.0, 0.0), 0.99 * 510.0 / 101.0, 1.0e-3);
}

TEST (BuildRules, NumberFormats)
{
    using namespace notes;
    EXPECT_EQ (signedDb (0.04), "0.0 dB");
    EXPECT_EQ (signedDb (0.05), "+0.1 dB");
    EXPECT_EQ (signedDb (-3.0), "-3.0 dB");
    EXPECT_EQ (plainDb (-3.2), "3.2 dB");
    EXPECT_EQ (percent (84.5), "84 %");
    EXPECT_EQ (percent (85.5), "86 %");
    EXPECT_EQ (x2 (0.123), "0.12");
    EXPECT_EQ (frequency (12000.0), "12.0 kHz");
    EXPECT_EQ (frequency (22.0), "22.0 Hz");
}

} // namespace vl::test
