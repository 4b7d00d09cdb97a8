#include "analysis/TrackAnalysis.h"
#include "core/LoudnessPlan.h"
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"
#include "tools/MatchPairs.h"
#include "tools/Measurement.h"
#include "tools/MatchStage.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
                       MatchCase { "LoudnessAndCeilingGiven", { "demo dark to plain, louder", "--loudness -12 --ceiling -2", -12.0, -2.0 } }),
    vl::test::CaseName());

// A reference with a known tilt (1.5 dB per octave) and a narrow bump (+6 dB,
// a third of an octave wide, at 2 kHz) against the same music without them:
// the matched file follows both, within a decibel in every band from 40 Hz to
// 12.5 kHz, where the input lay 4-9 dB off at the bump and the tilt's ends.
TEST (MasterMatch, FollowsAKnownTiltAndBump)
{
    Folder temp;
    vl::test::PairFiles files;
    vl::test::PairFigures f;
    juce::String error;
    ASSERT_TRUE (vl::test::writePair (vl::test::matchPair ("demo tilt and bump, quieter"), temp.folder, kSeconds, files, error)) << error;
    const auto output = temp.folder.getChildFile ("out.wav");
    ASSERT_TRUE (vl::test::runPair (files, output, { "--match" }, f, error)) << error;

    const auto balance = [&error] (const juce::File& file) {
        AudioFile audio;
        EXPECT_TRUE (readAudioFile (file, audio, error)) << error;
        return matchAnalysisOf (audio.audio, audio.sampleRate).balance;
    };
    const auto in = balance (files.input), out = balance (output), ref = balance (files.reference);
    const auto band = [] (double hz) { return (size_t) std::distance (vl::kBandCentres.begin(), std::find (vl::kBandCentres.begin(), vl::kBandCentres.end(), (float) hz)); };
    EXPECT_LT (in.midDb[band (2000.0)] - ref.midDb[band (2000.0)], -4.0);
    EXPECT_GT (in.midDb[band (40.0)] - ref.midDb[band (40.0)], 4.0);
    EXPECT_LT (in.midDb[band (12500.0)] - ref.midDb[band (12500.0)], -4.0);
    for (size_t b = band (40.0); b <= band (12500.0); ++b)
        EXPECT_NEAR (out.midDb[b], ref.midDb[b], 1.0) << vl::kBandCentres[b] << " Hz";
}

// A reference louder than finishing goes (-5 LUFS: the demo driven 20 dB into
// a hard clip) is followed as far as finishing goes, and a note says so.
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
    EXPECT_EQ ((double) juce::JSON::parse (output.withFileExtension ("json"))["finishing"]["lufs"], -5.0);
    EXPECT_LE (f.truePeakDb, f.ceilingDb) << f.printed;
    EXPECT_TRUE (f.printed.contains ("LUFS, louder than finishing goes under -1.0 dBTP: finished to -5.0 LUFS.")) << f.printed;
}

} // namespace
