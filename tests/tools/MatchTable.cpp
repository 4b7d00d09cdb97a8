// The reference match on every pair of MatchPairs: `vorlane master --match`
// run on each, and the figures it is judged by as a table, beside the
// distance that LEARN REF alone (--reference without --match) leaves and the
// distances with the side bands under the chain's mono frequency left out
// (which the match leaves mono, whatever the reference has there).
//
//   vorlane_match_table DIR [--seconds S]
//   vorlane_match_table bands FILE REF   (FILE's 31-band balance less REF's, mid and side, and both)
//
// Exits with 1 when a goal is missed: the 31-band distance to the reference cut
// by 75 % at the median, and on every pair the loudness within 0.2 LU of the
// reference's and the true peak under the ceiling.
#include "analysis/TrackAnalysis.h"
#include "tools/AudioFiles.h"
#include "tools/MatchPairs.h"
#include "tools/MatchStage.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: vorlane_match_table DIR [--seconds S]" << std::endl;
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (juce::String (argv[1]) == "bands" && argc == 4)
    {
        vl::cli::AudioFile file, reference;
        juce::String error;
        if (! vl::cli::readAudioFile (cwd.getChildFile (argv[2]), file, error)
            || ! vl::cli::readAudioFile (cwd.getChildFile (argv[3]), reference, error))
        {
            std::cerr << error << std::endl;
            return 1;
        }
        const auto a = vl::cli::matchAnalysisOf (file.audio, file.sampleRate).balance;
        const auto b = vl::cli::matchAnalysisOf (reference.audio, reference.sampleRate).balance;
        std::printf ("band Hz  mid dB  side dB  (less the reference's)  FILE's mid, side  REF's mid, side\n");
        for (size_t i = 0; i < (size_t) vl::kNumBands; ++i)
            std::printf ("%7.0f  %+6.2f  %+6.2f  %+7.2f %+7.2f  %+7.2f %+7.2f\n", vl::kBandCentres[i], a.midDb[i] - b.midDb[i],
                         a.sideDb[i] - b.sideDb[i], a.midDb[i], a.sideDb[i], b.midDb[i], b.sideDb[i]);
        std::printf ("distance %.2f dB\n", vl::tonalDistanceDb (a, b));
        return 0;
    }
    const auto folder = cwd.getChildFile (argv[1]);
    folder.createDirectory();
    double seconds = 30.0;
    for (int i = 2; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--seconds")
            seconds = juce::String (argv[i + 1]).getDoubleValue();

    std::printf ("| pair | input Hz | reference Hz | distance before dB | LEARN REF alone dB | after dB | cut %% | mono below Hz "
                 "| side under it left out: before dB | after dB | cut %% | LUFS | reference LUFS | error LU | true peak dBTP | ceiling dBTP | match CPU ms/s |\n"
                 "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<double> cuts, cutsBesideMono;
    bool everyPair = true;
    for (const auto& pair : vl::test::matchPairs())
    {
        vl::test::PairFiles files;
        vl::test::PairFigures f, learned;
        juce::String error;
        const auto output = [&files, &folder] (const char* suffix) {
            return folder.getChildFile (files.input.getFileNameWithoutExtension() + suffix);
        };
        if (! vl::test::writePair (pair, folder, seconds, files, error)
            || ! vl::test::runPair (files, output ("-out.wav"), { "--match" }, f, error)
            || ! vl::test::runPair (files, output ("-learned.wav"), {}, learned, error))
        {
            std::cerr << pair.name << ": " << error << std::endl;
            return 1;
        }
        const double lu = f.lufs - f.referenceLufs;
        everyPair = everyPair && std::abs (lu) <= 0.2 && f.truePeakDb <= f.ceilingDb;
        cuts.push_back (f.cut());
        cutsBesideMono.push_back (f.cutBesideMono());
        std::printf ("| %s | %.0f | %.0f | %.2f | %.2f | %.2f | %.0f | %.0f | %.2f | %.2f | %.0f | %.2f | %.2f | %+.2f | %.2f | %.2f | %.2f |\n",
                     pair.name, pair.inputRate, pair.referenceRate, f.inputDistanceDb, learned.outputDistanceDb, f.outputDistanceDb,
                     100.0 * f.cut(), f.monoHz, f.inputBesideMonoDb, f.outputBesideMonoDb, 100.0 * f.cutBesideMono(), f.lufs, f.referenceLufs, lu, f.truePeakDb, f.ceilingDb,
                     f.matchCpuMsPerSecond);
        std::fflush (stdout);
    }
    const auto median = [] (std::vector<double> v) {
        std::sort (v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
    };
    const double cut = median (cuts);
    std::printf ("\nmedian cut %.0f %% (smallest %.0f %%, largest %.0f %%), %.0f %% with the side under the mono frequency left out; "
                 "loudness and true peak %s\n",
                 100.0 * cut, 100.0 * *std::min_element (cuts.begin(), cuts.end()), 100.0 * *std::max_element (cuts.begin(), cuts.end()),
                 100.0 * median (cutsBesideMono), everyPair ? "within their goals on every pair" : "MISSED");
    return cut >= 0.75 && everyPair ? 0 : 1;
}
