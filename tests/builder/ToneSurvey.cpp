// The tone through the whole chain on every setting of the shaped test tracks:
// each track under every genre, style and recipe set of the tests, at Gentle,
// Normal and Strong, built with the capture and run as the processor runs it.
// Prints every setting where more intensity leaves more summed excess beyond
// the tolerance zones (over a grain of 0.01 dB), the breaks per track and
// intensity pair, and the median and worst cut per intensity.
//
//   vorlane_tone_survey [--seconds S] [--threads N] [--track K] [--table FILE]
//   vorlane_tone_survey --show K GENRE STYLE RECIPES [--seconds S]
//
// --table writes every setting's excess before and after as tab-separated rows;
// --show prints one setting (track, genre and style by index) at the three
// intensities: the values that differ, the notes, and each band's excess.
// Exits with 1 when any setting breaks the rule.
#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/ChainChoices.h"
#include "builder/ShapedTracks.h"
#include "builder/ToneExcess.h"
#include "core/ParamTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace vl;
using namespace vl::test;

constexpr double kGrainDb = 0.01;
constexpr int kNumRecipeSets = (int)std::size (kRecipeSets);

struct Setting
{
    int track, genre, style, recipes;
    std::array<double, 3> before {}, after {};
};

// One setting at the three intensities, for looking into a break.
void show (int track, int genre, int style, int recipes, double seconds)
{
    const auto audio = makeShapedTrack (kShapedKinds[track], 48000.0, seconds);
    const auto analysis = analyseTrack (audio, false);
    std::array<Heard, 3> heard;
    for (int i = 0; i < 3; ++i)
        heard[(size_t)i] = throughChain (audio, analysis, choices (genre, style, i, recipes));
    std::printf ("%s, %s / %s, recipes 0x%02x\n", shapedName (kShapedKinds[track]), genreName (genre).toRawUTF8 (),
        styleName (style).toRawUTF8 (), recipes);
    std::printf ("%-12s %10s %10s %10s\n", "", "Gentle", "Normal", "Strong");
    for (int p = 0; p < kNumParameters; ++p)
    {
        const float a = heard[0].built.values.get (p), b = heard[1].built.values.get (p),
                    c = heard[2].built.values.get (p);
        if (a != b || b != c)
            std::printf ("%-12s %10.2f %10.2f %10.2f\n", kParameterTable[(size_t)p].id, a, b, c);
    }
    for (int i = 0; i < 3; ++i)
    {
        std::printf ("%s notes:\n", intensityName (i).toRawUTF8 ());
        for (const auto& n : heard[(size_t)i].built.notes)
            std::printf ("  [%d] %s\n", n.module, n.text.toRawUTF8 ());
    }
    const auto in = excessPerBand (analysis, choices (genre, style, 1, recipes));
    std::array<std::array<double, kNumBands>, 3> out;
    for (int i = 0; i < 3; ++i)
        out[(size_t)i] = excessPerBand (heard[(size_t)i].out, choices (genre, style, i, recipes));
    std::printf ("%8s %8s %8s %8s %8s\n", "Hz", "input", "Gentle", "Normal", "Strong");
    for (int b = 0; b < kNumBands; ++b)
        std::printf ("%8.0f %8.2f %8.2f %8.2f %8.2f\n", kBandCentres[(size_t)b], in[(size_t)b], out[0][(size_t)b],
            out[1][(size_t)b], out[2][(size_t)b]);
    std::printf ("%8s %8.2f %8.2f %8.2f %8.2f\n", "sum", excessBeyondZones (analysis, choices (genre, style, 1, recipes)),
        heard[0].excess, heard[1].excess, heard[2].excess);
}

double median (std::vector<double> x)
{
    std::sort (x.begin (), x.end ());
    const size_t n = x.size ();
    return n == 0 ? 0.0 : (n % 2 == 1 ? x[n / 2] : 0.5 * (x[n / 2 - 1] + x[n / 2]));
}
} // namespace

int main (int argc, char* argv[])
{
    double seconds = 6.0;
    int threads = 3, onlyTrack = -1;
    const char* table = nullptr;
    std::array<int, 4> shown { -1, -1, -1, -1 };
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--show") == 0 && i + 4 < argc)
        {
            for (int j = 0; j < 4; ++j)
                shown[(size_t)j] = (int)std::strtol (argv[i + 1 + j], nullptr, 0);
            i += 3;
        }
        else if (std::strcmp (argv[i], "--seconds") == 0)
            seconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--threads") == 0)
            threads = std::max (1, std::atoi (argv[i + 1]));
        else if (std::strcmp (argv[i], "--track") == 0)
            onlyTrack = std::atoi (argv[i + 1]);
        else if (std::strcmp (argv[i], "--table") == 0)
            table = argv[i + 1];
        else
        {
            std::fprintf (stderr,
                "usage: vorlane_tone_survey [--seconds S] [--threads N] [--track K] [--table FILE]\n"
                "       vorlane_tone_survey --show K GENRE STYLE RECIPES [--seconds S]\n");
            return 2;
        }
    }
    if (shown[0] >= 0)
    {
        show (std::min (shown[0], (int)std::size (kShapedKinds) - 1), shown[1], shown[2], shown[3], seconds);
        return 0;
    }

    const int numTracks = (int)std::size (kShapedKinds);
    std::vector<ListenRequest> audio ((size_t)numTracks);
    std::vector<TrackAnalysis> analysis ((size_t)numTracks);
    std::vector<Setting> settings;
    for (int t = 0; t < numTracks; ++t)
    {
        if (onlyTrack >= 0 && t != onlyTrack)
            continue;
        audio[(size_t)t] = makeShapedTrack (kShapedKinds[t], 48000.0, seconds);
        analysis[(size_t)t] = analyseTrack (audio[(size_t)t], false);
        for (int genre = 0; genre < kNumGenres; ++genre)
            for (int style = 0; style < kNumStyles; ++style)
                for (int recipes : kRecipeSets)
                    settings.push_back ({ t, genre, style, recipes });
    }

    // Every build on its own, the settings shared out one at a time.
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back (
            [&]
            {
                for (size_t i = next++; i < settings.size (); i = next++)
                {
                    auto& s = settings[i];
                    for (int intensity = 0; intensity < 3; ++intensity)
                    {
                        const auto cs = choices (s.genre, s.style, intensity, s.recipes);
                        s.before[(size_t)intensity] = excessBeyondZones (analysis[(size_t)s.track], cs);
                        s.after[(size_t)intensity]
                            = throughChain (audio[(size_t)s.track], analysis[(size_t)s.track], cs).excess;
                    }
                }
            });
    for (auto& w : workers)
        w.join ();

    if (table != nullptr)
        if (FILE* f = std::fopen (table, "w"))
        {
            std::fprintf (f, "track\tgenre\tstyle\trecipes\tbefore\tgentle\tnormal\tstrong\n");
            for (const auto& s : settings)
                std::fprintf (f, "%s\t%s\t%s\t0x%02x\t%.4f\t%.4f\t%.4f\t%.4f\n", shapedName (kShapedKinds[s.track]),
                    genreName (s.genre).toRawUTF8 (), styleName (s.style).toRawUTF8 (), s.recipes, s.before[1],
                    s.after[0], s.after[1], s.after[2]);
            std::fclose (f);
        }

    std::array<std::array<int, 3>, 8> breaks {}; // per track: Strong > Normal, Normal > Gentle, either
    std::array<std::vector<double>, 3> cuts;
    for (const auto& s : settings)
    {
        const bool strong = s.after[2] > s.after[1] + kGrainDb, normal = s.after[1] > s.after[0] + kGrainDb;
        breaks[(size_t)s.track][0] += strong ? 1 : 0;
        breaks[(size_t)s.track][1] += normal ? 1 : 0;
        breaks[(size_t)s.track][2] += strong || normal ? 1 : 0;
        if (strong || normal)
            std::printf ("%-12s %-16s / %-6s recipes 0x%02x: %6.2f dB before, %5.2f %5.2f %5.2f after\n",
                shapedName (kShapedKinds[s.track]), genreName (s.genre).toRawUTF8 (), styleName (s.style).toRawUTF8 (),
                s.recipes, s.before[1], s.after[0], s.after[1], s.after[2]);
        for (size_t i = 0; i < 3; ++i)
            if (s.before[i] > 0.0)
                cuts[i].push_back (1.0 - s.after[i] / s.before[i]);
    }

    std::printf ("\n%d settings (%d tracks x %d genres x %d styles x %d recipe sets), %.1f s captures\n",
        (int)settings.size (), onlyTrack >= 0 ? 1 : numTracks, kNumGenres, kNumStyles, kNumRecipeSets, seconds);
    std::printf ("%-12s  Strong>Normal  Normal>Gentle  either\n", "track");
    std::array<int, 3> total {};
    for (int t = 0; t < numTracks; ++t)
    {
        if (onlyTrack >= 0 && t != onlyTrack)
            continue;
        std::printf ("%-12s  %13d  %13d  %6d\n", shapedName (kShapedKinds[t]), breaks[(size_t)t][0],
            breaks[(size_t)t][1], breaks[(size_t)t][2]);
        for (size_t i = 0; i < 3; ++i)
            total[i] += breaks[(size_t)t][i];
    }
    std::printf ("%-12s  %13d  %13d  %6d\n", "all", total[0], total[1], total[2]);
    for (int intensity = 0; intensity < 3; ++intensity)
    {
        const auto& c = cuts[(size_t)intensity];
        std::printf ("%-6s: median cut %5.1f %%, worst %6.1f %%\n", intensityName (intensity).toRawUTF8 (),
            100.0 * median (c), c.empty () ? 0.0 : 100.0 * *std::min_element (c.begin (), c.end ()));
    }
    return total[2] > 0 ? 1 : 0;
}
