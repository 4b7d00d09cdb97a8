#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/BuildChain.h"
#include "builder/ChainChoices.h"
#include "builder/ChainRun.h"
#include "builder/NoteLookup.h"
#include "builder/TestTracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A chain rebuilt from the saved analysis alone (no capture: the genre, style,
// intensity, recipes or mode changed after a session was reopened) lands where it
// promises: the track rendered through it peaks at the mode's target, its
// compressors reduce about as much as their notes say, and it plays about as loud
// as the chain built with the capture.
namespace vl::test
{

namespace
{
constexpr TrackKind kKinds[] = { TrackKind::balanced, TrackKind::bright, TrackKind::boomy, TrackKind::dynamic,
    TrackKind::dense, TrackKind::sparse, TrackKind::bassHeavy, TrackKind::peaky };
// Tracks kept out of the landings below, to check what was chosen on them.
constexpr TrackKind kNewKinds[] = { TrackKind::wide, TrackKind::clipped, TrackKind::broken };

const char* kindName (TrackKind k)
{
    const char* names[] = { "balanced", "bright", "boomy", "dynamic", "dense", "sparse", "bass-heavy", "peaky", "wide",
        "clipped", "broken" };
    return names[(int)k];
}

struct Track
{
    ListenRequest audio;
    TrackAnalysis analysis;
};

const Track& track (TrackKind kind, double sampleRate = 48000.0)
{
    static std::map<std::pair<TrackKind, double>, std::unique_ptr<Track>> tracks;
    auto& slot = tracks[{ kind, sampleRate }];
    if (slot == nullptr)
    {
        slot = std::make_unique<Track> ();
        slot->audio = makeTrack (kind, sampleRate);
        slot->analysis = analyseTrack (slot->audio, false);
    }
    return *slot;
}

// A spread of genres, styles, intensities and recipe sets; each track takes
// three of them in turn, in both modes.
const std::vector<ChainSettings>& spread ()
{
    static const std::vector<ChainSettings> s {
        choices (kHouse, kWarm, 1, 0),
        choices (kTechno, kPunchy, 2, 1 << kLoudAndDense),
        choices (kDeepHouse, kDeep, 0, 1 << kKeepDynamics),
        choices (kMinimal, kClean, 1, (1 << kCleanerLowEnd) | (1 << kMorePunch)),
        choices (kDubTechno, kWarm, 2, 1 << kWarmth),
        choices (kBreaksElectro, kPunchy, 1, (1 << kTameHarshness) | (1 << kMorePunch)),
        choices (kIdm, kClean, 0, 0),
        choices (kAmbient, kDeep, 2, 1 << kStereoClarity),
        choices (kElectronica, kWarm, 1, 1 << kVinylPrep),
    };
    return s;
}

// One estimated build rendered through the chain, and what its notes promised.
struct Landing
{
    juce::String what;
    bool clipper = false;
    double peakError = 0.0; // rendered true peak - the mode's promise, dB
    double peakMiss = 0.0; // rendered true peak - the peak the output note states, dB
    double busAim = -1.0, bus = 0.0; // average reduction, dB (aim -1: bus off)
    double lowAim = -1.0, low = 0.0; // multiband low band, likewise
    double noteLoudness = 0.0, loudness = 0.0; // LUFS
};

Landing land (TrackKind kind, const ChainSettings& cs, double sampleRate = 48000.0)
{
    const auto& t = track (kind, sampleRate);
    const auto r = buildChain (t.analysis, nullptr, cs);
    const auto run = runChain (r.values, t.audio);
    Landing l;
    l.what = juce::String (kindName (kind)) + ", " + genreName (cs.genre) + " / " + styleName (cs.style) + " / "
        + intensityName (cs.intensity) + ", recipes 0x" + juce::String::toHexString (cs.recipes)
        + (cs.mode == 1 ? ", SELF-MASTER" : ", HAND-OFF")
        + (sampleRate != 48000.0 ? ", " + juce::String (sampleRate / 1000.0, 1) + " kHz" : juce::String ());
    l.clipper = r.values.cl_on;
    l.peakError = run.truePeakDb - (cs.mode == 1 ? -3.0 : -6.0);
    // The Glue note states the reduction of the whole mix: the compressed share
    // reduces that much divided by its share.
    if (const auto* glue = findNote (r, "Glue: "))
    {
        l.busAim = numberAfter (glue->text, ": about ") / (r.values.bc_mix / 100.0);
        l.bus = run.busAverageDb;
    }
    if (const auto* lowBand = findNote (r, "Low band below "))
    {
        l.lowAim = numberAfter (lowBand->text, "together, about ");
        l.low = run.bandAverageDb[0];
    }
    if (const auto* out = findNote (r, "output "))
    {
        l.peakMiss = run.truePeakDb - numberAfter (out->text, "peaks sit at ");
        l.noteLoudness = numberAfter (out->text, "dBTP (");
    }
    l.loudness = run.loudness;
    return l;
}

// Every track in both modes under three settings of the spread, built once.
const std::vector<Landing>& landings ()
{
    static const auto all = []
    {
        std::vector<Landing> out;
        for (size_t i = 0; i < std::size (kKinds); ++i)
            for (int mode : { 0, 1 })
                for (size_t j = 0; j < 3; ++j)
                {
                    auto cs = spread ()[(i + 3 * j + (size_t)mode) % spread ().size ()];
                    cs.mode = mode;
                    out.push_back (land (kKinds[i], cs));
                }
        return out;
    }();
    return all;
}

// Landings kept out of the set above: the new tracks at 48 kHz under every
// setting of the spread; the first tracks at 44.1 kHz under the settings the
// set above gives them in SELF-MASTER, and at 96 kHz under the three it gives
// them in neither mode. HAND-OFF, and SELF-MASTER under the two settings that
// switch no clipper on.
enum class HeldOut
{
    newTracks,
    at44k,
    at96k
};

std::vector<Landing> heldOutLandings (HeldOut which)
{
    std::vector<Landing> out;
    const auto landAll = [&] (TrackKind kind, double rate, const std::vector<size_t>& handOff)
    {
        for (int mode : { 0, 1 })
            for (size_t j : mode == 0 ? handOff : std::vector<size_t> { 7, 8 })
            {
                auto cs = spread ()[j];
                cs.mode = mode;
                out.push_back (land (kind, cs, rate));
            }
    };
    if (which == HeldOut::newTracks)
        for (auto kind : kNewKinds)
            landAll (kind, 48000.0, { 0, 1, 2, 3, 4, 5, 6, 7, 8 });
    else
        for (size_t i = 0; i < std::size (kKinds); ++i)
        {
            const size_t first = which == HeldOut::at44k ? 1 : 2;
            landAll (kKinds[i], which == HeldOut::at44k ? 44100.0 : 96000.0,
                { (i + first) % 9, (i + first + 3) % 9, (i + first + 6) % 9 });
        }
    return out;
}

// A compressor's measured average reduction against its aim: the model of the
// track's levels is good to about a quarter of the aim (its beat is one hit
// decaying to the quietest level; the track's own hits are shaped otherwise).
bool nearAim (double measured, double aim)
{
    return std::abs (measured - aim) <= 0.35 + 0.25 * aim;
}
} // namespace

// The rendered true peak against the peak the output note states: the mode's
// promise (-6 dBTP HAND-OFF, -3 dBTP SELF-MASTER), lower where no clipper
// catches the peak. The estimate carries the analysis' true peak through each
// stage (EQ, dynamic gains at the hit, saturation curve, clipper); what it
// cannot know is how the crossovers' and all-passes' phase turns re-add the
// peak's components: up to 2-3 dB either way on these single-hit loops. With the
// clipper catching the peak (its ceiling set below the estimate by a margin for
// the estimate's error), SELF-MASTER stays within 1 dB of its promise.
TEST (EstimatedChain, PeaksLandWhereTheOutputNoteSays)
{
    double sumSquares = 0.0;
    int within1 = 0;
    for (const auto& l : landings ())
    {
        std::printf ("%-75s peak %+5.2f dB from the note's, %+5.2f dB from the promise\n", l.what.toRawUTF8 (),
            l.peakMiss, l.peakError);
        EXPECT_LE (std::abs (l.peakMiss), l.clipper ? 1.0 : 3.2) << l.what;
        if (l.clipper)
        {
            EXPECT_LE (std::abs (l.peakError), 1.0) << l.what;
        }
        sumSquares += l.peakMiss * l.peakMiss;
        within1 += std::abs (l.peakMiss) <= 1.0 ? 1 : 0;
    }
    const auto n = (double)landings ().size ();
    std::printf ("RMS %.2f dB, %d of %d within 1 dB\n", std::sqrt (sumSquares / n), within1, (int)n);
    EXPECT_LE (std::sqrt (sumSquares / n), 0.92);
    EXPECT_GE (within1, 0.77 * n);
}

// Where no clipper catches the peak (HAND-OFF, and SELF-MASTER without one), a
// miss of the estimate upwards lands the output over the promise: it never
// lands more than 1 dB over, on the landings above or on those kept out of
// them. Under the promise is harmless: the notes say the settings are estimated
// and LISTEN gives the exact ones.
void expectUncaughtPeaksAtMostOneDbOver (const std::vector<Landing>& set)
{
    std::vector<double> errors;
    for (const auto& l : set)
    {
        if (l.clipper)
            continue;
        std::printf ("%-90s peak %+5.2f dB over the promise\n", l.what.toRawUTF8 (), l.peakError);
        EXPECT_LE (l.peakError, 1.0) << l.what;
        errors.push_back (l.peakError);
    }
    ASSERT_GE (errors.size (), 20u); // the checks ran
    std::sort (errors.begin (), errors.end ());
    double sumSquares = 0.0;
    for (double e : errors)
        sumSquares += e * e;
    std::printf ("%d landings: min %+.2f, median %+.2f, max %+.2f, RMS %.2f dB\n", (int)errors.size (),
        errors.front (), errors[errors.size () / 2], errors.back (), std::sqrt (sumSquares / (double)errors.size ()));
}

TEST (EstimatedChain, UncaughtPeaksLandAtMostOneDbOverThePromise)
{
    expectUncaughtPeaksAtMostOneDbOver (landings ());
}

class EstimatedChainHeldOut : public ::testing::TestWithParam<HeldOut>
{
};

TEST_P (EstimatedChainHeldOut, UncaughtPeaksLandAtMostOneDbOverThePromise)
{
    expectUncaughtPeaksAtMostOneDbOver (heldOutLandings (GetParam ()));
}

std::string heldOutName (const ::testing::TestParamInfo<HeldOut>& info)
{
    const char* names[] = { "NewTracks", "At44k", "At96k" };
    return names[(int)info.param];
}

INSTANTIATE_TEST_SUITE_P (Landings, EstimatedChainHeldOut,
    ::testing::Values (HeldOut::newTracks, HeldOut::at44k, HeldOut::at96k), heldOutName);

TEST (EstimatedChain, CompressorsReduceAsTheirNotesSay)
{
    int buses = 0, lows = 0;
    for (const auto& l : landings ())
    {
        std::printf ("%-75s bus %5.2f for %5.2f, low band %5.2f for %5.2f\n", l.what.toRawUTF8 (), l.bus,
            std::max (l.busAim, 0.0), l.low, std::max (l.lowAim, 0.0));
        if (l.busAim >= 0.0)
        {
            ++buses;
            EXPECT_PRED2 (nearAim, l.bus, l.busAim) << "bus: " << l.what;
        }
        if (l.lowAim >= 0.0)
        {
            ++lows;
            EXPECT_PRED2 (nearAim, l.low, l.lowAim) << "low band: " << l.what;
        }
    }
    EXPECT_GE (buses, 30); // the checks ran
    EXPECT_GE (lows, 20);
}

// The loudness the output note states against the rendered loudness: the note
// carries the analysis' loudness through the EQ, dynamic EQ, compressors and
// saturation; the resonance suppressor and the stereo image are left out.
TEST (EstimatedChain, OutputNoteStatesTheLoudness)
{
    for (const auto& l : landings ())
        EXPECT_NEAR (l.noteLoudness, l.loudness, 2.0) << l.what;
}

// Against the chain built with the capture, for the default settings: as loud
// within the peak estimate's own error once the two are compared at the same
// aim (the estimate aims lower where no clipper catches the peak; each output
// note states its aim).
TEST (EstimatedChain, AsLoudAsTheChainBuiltWithTheCapture)
{
    const auto statedPeak = [] (const BuildResult& r)
    {
        const auto* out = findNote (r, "output ");
        return out != nullptr ? numberAfter (out->text, "peaks sit at ") : 0.0;
    };
    for (auto kind : kKinds)
        for (int mode : { 0, 1 })
        {
            if (mode == 1 && kind != TrackKind::balanced && kind != TrackKind::dense)
                continue; // the builds with the capture are slow; two tracks stand for SELF-MASTER
            ChainSettings cs; // House / Warm / Normal
            cs.mode = mode;
            const auto& t = track (kind);
            const auto exactBuild = buildChain (t.analysis, &t.audio, cs);
            const auto estimatedBuild = buildChain (t.analysis, nullptr, cs);
            const auto exact = runChain (exactBuild.values, t.audio);
            const auto estimated = runChain (estimatedBuild.values, t.audio);
            const double aimedLower = statedPeak (exactBuild) - statedPeak (estimatedBuild);
            std::printf ("%-10s %s: estimated %.2f LUFS aiming %.1f dB lower, with the capture %.2f LUFS\n",
                kindName (kind), mode == 1 ? "SELF-MASTER" : "HAND-OFF", estimated.loudness, aimedLower,
                exact.loudness);
            EXPECT_NEAR (estimated.loudness + aimedLower, exact.loudness, 1.5) << kindName (kind) << " mode " << mode;
        }
}

// A fitted chain keeps its top band, its threshold solved from the analysis for
// the reduction the chain was measured at. Looser than the other bands: hats and
// cymbals decay within the envelope's 10 ms segments, so the envelope shows the
// top band's levels narrower than its 2 ms detector hears them, and the band
// compresses more than aimed. (From the 10 kHz band's 90th percentile, as the
// estimate was, it compressed 4-6 dB for an aim of 1.)
TEST (EstimatedChain, FittedTopBandReducesAsMeasured)
{
    for (auto kind : { TrackKind::balanced, TrackKind::bright, TrackKind::peaky })
    {
        const auto& t = track (kind);
        ChainSettings cs;
        cs.hasFit = true;
        cs.fitParams = buildChain (t.analysis, nullptr, ChainSettings {}).values;
        cs.fitParams.mb_on = true;
        cs.fitParams.mb_hi_rat = 2.0f;
        cs.fitParams.mb_hi_att = 1.5f;
        cs.fitParams.mb_hi_rel = 70.0f;
        cs.fitAmounts.known = true;
        cs.fitAmounts.mb = { 0.0f, 0.0f, 1.0f };
        const auto run = runChain (buildChain (t.analysis, nullptr, cs).values, t.audio);
        std::printf ("%-8s top band %.2f dB for an aim of 1.0 dB\n", kindName (kind), run.bandAverageDb[2]);
        EXPECT_NEAR (run.bandAverageDb[2], 1.0, 2.6) << kindName (kind);
    }
}

// Every build without the capture says its figures are estimated, last.
TEST (EstimatedChain, NotesSayTheFiguresAreEstimated)
{
    for (const auto& base : spread ())
        for (bool fit : { false, true })
        {
            auto cs = base;
            cs.hasFit = fit;
            const auto r = buildChain (track (TrackKind::balanced).analysis, nullptr, cs);
            ASSERT_FALSE (r.notes.empty ());
            EXPECT_EQ (r.notes.back ().text,
                "Settings estimated from the saved analysis. Press LISTEN again for exact thresholds.");
        }
}

} // namespace vl::test
