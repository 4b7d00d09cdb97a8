#include "analysis/MidSideFrames.h"
#include "analysis/TrackAnalysis.h"
#include "core/LoudnessPlan.h"
#include "dsp/Filters.h"
#include "dsp/MatchCurve.h"
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"
#include "tools/MatchPairs.h"
#include "tools/Measurement.h"
#include "tools/MatchStage.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// `vorlane master IN OUT --reference REF --match` on pairs of a pre-master and
// a finished reference, judged on the files: the 31-band distance to the
// reference cut by three quarters, the reference's loudness within 0.2 LU and
// the true peak under the ceiling (the reference's where it peaks under
// -1 dBTP), whatever the reference's rate and loudness.
namespace
{

using namespace vl::cli;

constexpr double kSeconds = 12.0;
constexpr double kFromReference = NAN; // the expectation is the reference's own

struct MatchRun
{
    const char* pair;
    const char* options;  // after --match
    double lufs = kFromReference;
    double ceilingDb = kFromReference;
};

using MatchCase = vl::test::NamedCase<MatchRun>;

class Folder
{
public:
    Folder() { folder.createDirectory(); }
    ~Folder() { folder.deleteRecursively(); }
    juce::File folder = juce::File::createTempFile ("vorlane-match");
};

// A file's 31-band balance, as the match is judged by.
vl::ThirdOctaveBalance bandsOf (const juce::File& file, juce::String& error)
{
    AudioFile audio;
    EXPECT_TRUE (readAudioFile (file, audio, error)) << error;
    return matchAnalysisOf (audio.audio, audio.sampleRate).balance;
}

// The index of the ISO band centred on hz.
size_t band (double hz)
{
    return (size_t) std::distance (vl::kBandCentres.begin(), std::find (vl::kBandCentres.begin(), vl::kBandCentres.end(), (float) hz));
}

// A pair's files and the master of its input with --match.
struct MasteredPair
{
    vl::test::PairFiles files;
    vl::test::PairFigures figures;
    juce::File output;
};

// The pair's files written into `folder` and mastered into out.wav there,
// with --match and any `more` options.
bool masterPair (const char* name, const juce::File& folder, MasteredPair& m, juce::String& error,
                 const juce::StringArray& more = {})
{
    m.output = folder.getChildFile ("out.wav");
    juce::StringArray args { "--match" };
    args.addArray (more);
    return vl::test::writePair (vl::test::matchPair (name), folder, kSeconds, m.files, error)
        && vl::test::runPair (m.files, m.output, args, m.figures, error);
}

class MasterMatch : public ::testing::TestWithParam<MatchCase>
{
protected:
    Folder temp;
};

TEST_P (MasterMatch, CutsTheDistanceAtTheReferencesLoudnessUnderTheCeiling)
{
    const auto& c = GetParam().data;
    const auto& pair = vl::test::matchPair (c.pair);
    vl::test::PairFiles files;
    vl::test::PairFigures f;
    juce::String error;
    ASSERT_TRUE (vl::test::writePair (pair, temp.folder, kSeconds, files, error)) << error;
    const auto output = temp.folder.getChildFile ("out.wav");
    ASSERT_TRUE (vl::test::runPair (files, output, juce::StringArray::fromTokens (juce::String ("--match ") + c.options, " ", ""), f, error))
        << error;

    EXPECT_GE (f.cut(), 0.75) << f.inputDistanceDb << " dB -> " << f.outputDistanceDb << " dB\n" << f.printed;
    vl::ProgrammeMeasurement reference;
    ASSERT_TRUE (measureFile (files.reference, reference, error)) << error;
    const double ceiling = std::isnan (c.ceilingDb) ? std::min (-1.0, vl::onSettingsGrid (reference.truePeakDb)) : c.ceilingDb;
    EXPECT_NEAR (f.ceilingDb, ceiling, 1.0e-6);
    EXPECT_LE (f.truePeakDb, ceiling) << f.printed;
    EXPECT_NEAR (f.lufs, std::isnan (c.lufs) ? f.referenceLufs : c.lufs, 0.2) << f.printed;

    // At the input's rate, whatever the reference's.
    AudioFile written;
    ASSERT_TRUE (readAudioFile (output, written, error)) << error;
    EXPECT_EQ (written.sampleRate, pair.inputRate);
    EXPECT_TRUE (f.printed.contains ("match: 100 % toward ")) << f.printed;
}

INSTANTIATE_TEST_SUITE_P (
    Pairs, MasterMatch,
    ::testing::Values (MatchCase { "LouderReference", { "demo dark to plain, louder", "" } },
                       MatchCase { "QuieterReferencePeakingLower", { "demo tilt and bump, quieter", "" } },
                       MatchCase { "ReferenceAt44kForA48kInput", { "demo scooped to bright, ref 44k", "" } },
                       MatchCase { "OtherMusic44k", { "bright mix to loop 44k", "" } },
                       MatchCase { "LoudnessAndCeilingGiven", { "demo low-passed to plain 96k", "--loudness -12 --ceiling -2", -12.0, -2.0 } }),
    vl::test::CaseName());

// A reference with a known tilt (1.5 dB per octave) and a narrow bump (+6 dB,
// a third of an octave wide, at 2 kHz) against the same music without them:
// the matched file follows both, within a decibel in every band from 40 Hz to
// 12.5 kHz, where the input lay 4-9 dB off at the bump and the tilt's ends.
TEST (MasterMatch, FollowsAKnownTiltAndBump)
{
    Folder temp;
    MasteredPair m;
    juce::String error;
    ASSERT_TRUE (masterPair ("demo tilt and bump, quieter", temp.folder, m, error)) << error;

    const auto in = bandsOf (m.files.input, error), out = bandsOf (m.output, error), ref = bandsOf (m.files.reference, error);
    EXPECT_LT (in.midDb[band (2000.0)] - ref.midDb[band (2000.0)], -4.0);
    EXPECT_GT (in.midDb[band (40.0)] - ref.midDb[band (40.0)], 4.0);
    EXPECT_LT (in.midDb[band (12500.0)] - ref.midDb[band (12500.0)], -4.0);
    for (size_t b = band (40.0); b <= band (12500.0); ++b)
        EXPECT_NEAR (out.midDb[b], ref.midDb[b], 1.0) << vl::kBandCentres[b] << " Hz";
}

// The finishing limiter colours what it limits hard: on plucks, up to 8 dB off
// their attacks took 3-4 dB from the bass and added 2-3 dB at 200 Hz and
// 1.5-2 dB at 4 kHz against the rest, when the match was made for the
// limiter's input. Made for the finished file, its mid follows the reference
// within 1.5 dB from 40 Hz to 6.3 kHz (the colour moves a little with the
// curve that answers it).
TEST (MasterMatch, FollowsTheReferenceThroughTheFinishingLimiter)
{
    Folder temp;
    MasteredPair m;
    juce::String error;
    // Louder than the reference, so the limiter works hard whatever the chain leaves of the attacks.
    ASSERT_TRUE (masterPair ("sparse bright to dark, ref 48k", temp.folder, m, error, { "--loudness", "-12" })) << error;
    ASSERT_GT ((double) juce::JSON::parse (m.output.withFileExtension ("json"))["finishing"]["maxReductionDb"], 5.0) << m.figures.printed;

    const auto out = bandsOf (m.output, error), ref = bandsOf (m.files.reference, error);
    for (size_t b = band (40.0); b <= band (6300.0); ++b)
        EXPECT_NEAR (out.midDb[b], ref.midDb[b], 1.5) << vl::kBandCentres[b] << " Hz";
}

// A reference louder than finishing goes (-5 LUFS: the demo driven 20 dB into
// a hard clip) is followed as far as finishing goes, and a note says so. The
// matched chain cannot reach -5 LUFS within the plan's bounds: it stops at
// the loudest sane render, a note says where and why, and the gentler target
// it names, at or under that, masters without heavy limiting.
TEST (MasterMatch, HoldsALouderReferenceToTheFinishingsRange)
{
    Folder temp;
    const vl::test::MatchPair pair { "louder than finishing goes", vl::test::Music::demo, vl::test::Tone::plain, 48000.0,
                                     vl::test::Music::demo, vl::test::Tone::plain, 48000.0, -14.0 };
    vl::test::PairFiles files;
    juce::String error;
    ASSERT_TRUE (vl::test::writePair (pair, temp.folder, kSeconds, files, error)) << error;
    auto clipped = makeDemoTrack (48000.0, kSeconds);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < clipped.getNumSamples(); ++i)
            clipped.setSample (ch, i, std::clamp (clipped.getSample (ch, i) * 10.0f, -0.7f, 0.7f));
    ASSERT_TRUE (writeAudioFile (files.reference, clipped, 48000.0, FileFormat::wav, SampleBits::int24, error)) << error;

    vl::test::PairFigures f;
    const auto output = temp.folder.getChildFile ("out.wav");
    ASSERT_TRUE (vl::test::runPair (files, output, { "--match" }, f, error)) << error;
    ASSERT_GT (f.referenceLufs, -5.0);
    const auto finishing = juce::JSON::parse (output.withFileExtension ("json"))["finishing"];
    EXPECT_EQ ((double) finishing["lufs"], -5.0);
    EXPECT_LE (f.truePeakDb, f.ceilingDb) << f.printed;
    EXPECT_TRUE (f.printed.contains ("LUFS, louder than finishing goes under -1.0 dBTP: finished to -5.0 LUFS.")) << f.printed;

    EXPECT_LE ((double) finishing["gainDb"], vl::kMaxPlanGainDb);
    EXPECT_LE ((double) finishing["averageReductionDb"], vl::kMaxAverageReductionDb + 0.25);
    EXPECT_LE ((double) finishing["maxReductionDb"], vl::kMaxPeakReductionDb + 0.25);
    ASSERT_LT (f.lufs, -5.1);
    const auto landed = "Finishing could not reach -5.0 LUFS under -1.0 dBTP: it lands at " + juce::String (f.lufs, 1) + " LUFS, ";
    EXPECT_TRUE (f.printed.contains (landed + "where more gain") || f.printed.contains (landed + "with the most gain")) << f.printed;
    ASSERT_TRUE ((bool) finishing["heavy"]) << f.printed;
    const double gentle = finishing["gentleLufs"];
    EXPECT_LE (gentle, f.lufs);
    EXPECT_TRUE (f.printed.contains ("A target of " + juce::String (gentle, 1) + " LUFS would not need it.")) << f.printed;
    vl::test::PairFigures atGentle;
    const auto gentler = temp.folder.getChildFile ("gentler.wav");
    ASSERT_TRUE (vl::test::runPair (files, gentler, { "--match", "--loudness", juce::String (gentle, 1) }, atGentle, error)) << error;
    EXPECT_NEAR (atGentle.lufs, gentle, 0.1) << atGentle.printed;
    EXPECT_FALSE ((bool) juce::JSON::parse (gentler.withFileExtension ("json"))["finishing"]["heavy"]) << atGentle.printed;
}

// Side-to-mid power (dB) of a file in each ISO third-octave band from 25 Hz
// that lies wholly under hz, from its Welch spectra (bins of 3 Hz: what lies
// above does not leak in).
std::vector<double> sideToMidBelowDb (const AudioFile& file, double hz)
{
    vl::MidSideFrames frames (file.sampleRate, file.audio.getNumChannels());
    std::vector<double> mid, side;
    for (size_t b = 1; b < vl::kBandCentres.size() && vl::kBandCentres[b] * std::exp2 (1.0 / 6.0) <= hz; ++b)
        mid.push_back (0.0), side.push_back (0.0);
    frames.process (file.audio.getArrayOfReadPointers(), file.audio.getNumSamples(), [&] (const double* m, const double* s, int64_t) {
        for (size_t b = 0; b < mid.size(); ++b)
            for (int bin = 0; bin < frames.bins(); ++bin)
                if (std::abs (std::log2 (bin * frames.binHz() / vl::kBandCentres[b + 1])) < 1.0 / 6.0)
                {
                    mid[b] += m[bin];
                    side[b] += s[bin];
                }
    });
    std::vector<double> ratios;
    for (size_t b = 0; b < mid.size(); ++b)
        ratios.push_back (10.0 * std::log10 (std::max (side[b], 1.0e-30) / std::max (mid[b], 1.0e-30)));
    return ratios;
}

// Adds `amount` of the file's mid below 200 Hz to its side, and writes it back.
bool widenBass (const juce::File& file, float amount, juce::String& error)
{
    AudioFile audio;
    if (! readAudioFile (file, audio, error))
        return false;
    std::vector<vl::dsp::BiquadState> bass (2);
    const auto lowPass = vl::dsp::lowPass2Matched (200.0, 0.7071, audio.sampleRate);
    for (int i = 0; i < audio.audio.getNumSamples(); ++i)
    {
        const float l = audio.audio.getSample (0, i), r = audio.audio.getSample (1, i);
        double low = 0.5 * (l + r);
        for (auto& b : bass)
            low = b.process (lowPass, low);
        audio.audio.setSample (0, i, 0.7f * (l + amount * (float) low));
        audio.audio.setSample (1, i, 0.7f * (r - amount * (float) low));
    }
    return writeAudioFile (file, audio.audio, audio.sampleRate, FileFormat::wav, SampleBits::int24, error);
}

// Toward a reference as wide in the bass as in the mids (side there as loud
// as mid), the match keeps the chain's mono bass: its side curve stays at or
// under its broadband gain below the stereo module's mono frequency, and the
// written file has no more side against mid there than the master without it
// (the input has some side in its bass too, so that what the stereo module's
// split leaves of it below the mono frequency is measurable).
TEST (MasterMatch, KeepsTheChainsMonoBass)
{
    Folder temp;
    vl::test::PairFiles files;
    juce::String error;
    ASSERT_TRUE (vl::test::writePair (vl::test::matchPair ("demo dark to plain, louder"), temp.folder, kSeconds, files, error)) << error;
    ASSERT_TRUE (widenBass (files.reference, 1.0f, error) && widenBass (files.input, 0.3f, error)) << error;
    AudioFile reference;
    ASSERT_TRUE (readAudioFile (files.reference, reference, error)) << error;

    const auto matched = temp.folder.getChildFile ("matched.wav"), unmatched = temp.folder.getChildFile ("unmatched.wav");
    vl::test::PairFigures f;
    // Hand-offs, which no limiter finishes: its moving gain would spread a little side down from the mids.
    ASSERT_TRUE (vl::test::runPair (files, matched, { "--match", "--mode", "hand-off" }, f, error)) << error;
    ASSERT_TRUE (vl::test::runPair (files, unmatched, { "--mode", "hand-off" }, f, error)) << error;
    const auto report = juce::JSON::parse (matched.withFileExtension ("json"));

    ASSERT_TRUE ((bool) report["parameters"]["st_on"]["value"]);
    const double monoHz = report["parameters"]["st_mono"]["value"];
    ASSERT_GT (monoHz, 60.0);
    const auto* side = report["match"]["curve"]["sideDb"].getArray();
    ASSERT_NE (side, nullptr);
    for (int j = 0; j < vl::dsp::MatchCurve::kPoints && vl::dsp::MatchCurve::pointHz (j) <= monoHz; ++j)
        EXPECT_LE ((double) side->getReference (j), (double) report["match"]["neutralGainDb"]) << vl::dsp::MatchCurve::pointHz (j) << " Hz";

    AudioFile withMatch, without;
    ASSERT_TRUE (readAudioFile (matched, withMatch, error) && readAudioFile (unmatched, without, error)) << error;
    const auto matchedRatios = sideToMidBelowDb (withMatch, monoHz), unmatchedRatios = sideToMidBelowDb (without, monoHz),
               referenceRatios = sideToMidBelowDb (reference, monoHz);
    ASSERT_GE (matchedRatios.size(), 4u);
    for (size_t b = 0; b < matchedRatios.size(); ++b)
        EXPECT_LE (matchedRatios[b], unmatchedRatios[b] + 0.5)
            << vl::kBandCentres[b + 1] << " Hz, mono below " << monoHz << " Hz; the reference " << referenceRatios[b] << " dB";
}

} // namespace
