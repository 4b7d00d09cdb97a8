#include "builder/BuildChain.h"
#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/ChainRun.h"
#include "builder/NoteFormat.h"
#include "builder/NoteLookup.h"
#include "builder/TestTracks.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace vl::test
{

namespace
{
// Each test track, its analysis and builds, made once per run (the builds
// render the capture dozens of times; the suite must stay fast).
struct Case
{
    ListenRequest track;
    TrackAnalysis analysis;
};

const Case& trackCase (TrackKind kind, double sampleRate = 48000.0)
{
    static std::map<std::pair<TrackKind, double>, std::unique_ptr<Case>> cases;
    auto& slot = cases[{ kind, sampleRate }];
    if (slot == nullptr)
    {
        slot = std::make_unique<Case> ();
        slot->track = makeTrack (kind, sampleRate);
        slot->analysis = analyseTrack (slot->track, false);
    }
    return *slot;
}

ChainSettings settingsFor (int mode, int recipes = 0)
{
    ChainSettings cs; // House / Warm / Normal
    cs.mode = mode;
    cs.recipes = recipes;
    return cs;
}

const BuildResult& built (TrackKind kind, int mode, int recipes = 0, double sampleRate = 48000.0)
{
    static std::map<std::tuple<TrackKind, int, int, double>, std::unique_ptr<BuildResult>> results;
    auto& slot = results[{ kind, mode, recipes, sampleRate }];
    if (slot == nullptr)
    {
        const auto& c = trackCase (kind, sampleRate);
        slot = std::make_unique<BuildResult> (buildChain (c.analysis, &c.track, settingsFor (mode, recipes)));
    }
    return *slot;
}

// RMS distance (dB) of a tonal balance from the target over the bands the EQ
// corrects (30 Hz - 16 kHz), each curve taken relative to its 100 Hz - 6.3 kHz mean.
double tonalDistance (const TrackAnalysis& a, const ChainSettings& cs)
{
    std::vector<double> d;
    double mean = 0.0;
    int count = 0;
    for (int b = 0; b < kNumBands; ++b)
    {
        d.push_back ((double)a.bandLevel[b] - tonalTarget (cs, b));
        if (kBandCentres[(size_t)b] >= 100.0f && kBandCentres[(size_t)b] <= 6300.0f)
        {
            mean += d.back ();
            ++count;
        }
    }
    mean /= count;
    double sum = 0.0;
    int used = 0;
    for (int b = 0; b < kNumBands; ++b)
        if (kBandCentres[(size_t)b] >= 30.0f && kBandCentres[(size_t)b] <= 16000.0f)
        {
            sum += (d[(size_t)b] - mean) * (d[(size_t)b] - mean);
            ++used;
        }
    return std::sqrt (sum / used);
}

constexpr TrackKind kAllKinds[]
    = { TrackKind::balanced, TrackKind::bright, TrackKind::boomy, TrackKind::dynamic, TrackKind::dense };
} // namespace

// The chain rendered as the processor would run it lands where the output note
// says: peak at the mode's target (the gain is rounded to 0.1 dB, so 0.3 dB
// leaves room only for the render's own inter-sample reading), loudness as
// stated, and the bus compressor at its solved average reduction.
TEST (BuildChain, RenderedChainLandsOnTargets)
{
    struct Row
    {
        TrackKind kind;
        int mode;
        double sampleRate = 48000.0;
    };
    const Row rows[] = { { TrackKind::balanced, 0 }, { TrackKind::bright, 0 }, { TrackKind::boomy, 0 },
        { TrackKind::dynamic, 0 }, { TrackKind::dense, 0 }, { TrackKind::dynamic, 1, 44100.0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("track " + std::to_string ((int)row.kind) + " mode " + std::to_string (row.mode) + " at "
            + std::to_string (row.sampleRate));
        const auto& r = built (row.kind, row.mode, 0, row.sampleRate);
        const auto run = runChain (r.values, trackCase (row.kind, row.sampleRate).track);

        const double peakTarget = row.mode == 1 ? -3.0 : -6.0;
        EXPECT_NEAR (run.truePeakDb, peakTarget, 0.3);
        std::printf (
            "track %d mode %d %.0f Hz: true peak %.2f dBTP (first 0.5 s %.2f), loudness %.2f LUFS, bus %.2f dB\n",
            (int)row.kind, row.mode, row.sampleRate, run.truePeakDb, run.coldTruePeakDb, run.loudness,
            run.busAverageDb);

        const auto* out = findNote (r, row.mode == 1 ? "SELF-MASTER: output" : "HAND-OFF: output");
        ASSERT_NE (out, nullptr);
        EXPECT_NEAR (numberAfter (out->text, "dBTP ("), run.loudness, 0.5);

        const auto* glue = findNote (r, "Glue: ");
        ASSERT_EQ (glue != nullptr, r.values.bc_on);
        if (glue != nullptr) // mix is 100 % here: the note states the target itself
        {
            EXPECT_NEAR (run.busAverageDb, numberAfter (glue->text, ": about "), 0.3);
        }
        // The low band's threshold is rounded to 0.5 dB: at 2.5:1 that moves its
        // reduction by at most 0.25 * (1 - 1/2.5) = 0.15 dB.
        if (const auto* low = findNote (r, "Low band below "))
        {
            EXPECT_NEAR (run.bandAverageDb[0], numberAfter (low->text, "together, about "), 0.3);
        }
    }
}

// On a track far brighter than the genre, the long-term balance after the chain
// is closer to the target than before it.
TEST (BuildChain, TonalBalanceMovesTowardsTarget)
{
    const auto& c = trackCase (TrackKind::bright);
    const auto& r = built (TrackKind::bright, 0);
    const auto run = runChain (r.values, c.track);
    ListenRequest after;
    after.left = run.left;
    after.right = run.right;
    after.sampleRate = c.track.sampleRate;
    after.hostBpm = c.track.hostBpm;
    const auto afterAnalysis = analyseTrack (after, false);

    const auto cs = settingsFor (0);
    const double before = tonalDistance (c.analysis, cs);
    const double afterDistance = tonalDistance (afterAnalysis, cs);
    std::printf (
        "RMS deviation from the target, 30 Hz - 16 kHz: %.2f dB before, %.2f dB after\n", before, afterDistance);
    EXPECT_LT (afterDistance, before - 1.0);
}

TEST (BuildChain, BoomyBassNoteGetsDynamicCut)
{
    const auto& r = built (TrackKind::boomy, 0);
    ASSERT_TRUE (r.values.de_on);
    const float freqs[4] = { r.values.de_1_f, r.values.de_2_f, r.values.de_3_f, r.values.de_4_f };
    const float ranges[4] = { r.values.de_1_rng, r.values.de_2_rng, r.values.de_3_rng, r.values.de_4_rng };
    const bool on[4] = { r.values.de_1_on, r.values.de_2_on, r.values.de_3_on, r.values.de_4_on };
    bool found = false;
    for (int b = 0; b < 4; ++b)
        if (on[b] && std::abs (std::log2 (freqs[b] / 73.4)) < 1.0 / 6.0) // within a third of an octave
        {
            found = true;
            EXPECT_LE (ranges[b], -2.0f);
        }
    EXPECT_TRUE (found);
    bool noted = false;
    for (const auto& n : r.notes)
        noted = noted || (n.module == 1 && n.text.contains (": Bass notes near 73 Hz stand "));
    EXPECT_TRUE (noted);
}

TEST (BuildChain, DenseTrackCompressesLess)
{
    const auto& c = trackCase (TrackKind::dense);
    ASSERT_LT (c.analysis.plr, 8.0f);
    const auto& r = built (TrackKind::dense, 0);
    EXPECT_NE (findNote (r, "The mix is already dense (PLR "), nullptr);
    const auto* glue = findNote (r, "Glue: ");
    ASSERT_NE (glue, nullptr);
    // House at Normal aims for 1.8 dB; the density factor 0.6 makes it 1.08.
    EXPECT_NEAR (numberAfter (glue->text, ": about "), 1.8 * 0.6, 0.05);
    const auto* saturation = findNote (r, "Tape at ");
    ASSERT_NE (saturation, nullptr);
    EXPECT_TRUE (saturation->text.endsWith (" Less drive than usual: the mix is already dense."));
}

TEST (BuildChain, SameInputSameResult)
{
    const auto& c = trackCase (TrackKind::boomy);
    const auto again = buildChain (c.analysis, &c.track, settingsFor (0));
    const auto& first = built (TrackKind::boomy, 0); // built earlier or now: two separate runs
    for (int i = 0; i < kNumParameters; ++i)
    {
        const float x = first.values.get (i), y = again.values.get (i);
        EXPECT_EQ (std::memcmp (&x, &y, sizeof (float)), 0) << "parameter row " << i;
    }
    EXPECT_EQ (first.notes, again.notes);
    EXPECT_EQ (first.headline, again.headline);
    EXPECT_EQ (first.keepOrder, again.keepOrder);
}

TEST (BuildChain, NotesNameExactlyTheModulesSwitchedOn)
{
    for (auto kind : kAllKinds)
        for (int mode : { 0, 1 })
        {
            if (mode == 1 && kind != TrackKind::dynamic)
                continue;
            const auto& r = built (kind, mode, 0, mode == 1 ? 44100.0 : 48000.0);
            std::set<int> noted;
            for (const auto& n : r.notes)
                if (n.module >= 0)
                    noted.insert (n.module);
            for (int m = 0; m < 9; ++m)
                EXPECT_EQ (noted.count (m) == 1, isModuleOn (r.values, m))
                    << "module " << m << " track " << (int)kind << " mode " << mode;
        }
}

// Hand-off never switches the clipper on, whatever genre, style and recipes.
TEST (BuildChain, HandOffNeverClips)
{
    const auto& a = trackCase (TrackKind::dynamic).analysis;
    for (int genre = 0; genre < kNumGenres; ++genre)
        for (int recipes = 0; recipes < 256; ++recipes)
        {
            ChainSettings cs;
            cs.genre = genre;
            cs.style = recipes % 4;
            cs.intensity = 2;
            cs.recipes = recipes;
            cs.mode = 0;
            const auto r = buildChain (a, nullptr, cs);
            ASSERT_FALSE (r.values.cl_on) << "genre " << genre << " recipes " << recipes;
        }
    // The same sweep in SELF-MASTER does use it (the sweep can fail).
    ChainSettings cs;
    cs.mode = 1;
    cs.recipes = (1 << kMorePunch) | (1 << kLoudAndDense);
    EXPECT_TRUE (buildChain (a, nullptr, cs).values.cl_on);
    EXPECT_TRUE (built (TrackKind::dynamic, 1, 0, 44100.0).values.cl_on);
}

// Fitting a running chain keeps its modules and aims for the reductions it was
// measured at: the re-solved bus lands on the measured amount.
TEST (BuildChain, FitAimsForTheMeasuredAmounts)
{
    const auto& c = trackCase (TrackKind::balanced);
    auto cs = settingsFor (0);
    cs.hasFit = true;
    cs.fitParams = built (TrackKind::balanced, 0).values;
    cs.fitParams.sa_on = false;
    cs.fitAmounts.known = true;
    cs.fitAmounts.bc = 3.0f;
    cs.fitParams.mb_hi_rat = 2.0f; // a kept top band: solved together with the low band
    cs.fitParams.mb_hi_att = 1.5f;
    cs.fitParams.mb_hi_rel = 70.0f;
    cs.fitAmounts.mb = { 2.0f, 0.0f, 1.0f };
    ASSERT_TRUE (cs.fitParams.bc_on && cs.fitParams.mb_on);

    const auto r = buildChain (c.analysis, &c.track, cs);
    EXPECT_TRUE (r.keepOrder);
    EXPECT_EQ (r.notes[1].text,
        "Fitted the current settings to this track: its modules, order and character are "
        "kept; EQ corrections, thresholds and output are solved here, aiming for the amounts "
        "it was working at.");
    EXPECT_FALSE (r.values.sa_on);
    std::vector<juce::String> kept;
    for (const auto& n : r.notes)
        if (n.module == 4)
            kept.push_back (n.text);
    const std::vector<juce::String> expected { "Low band kept at 2.5:1, threshold solved for about 2.0 dB.",
        "High band kept at 2.0:1, threshold solved for about 1.0 dB." };
    EXPECT_EQ (kept, expected);

    const auto run = runChain (r.values, c.track);
    EXPECT_NEAR (run.busAverageDb, 3.0, 0.3);
    EXPECT_NEAR (run.bandAverageDb[0], 2.0, 0.3);
    EXPECT_NEAR (run.bandAverageDb[2], 1.0, 0.3);
    EXPECT_NEAR (run.bandAverageDb[1], 0.0, 1.0e-6); // 1:1
    EXPECT_NEAR (run.truePeakDb, -6.0, 0.3);
}

// Offline renders allocate per render, never per sample or per block: twice
// the audio costs exactly as many allocations.
TEST (BuildChain, RendersAllocateNothingPerSample)
{
    const auto& c = trackCase (TrackKind::balanced);
    auto v = built (TrackKind::balanced, 0).values;
    v.eq_on = v.de_on = v.rs_on = v.bc_on = v.mb_on = v.tr_on = v.sa_on = v.st_on = v.cl_on = true;
    const int second = (int)c.track.sampleRate;
    auto count = [&] (int n, int which)
    {
        ScopedAllocationCounter counter;
        if (which == 0)
            renderChain (v, c.track.left.data (), c.track.right.data (), n, c.track.sampleRate, 124.0f, 0, 9);
        else if (which == 1)
            busReduction (v, c.track.left.data (), c.track.right.data (), n, c.track.sampleRate, 124.0f);
        else
            bandReductions (v, c.track.left.data (), c.track.right.data (), n, c.track.sampleRate);
        return counter.allocations ();
    };
    for (int which = 0; which < 3; ++which)
        EXPECT_EQ (count (second, which), count (2 * second, which)) << which;
}

// A render of several modules shares them between two threads: the result is
// the same bit for bit as the modules rendered one at a time, in order.
TEST (BuildChain, RenderOfSeveralModulesEqualsOneAtATime)
{
    const auto& c = trackCase (TrackKind::balanced);
    auto v = built (TrackKind::balanced, 1).values;
    v.eq_on = v.de_on = v.rs_on = v.bc_on = v.mb_on = v.tr_on = v.sa_on = v.st_on = v.cl_on = true;
    const int n = (int)c.track.left.size ();
    for (auto [from, to] : { std::pair { 0, 9 }, { 0, 3 }, { 5, 8 } })
    {
        std::vector<float> left = c.track.left, right = c.track.right;
        RenderResult single;
        for (int m = from; m < to; ++m)
        {
            single = renderChain (v, left.data (), right.data (), n, c.track.sampleRate, 124.0f, m, m + 1);
            left = single.left;
            right = single.right;
        }
        const auto whole = renderChain (v, c.track.left.data (), c.track.right.data (), n, c.track.sampleRate, 124.0f, from, to);
        ASSERT_EQ (whole.left.size (), left.size ());
        EXPECT_EQ (std::memcmp (whole.left.data (), left.data (), left.size () * sizeof (float)), 0) << from << "-" << to;
        EXPECT_EQ (std::memcmp (whole.right.data (), right.data (), right.size () * sizeof (float)), 0) << from << "-" << to;
        EXPECT_EQ (whole.stats.loudness, single.stats.loudness);
        EXPECT_EQ (whole.stats.truePeakDb, single.stats.truePeakDb);
    }
}

// A build asked to stop gives nothing and returns after a few more checks, not
// after its remaining renders; a stop check that never fires changes nothing.
TEST (BuildChain, StopsWhenAskedAndOnlyThen)
{
    const auto& c = trackCase (TrackKind::balanced);
    int checks = 0;
    const auto whole = buildChain (c.analysis, &c.track, settingsFor (0),
        [&]
        {
            ++checks;
            return false;
        });
    ASSERT_TRUE (whole.has_value ());
    EXPECT_EQ (whole->values, built (TrackKind::balanced, 0).values);
    EXPECT_EQ (whole->notes, built (TrackKind::balanced, 0).notes);
    ASSERT_GT (checks, 1000) << "checked within the renders, not only between them";

    for (int stopAt : { 1, checks / 2 })
    {
        int asked = 0;
        const auto stopped = buildChain (c.analysis, &c.track, settingsFor (0), [&] { return ++asked >= stopAt; });
        EXPECT_FALSE (stopped.has_value ()) << stopAt;
        EXPECT_LT (asked - stopAt, 20) << "checks after the stop at " << stopAt;
    }
}

TEST (BuildChain, WithoutCaptureEstimatesTheSameModules)
{
    const auto& c = trackCase (TrackKind::balanced);
    const auto estimated = buildChain (c.analysis, nullptr, settingsFor (0));
    const auto& exact = built (TrackKind::balanced, 0);
    for (int m = 0; m < 9; ++m)
        EXPECT_EQ (isModuleOn (estimated.values, m), isModuleOn (exact.values, m)) << "module " << m;
    ASSERT_FALSE (estimated.notes.empty ());
    EXPECT_EQ (estimated.notes.back ().text,
        "Settings estimated from the saved analysis. Press LISTEN again for exact thresholds.");
    EXPECT_NE (exact.notes.back ().text, estimated.notes.back ().text);

    // An empty capture counts as none.
    ListenRequest empty;
    EXPECT_EQ (buildChain (c.analysis, &empty, settingsFor (0)).notes, estimated.notes);
}

} // namespace vl::test
