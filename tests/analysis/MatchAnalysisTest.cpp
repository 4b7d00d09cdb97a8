#include "analysis/MatchAnalysis.h"

#include "analysis/MatchSupport.h"
#include "support/NamedCase.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using vl::ThirdOctaveBalance;
using vl::test::StereoSignal;

// 31.5 Hz - 16 kHz, the bands the distance takes.
bool inDistanceRange (int band) { return band >= 2 && band <= 29; }

// White noise holds power in proportion to bandwidth: each third-octave band
// 10 log10(2^(1/3)) = 1.0034 dB above the one below, 0 dB at the middle of the
// bands 100 Hz - 6.3 kHz (k = -1), whatever the sample rate. Noise measured
// over T s in a band of B Hz reads within about 4.34 / sqrt(B T) dB of its
// power (one standard deviation); four of those are allowed.
TEST (ThirdOctaveBalance, WhiteNoiseRisesOneDbPerBandAtEveryRate)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        constexpr double seconds = 20.0;
        const int n = (int) (seconds * fs);
        const auto a = vl::test::whiteNoise (n, 0.3, 1), b = vl::test::whiteNoise (n, 0.3, 2);
        StereoSignal s { a, a };
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            s.left[i] += 0.3f * b[i];
            s.right[i] -= 0.3f * b[i];
        }
        const auto balance = vl::test::analyse (s, fs).balance;
        for (int band = 0; band < ThirdOctaveBalance::kBands; ++band)
            if (inDistanceRange (band))
            {
                const double expected = 10.0 * std::log10 (std::exp2 (1.0 / 3.0)) * (band + ThirdOctaveBalance::kFirstIndex + 1);
                const double bandwidth = ThirdOctaveBalance::centreHz (band) * (std::exp2 (1.0 / 6.0) - std::exp2 (-1.0 / 6.0));
                const double tolerance = 0.05 + 4.0 * 4.34 / std::sqrt (bandwidth * seconds);
                EXPECT_NEAR (balance.midDb[(size_t) band], expected, tolerance) << ThirdOctaveBalance::centreHz (band) << " Hz at " << fs;
                EXPECT_NEAR (balance.sideDb[(size_t) band], expected, tolerance) << ThirdOctaveBalance::centreHz (band) << " Hz at " << fs;
            }
    }
}

TEST (ThirdOctaveBalance, DistanceIsTheRmsOverMidAndSideFrom31HzTo16kHz)
{
    ThirdOctaveBalance flat, midUp, outside;
    for (int b = 0; b < ThirdOctaveBalance::kBands; ++b)
        (inDistanceRange (b) ? midUp.midDb : outside.midDb)[(size_t) b] = 3.0f;
    outside.sideDb[0] = outside.sideDb[30] = -9.0f;
    EXPECT_NEAR (vl::tonalDistanceDb (flat, midUp), 3.0 / std::sqrt (2.0), 1.0e-6);
    EXPECT_EQ (vl::tonalDistanceDb (flat, outside), 0.0);
}

// Side held 10 dB down below 120 Hz (the bands 31.5 - 125 Hz, whose lower
// edges lie under it) counts in the whole distance, also through the side's
// mean, which lifts every other side band by 20/19 dB against the
// reference's; left out, only what lies above is left, here mid 1 dB up at 1 kHz.
TEST (ThirdOctaveBalance, DistanceBesideAMonoBassLeavesOutTheSideUnderIt)
{
    ThirdOctaveBalance reference, held;
    const int firstKept = 9; // 160 Hz
    for (int b = 0; b < firstKept; ++b)
        held.sideDb[(size_t) b] = -10.0f;
    for (int b = 0; b < ThirdOctaveBalance::kBands; ++b) // relative to a mean over 100 Hz - 6.3 kHz that two held bands pulled down
        held.sideDb[(size_t) b] += 20.0f / 19.0f;
    held.midDb[15] = 1.0f;

    const double lifted = 20.0 / 19.0, under = lifted - 10.0;
    const double whole = std::sqrt ((1.0 + 7 * under * under + 21 * lifted * lifted) / 56.0);
    EXPECT_NEAR (vl::tonalDistanceDb (held, reference), whole, 1.0e-5);
    EXPECT_NEAR (vl::tonalDistanceDb (held, reference, 120.0), std::sqrt (1.0 / 49.0), 1.0e-5);
    EXPECT_EQ (vl::tonalDistanceDb (held, reference, 0.0), vl::tonalDistanceDb (held, reference));
}

StereoSignal joined (const StereoSignal& a, const StereoSignal& b)
{
    StereoSignal s = a;
    s.left.insert (s.left.end(), b.left.begin(), b.left.end());
    s.right.insert (s.right.end(), b.right.begin(), b.right.end());
    return s;
}

// Mid levels (dB) in steps of half an octave from 31 Hz, relative to the first;
// each the mean density over its half octave, which steadies the estimate.
std::vector<double> shapeOf (const vl::LongTermSpectrum& s)
{
    std::vector<double> shape;
    for (int p = 48; p + 24 <= s.points; p += 24)
    {
        double sum = 0.0;
        for (int q = p; q < p + 24; ++q)
            sum += s.mid[(size_t) q];
        shape.push_back (10.0 * std::log10 (sum));
    }
    for (size_t i = shape.size(); i-- > 0;)
        shape[i] -= shape[0];
    return shape;
}

TEST (PassageSpectrum, AveragesOnlyPassagesWithin6LuOfTheLoudest)
{
    constexpr double fs = 48000.0;
    const auto loud = vl::test::pinkStereo (fs, 9.0, 1);
    const auto bassy = vl::test::onBoth ({ vl::dsp::lowPass2Matched (300.0, 0.7, fs) });
    const auto quieter = [&] (double db) {
        auto s = vl::test::equalised (vl::test::pinkStereo (fs, 9.0, 2), bassy);
        for (auto* channel : { &s.left, &s.right })
            for (auto& x : *channel)
                x *= (float) vl::test::fromDb (db);
        return s;
    };
    const auto alone = vl::test::analyse (loud, fs).passages;
    ASSERT_EQ (alone.passagesUsed, 3);

    // A bass-heavy part well under the loud one is left out, whether it comes
    // first or last; one 4 LU under it counts.
    const auto quietFirst = vl::test::analyse (joined (quieter (-5.0), loud), fs).passages;
    const auto quietLast = vl::test::analyse (joined (loud, quieter (-5.0)), fs).passages;
    const auto close = vl::test::analyse (joined (loud, quieter (6.0)), fs).passages;
    EXPECT_EQ (quietFirst.passages, 6);
    EXPECT_EQ (quietFirst.passagesUsed, 3);
    EXPECT_EQ (quietLast.passagesUsed, 3);
    EXPECT_EQ (close.passagesUsed, 6);
    EXPECT_NEAR (quietFirst.loudestLufs, alone.loudestLufs, 0.05);

    const auto expected = shapeOf (alone);
    for (const auto* s : { &quietFirst, &quietLast })
    {
        const auto shape = shapeOf (*s);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (shape[i], expected[i], 0.2) << i;
    }
    EXPECT_LT (shapeOf (close)[10], expected[10] - 1.0); // its weaker top does show
}

TEST (MatchAnalysis, TheSameWhateverTheChunks)
{
    constexpr double fs = 44100.0;
    const auto signal = vl::test::pinkStereo (fs, 7.3, 3);
    const auto whole = vl::test::analyse (signal, fs, (int) signal.left.size());
    for (int chunk : { 512, 7 })
    {
        const auto chunked = vl::test::analyse (signal, fs, chunk);
        EXPECT_EQ (chunked.passages.mid, whole.passages.mid) << chunk;
        EXPECT_EQ (chunked.passages.side, whole.passages.side) << chunk;
        EXPECT_EQ (chunked.balance.midDb, whole.balance.midDb) << chunk;
        EXPECT_EQ (chunked.balance.sideDb, whole.balance.sideDb) << chunk;
    }
}

// A damaged file's NaN and infinite samples count as silence: they leave the
// rest of the analysis as it was.
TEST (MatchAnalysis, CountsNonFiniteSamplesAsSilence)
{
    constexpr double fs = 48000.0;
    auto damaged = vl::test::pinkStereo (fs, 6.0, 5);
    auto zeroed = damaged;
    for (size_t i : { (size_t) 1000, (size_t) 100000, (size_t) 200001 })
    {
        damaged.left[i] = NAN;
        damaged.right[i + 7] = i == 1000 ? INFINITY : -INFINITY;
        zeroed.left[i] = zeroed.right[i + 7] = 0.0f;
    }
    const auto a = vl::test::analyse (damaged, fs), b = vl::test::analyse (zeroed, fs);
    EXPECT_EQ (a.passages.mid, b.passages.mid);
    EXPECT_EQ (a.passages.side, b.passages.side);
    EXPECT_EQ (a.balance.midDb, b.balance.midDb);
    EXPECT_EQ (a.passages.passagesUsed, 2);
}

struct FileCase
{
    double seconds;
    double levelDb; // -inf: digital silence
    int channels;
    const char* problem; // empty: none
};

class MatchProblem : public ::testing::TestWithParam<vl::test::NamedCase<FileCase>>
{
};

TEST_P (MatchProblem, SaysWhyAFileCannotBeMatched)
{
    const auto& c = GetParam().data;
    constexpr double fs = 48000.0;
    const auto signal = vl::test::pinkStereo (fs, c.seconds, 4);
    const float gain = std::isfinite (c.levelDb) ? (float) vl::test::fromDb (c.levelDb) : 0.0f;
    std::vector<float> left = signal.left, right = signal.right;
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] *= gain;
        right[i] *= gain;
    }
    vl::MatchAnalyser analyser (fs, c.channels);
    const float* channels[2] = { left.data(), right.data() };
    analyser.process (channels, (int) left.size());
    EXPECT_EQ (vl::matchProblem (analyser.finish()), juce::String (c.problem));
}

INSTANTIATE_TEST_SUITE_P (
    Files, MatchProblem,
    ::testing::Values (
        vl::test::NamedCase<FileCase> { "ThreeSeconds", { 3.0, 0.0, 2, "" } },
        vl::test::NamedCase<FileCase> { "Mono", { 5.0, 0.0, 1, "" } },
        vl::test::NamedCase<FileCase> { "TooShort", { 2.99, 0.0, 2, "is too short to match: 2.9 s, at least 3 s needed" } },
        vl::test::NamedCase<FileCase> { "Empty", { 0.0, 0.0, 2, "is too short to match: 0.0 s, at least 3 s needed" } },
        vl::test::NamedCase<FileCase> { "DigitalSilence",
                                        { 10.0, -INFINITY, 2, "is silent: no 3 s passage reaches -70 LUFS" } },
        vl::test::NamedCase<FileCase> { "UnderTheGate", { 10.0, -55.0, 2, "is silent: no 3 s passage reaches -70 LUFS" } }),
    vl::test::CaseName {});

} // namespace
