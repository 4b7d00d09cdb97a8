#include "analysis/SpectralMatch.h"

#include "analysis/MatchSupport.h"
#include "core/ProgrammeLoudness.h"
#include "dsp/Filters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using vl::dsp::MatchCurve;
using vl::test::Equaliser;

constexpr double kRate = 48000.0;
constexpr double kSeconds = 20.0;
constexpr double kBumpHz = 2500.0;

// The reference's known difference from the input: a tilt of shelves (less
// bass, more top) and a narrow +6 dB bump a third of an octave wide; the side
// also gets a broad lift of its highs.
Equaliser tiltAndBump (double fs)
{
    const std::vector<vl::dsp::Biquad> shared { vl::dsp::lowShelfMatched (250.0, -5.0, 0.7, fs),
                                                vl::dsp::highShelfMatched (4000.0, 5.0, 0.7, fs),
                                                vl::dsp::peakMatched (kBumpHz, 6.0, 4.3, fs) };
    Equaliser eq { shared, shared };
    eq.side.push_back (vl::dsp::highShelfMatched (1500.0, 3.0, 0.7, fs));
    return eq;
}

// The curve less the mean of its mid over the points between 100 Hz and 6.3
// kHz, as the match takes its difference; likewise for the equaliser.
double centredCurve (const MatchCurve& c, bool side, int point)
{
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j < MatchCurve::kPoints; ++j)
        if (MatchCurve::pointHz (j) >= 100.0 && MatchCurve::pointHz (j) <= 6300.0)
        {
            sum += c.midDb[(size_t) j];
            ++count;
        }
    return (side ? c.sideDb[(size_t) point] : c.midDb[(size_t) point]) - sum / count;
}

double centredEq (const Equaliser& eq, bool side, double hz, double fs)
{
    double sum = 0.0;
    int count = 0;
    for (int j = 0; j < MatchCurve::kPoints; ++j)
        if (MatchCurve::pointHz (j) >= 100.0 && MatchCurve::pointHz (j) <= 6300.0)
        {
            sum += eq.gainDb (false, MatchCurve::pointHz (j), fs);
            ++count;
        }
    return eq.gainDb (side, hz, fs) - sum / count;
}

TEST (SpectralMatch, FindsAKnownTiltAndBump)
{
    const auto input = vl::test::pinkStereo (kRate, kSeconds, 1);
    const auto eq = tiltAndBump (kRate);
    const auto reference = vl::test::equalised (vl::test::pinkStereo (kRate, kSeconds, 2), eq);
    const auto run = vl::test::runMatch (input, kRate, reference, kRate);
    const auto& curve = run.design.curve;

    EXPECT_GE (run.cut(), 0.75) << run.distanceBefore << " dB -> " << run.distanceAfter << " dB";

    // The curve follows the equaliser (mid and side) from 40 Hz to 12 kHz,
    // within the sixth-of-an-octave smoothing.
    for (int j = 0; j < MatchCurve::kPoints; ++j)
    {
        const double hz = MatchCurve::pointHz (j);
        if (hz < 40.0 || hz > 12000.0 || std::abs (std::log2 (hz / kBumpHz)) < 0.35)
            continue;
        for (bool side : { false, true })
            EXPECT_NEAR (centredCurve (curve, side, j), centredEq (eq, side, hz, kRate), 1.0)
                << (side ? "side" : "mid") << " at " << hz << " Hz";
    }

    // The bump: highest within an octave at 2.5 kHz, and most of its height
    // above the mean of the points two thirds of an octave either side.
    const int bumpPoint = (int) std::lround (12.0 * std::log2 (kBumpHz / 1000.0)) - MatchCurve::kFirstIndex;
    int highest = bumpPoint - 6;
    for (int j = bumpPoint - 6; j <= bumpPoint + 6; ++j)
        if (curve.midDb[(size_t) j] > curve.midDb[(size_t) highest])
            highest = j;
    EXPECT_NEAR (highest, bumpPoint, 1) << MatchCurve::pointHz (highest) << " Hz";
    const double shoulders = 0.5 * (curve.midDb[(size_t) bumpPoint - 8] + curve.midDb[(size_t) bumpPoint + 8]);
    EXPECT_GT (curve.midDb[(size_t) bumpPoint] - shoulders, 4.0);
}

// The same difference, the reference at other rates: what the match finds
// does not move with the reference's rate.
TEST (SpectralMatch, AReferenceAtAnotherRate)
{
    const auto input = vl::test::pinkStereo (kRate, kSeconds, 1);
    const auto sameRate = vl::test::runMatch (input, kRate, vl::test::equalised (vl::test::pinkStereo (kRate, kSeconds, 2), tiltAndBump (kRate)), kRate);
    for (double fs : { 44100.0, 96000.0 })
    {
        const auto reference = vl::test::equalised (vl::test::pinkStereo (fs, kSeconds, 2), tiltAndBump (fs));
        const auto run = vl::test::runMatch (input, kRate, reference, fs);
        EXPECT_GE (run.cut(), 0.75) << fs << ": " << run.distanceBefore << " dB -> " << run.distanceAfter << " dB";
        for (int j = 0; j < MatchCurve::kPoints; ++j)
            if (MatchCurve::pointHz (j) >= 40.0 && MatchCurve::pointHz (j) <= 16000.0)
            {
                EXPECT_NEAR (run.design.curve.midDb[(size_t) j], sameRate.design.curve.midDb[(size_t) j], 0.6) << fs << ", " << MatchCurve::pointHz (j) << " Hz";
                EXPECT_NEAR (run.design.curve.sideDb[(size_t) j], sameRate.design.curve.sideDb[(size_t) j], 0.6) << fs << ", " << MatchCurve::pointHz (j) << " Hz";
            }
    }
}

double largestGainDb (const MatchCurve& c)
{
    double largest = 0.0;
    for (int j = 0; j < MatchCurve::kPoints; ++j)
        largest = std::max ({ largest, (double) std::abs (c.midDb[(size_t) j]), (double) std::abs (c.sideDb[(size_t) j]) });
    return largest;
}

// Half the percentage, half the move; none at 0 %; never beyond 12 dB, even
// toward a reference 20 dB away in places.
TEST (SpectralMatch, ScalesByThePercentageWithinItsRange)
{
    const auto input = vl::test::analyse (vl::test::pinkStereo (kRate, 10.0, 1), kRate).passages;
    const auto reference = vl::test::analyse (vl::test::equalised (vl::test::pinkStereo (kRate, 10.0, 2), tiltAndBump (kRate)), kRate).passages;
    const auto full = vl::designMatch (input, reference);
    const auto half = vl::designMatch (input, reference, 50.0);
    for (int j = 0; j < MatchCurve::kPoints; ++j)
        for (bool side : { false, true })
        {
            const auto& f = side ? full.curve.sideDb : full.curve.midDb;
            const auto& h = side ? half.curve.sideDb : half.curve.midDb;
            EXPECT_NEAR (h[(size_t) j] - half.neutralGainDb, 0.5 * (f[(size_t) j] - full.neutralGainDb), 0.02)
                << (side ? "side at " : "mid at ") << MatchCurve::pointHz (j) << " Hz";
        }
    EXPECT_EQ (largestGainDb (vl::designMatch (input, reference, 0.0).curve), 0.0);

    const auto far = vl::test::onBoth ({ vl::dsp::peakMatched (150.0, -20.0, 1.0, kRate), vl::dsp::highShelfMatched (5000.0, 20.0, 0.7, kRate) });
    const auto farReference = vl::test::analyse (vl::test::equalised (vl::test::pinkStereo (kRate, 10.0, 2), far), kRate).passages;
    const double largest = largestGainDb (vl::designMatch (input, farReference).curve);
    EXPECT_LE (largest, 12.0);
    EXPECT_GT (largest, 11.0);
}

// Side follows the reference's side against mid by 3 dB at most: a reference
// far wider or narrower moves it 3 dB, one 2 dB wider all the way.
TEST (SpectralMatch, MovesSideAgainstMidBy3DbAtMost)
{
    const auto input = vl::test::analyse (vl::test::pinkStereo (kRate, 10.0, 1, -10.0), kRate).passages;
    for (const auto& [referenceSideDb, expected] : { std::pair { 0.0, 3.0 }, std::pair { -20.0, -3.0 }, std::pair { -8.0, 2.0 } })
    {
        const auto reference = vl::test::analyse (vl::test::pinkStereo (kRate, 10.0, 2, referenceSideDb), kRate).passages;
        const auto d = vl::designMatch (input, reference);
        EXPECT_NEAR (d.widthDb, expected, 0.3) << referenceSideDb;
        for (int j = 0; j < MatchCurve::kPoints; ++j)
        {
            if (MatchCurve::pointHz (j) < 100.0 || MatchCurve::pointHz (j) > 6300.0)
                continue;
            EXPECT_NEAR (d.curve.sideDb[(size_t) j] - d.curve.midDb[(size_t) j], expected, 0.6)
                << referenceSideDb << " dB, " << MatchCurve::pointHz (j) << " Hz";
        }
    }
}

// Where either file has nothing (a reference cut off above 8 kHz, an input
// in mono, a reference at 32 kHz) the curve is the neutral gain, not a boost
// of the input's noise floor or a cut to nothing.
TEST (SpectralMatch, LeavesAloneWhereEitherFileHasNoContent)
{
    const auto input = vl::test::pinkStereo (kRate, 10.0, 1);
    std::vector<vl::dsp::Biquad> steep;
    for (int i = 0; i < 8; ++i)
        steep.push_back (vl::dsp::lowPass2Matched (8000.0, 0.707, kRate));
    const auto cut = vl::test::analyse (vl::test::equalised (vl::test::pinkStereo (kRate, 10.0, 2), vl::test::onBoth (steep)), kRate);
    const auto rate32k = vl::test::analyse (vl::test::pinkStereo (32000.0, 10.0, 2), 32000.0);

    vl::MatchAnalyser monoAnalyser (kRate, 1);
    const float* mono[1] = { input.left.data() };
    monoAnalyser.process (mono, (int) input.left.size());
    const auto monoInput = monoAnalyser.finish();

    struct Case
    {
        const char* name;
        vl::MatchDesign design;
        bool side;
        double fromHz;
    };
    const auto stereoInput = vl::test::analyse (input, kRate).passages;
    for (const auto& c : { Case { "cut off at 8 kHz", vl::designMatch (stereoInput, cut.passages), false, 13000.0 },
                           Case { "mono input", vl::designMatch (monoInput.passages, vl::test::analyse (vl::test::pinkStereo (kRate, 10.0, 2), kRate).passages), true, 0.0 },
                           Case { "reference at 32 kHz", vl::designMatch (stereoInput, rate32k.passages), false, 16000.0 } })
    {
        const auto& gains = c.side ? c.design.curve.sideDb : c.design.curve.midDb;
        for (int j = 0; j < MatchCurve::kPoints; ++j)
        {
            if (MatchCurve::pointHz (j) < c.fromHz)
                continue;
            EXPECT_NEAR (gains[(size_t) j], c.design.neutralGainDb, 0.05) << c.name << ", " << MatchCurve::pointHz (j) << " Hz";
        }
    }
}

double integratedLufs (const vl::test::StereoSignal& s)
{
    vl::ProgrammeLoudness meter (kRate, 2);
    const float* channels[2] = { s.left.data(), s.right.data() };
    meter.process (channels, (int) s.left.size());
    return meter.integrated();
}

// The match changes tone, not loudness, and gives the same file every time.
TEST (SpectralMatch, KeepsTheLoudnessAndRepeatsBitForBit)
{
    const auto input = vl::test::pinkStereo (kRate, kSeconds, 1);
    const auto reference = vl::test::equalised (vl::test::pinkStereo (kRate, kSeconds, 2), tiltAndBump (kRate));
    const auto first = vl::test::runMatch (input, kRate, reference, kRate);
    const auto again = vl::test::runMatch (input, kRate, reference, kRate);

    EXPECT_GT (std::abs (first.design.neutralGainDb), 1.0); // there was loudness to give back
    EXPECT_NEAR (first.design.loudnessChangeDb, 0.0, 0.01);
    EXPECT_NEAR (integratedLufs (first.output), integratedLufs (input), 0.1);
    EXPECT_EQ (first.design.curve.midDb, again.design.curve.midDb);
    EXPECT_EQ (first.design.curve.sideDb, again.design.curve.sideDb);
    EXPECT_TRUE (first.output.left == again.output.left && first.output.right == again.output.right);
}

// Below the chain's mono frequency the match never raises side, neither over
// its broadband gain nor over mid, toward a reference that is wide in the bass
// (where the input's side is high-passed there as the stereo module leaves
// it); over the octave above, the hold fades out smoothly, and from there up
// the curve is the one without it.
TEST (SpectralMatch, NeverRaisesSideBelowTheMonoFrequency)
{
    constexpr double kMonoHz = 120.0;
    Equaliser monoBass;
    for (int i = 0; i < 2; ++i) // LR4, as the stereo module splits
        monoBass.side.push_back (vl::dsp::highPass2Matched (kMonoHz, 0.7071, kRate));
    Equaliser wideBass { {}, { vl::dsp::lowShelfMatched (150.0, 8.0, 0.7, kRate) } };
    const auto input = vl::test::analyse (vl::test::equalised (vl::test::pinkStereo (kRate, 10.0, 1), monoBass), kRate).passages;
    const auto reference = vl::test::analyse (vl::test::equalised (vl::test::pinkStereo (kRate, 10.0, 2), wideBass), kRate).passages;

    const auto free = vl::designMatch (input, reference);
    const auto held = vl::designMatch (input, reference, 100.0, kMonoHz);
    const auto gainAt = [] (const vl::MatchDesign& d, double hz) { return d.curve.gainDbAt (true, hz); };
    ASSERT_GT (gainAt (free, 60.0), 6.0); // what it would do: the bass made wide again

    double largestStep = 0.0;
    for (int j = 0; j < MatchCurve::kPoints; ++j)
    {
        const double hz = MatchCurve::pointHz (j);
        const float side = held.curve.sideDb[(size_t) j], mid = held.curve.midDb[(size_t) j];
        if (hz <= kMonoHz)
            EXPECT_LE (side, std::min ((float) MatchCurve::quantisedDb (held.neutralGainDb), mid)) << hz << " Hz";
        if (hz >= 2.0 * kMonoHz)
            EXPECT_NEAR (side - held.neutralGainDb, free.curve.sideDb[(size_t) j] - free.neutralGainDb, 0.02) << hz << " Hz";
        if (j > 0)
            largestStep = std::max (largestStep, (double) std::abs (side - held.curve.sideDb[(size_t) j - 1]));
    }
    // Between the points too, as the filters take it, and no step steeper than the free curve's.
    for (double hz = 20.0; hz <= kMonoHz; hz *= std::exp2 (1.0 / 96.0))
        EXPECT_LE (gainAt (held, hz), held.neutralGainDb + 0.05) << hz << " Hz";
    EXPECT_LT (largestStep, 2.0);
    EXPECT_NEAR (held.loudnessChangeDb, 0.0, 0.05);
}

} // namespace
