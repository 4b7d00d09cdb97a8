#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/BuildChain.h"
#include "builder/ChainRun.h"
#include "builder/TestTracks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace vl::test
{

namespace
{
struct Track
{
    ListenRequest audio;
    TrackAnalysis analysis;
};

const Track& track (TrackKind kind)
{
    static std::map<TrackKind, std::unique_ptr<Track>> tracks;
    auto& slot = tracks[kind];
    if (slot == nullptr)
    {
        slot = std::make_unique<Track> ();
        slot->audio = makeTrack (kind);
        slot->analysis = analyseTrack (slot->audio, false);
    }
    return *slot;
}

const Note* findNote (const BuildResult& r, const juce::String& part)
{
    for (const auto& n : r.notes)
        if (n.text.contains (part))
            return &n;
    return nullptr;
}

double numberAfter (const juce::String& text, const juce::String& marker)
{
    return text.fromFirstOccurrenceOf (marker, false, false).getDoubleValue ();
}

ChainSettings choices (int genre, int style, int intensity, int mode, int recipes)
{
    ChainSettings cs;
    cs.genre = genre;
    cs.style = style;
    cs.intensity = intensity;
    cs.mode = mode;
    cs.recipes = recipes;
    return cs;
}

const char* kindName (TrackKind k)
{
    const char* names[] = { "balanced", "bright", "boomy", "dynamic", "dense", "sparse", "bassHeavy", "peaky" };
    return names[(int)k];
}
} // namespace

TEST (EstimatedChain, Survey)
{
    const TrackKind kinds[] = { TrackKind::balanced, TrackKind::bright, TrackKind::boomy, TrackKind::dynamic,
        TrackKind::dense, TrackKind::sparse, TrackKind::bassHeavy, TrackKind::peaky };
    const ChainSettings settings[] = {
        choices (kHouse, kWarm, 1, 0, 0),
        choices (kTechno, kPunchy, 2, 0, 1 << kLoudAndDense),
        choices (kDeepHouse, kDeep, 0, 0, 1 << kKeepDynamics),
        choices (kMinimal, kClean, 1, 0, (1 << kCleanerLowEnd) | (1 << kMorePunch)),
        choices (kDubTechno, kWarm, 2, 0, 1 << kWarmth),
        choices (kBreaksElectro, kPunchy, 1, 0, (1 << kTameHarshness) | (1 << kMorePunch)),
        choices (kIdm, kClean, 0, 0, 0),
        choices (kAmbient, kDeep, 2, 0, 1 << kStereoClarity),
        choices (kElectronica, kWarm, 1, 0, 1 << kVinylPrep),
    };
    std::printf ("%-10s %-4s %-34s | %6s | %5s %5s | %5s %5s | %5s %5s\n", "track", "mode", "settings", "peakE",
        "busA", "busM", "lowA", "lowM", "hiA", "hiM");
    for (auto kind : kinds)
        for (int mode : { 0, 1 })
            for (const auto& base : settings)
            {
                auto cs = base;
                cs.mode = mode;
                const auto& t = track (kind);
                const auto r = buildChain (t.analysis, nullptr, cs);
                const auto run = runChain (r.values, t.audio);
                const double target = mode == 1 ? -3.0 : -6.0;
                double busAim = 0.0, lowAim = 0.0, highAim = 0.0;
                if (const auto* glue = findNote (r, "Glue: "))
                    busAim = numberAfter (glue->text, ": about ") / (r.values.bc_mix / 100.0);
                if (const auto* low = findNote (r, "Low band below "))
                    lowAim = numberAfter (low->text, "together, about ");
                if (findNote (r, "Top band above ") != nullptr)
                    highAim = 0.6 * intensityFactor (cs.intensity);
                const auto* outNote = findNote (r, "output ");
                const double noteLufs = numberAfter (outNote->text, "dBTP (");
                double exactLufs = 0.0;
                if (&base - settings < 3)
                {
                    const auto exact = buildChain (t.analysis, &t.audio, cs);
                    exactLufs = runChain (exact.values, t.audio).loudness;
                }
                std::printf ("%-10s %-4d %-34s | %6.2f | %5.2f %5.2f | %5.2f %5.2f | %5.2f %5.2f | note %5.2f exact %5.2f\n", kindName (kind),
                    mode,
                    (genreName (cs.genre) + "/" + styleName (cs.style) + "/" + intensityName (cs.intensity) + " "
                        + juce::String (cs.recipes))
                        .toRawUTF8 (),
                    run.truePeakDb - target, busAim, run.busAverageDb, lowAim, run.bandAverageDb[0], highAim,
                    run.bandAverageDb[2], noteLufs - run.loudness, exactLufs == 0.0 ? 0.0 : run.loudness - exactLufs);
            }
}

} // namespace vl::test
