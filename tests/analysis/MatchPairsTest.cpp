#include "analysis/MatchSupport.h"
#include "dsp/Filters.h"
#include "tools/DemoTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace
{

using vl::test::Equaliser;
using vl::test::StereoSignal;

constexpr double kRate = 48000.0;

// Tonal balances a pre-master and a reference of similar music might have.
Equaliser plain() { return {}; }
Equaliser dark() { return vl::test::onBoth ({ vl::dsp::highShelfMatched (3000.0, -6.0, 0.7, kRate), vl::dsp::lowShelfMatched (120.0, 3.0, 0.7, kRate) }); }
Equaliser bright() { return vl::test::onBoth ({ vl::dsp::highShelfMatched (5000.0, 6.0, 0.7, kRate), vl::dsp::peakMatched (300.0, -2.0, 0.8, kRate) }); }
Equaliser lowPassed() { return vl::test::onBoth ({ vl::dsp::lowPass2Matched (6000.0, 0.707, kRate), vl::dsp::lowPass2Matched (6000.0, 0.707, kRate) }); }
Equaliser scooped() { return vl::test::onBoth ({ vl::dsp::peakMatched (800.0, -6.0, 0.7, kRate) }); }
Equaliser bassHeavy() { return vl::test::onBoth ({ vl::dsp::lowShelfMatched (100.0, 6.0, 0.7, kRate) }); }
Equaliser thinBass() { return vl::test::onBoth ({ vl::dsp::highPass2Matched (120.0, 0.707, kRate) }); }
Equaliser narrow() { return { {}, { vl::dsp::highShelfMatched (2000.0, -6.0, 0.7, kRate), vl::dsp::lowShelfMatched (300.0, -6.0, 0.7, kRate) } }; }
Equaliser wide() { return { {}, { vl::dsp::highShelfMatched (1000.0, 4.0, 0.7, kRate) } }; }

StereoSignal demo (double seconds)
{
    const auto track = vl::cli::makeDemoTrack (kRate, seconds);
    const auto* l = track.getReadPointer (0);
    const auto* r = track.getReadPointer (1);
    return { std::vector<float> (l, l + track.getNumSamples()), std::vector<float> (r, r + track.getNumSamples()) };
}

struct Pair
{
    const char* name;
    Equaliser input, reference;
};

// The demo track matched to itself through another tonal balance: the
// 31-band distance to the reference falls by three quarters at the median.
// Pairs further apart than the match's 12 dB range in places (a 24 dB/octave
// low-pass, a high-passed bass against a lifted one: 20 - 35 dB at the ends)
// are cut by less, but by 40 % at least.
TEST (MatchPairs, CutTheDistanceByThreeQuartersAtTheMedian)
{
    const auto music = demo (20.0);
    const Pair pairs[] = { { "dark to plain", dark(), plain() },          { "plain to bright", plain(), bright() },
                           { "low-passed to plain", lowPassed(), plain() }, { "scooped to bright", scooped(), bright() },
                           { "bass-heavy to thin", bassHeavy(), thinBass() }, { "bright to dark", bright(), dark() },
                           { "narrow to wide", narrow(), wide() },           { "thin to bass-heavy", thinBass(), bassHeavy() } };
    std::vector<double> cuts;
    std::ostringstream table;
    for (const auto& p : pairs)
    {
        const auto run = vl::test::runMatch (vl::test::equalised (music, p.input), kRate, vl::test::equalised (music, p.reference), kRate);
        table << p.name << ": " << run.distanceBefore << " dB -> " << run.distanceAfter << " dB (" << 100.0 * run.cut() << " %)\n";
        cuts.push_back (run.cut());
    }
    std::sort (cuts.begin(), cuts.end());
    EXPECT_GE (0.5 * (cuts[3] + cuts[4]), 0.75) << table.str();
    EXPECT_GE (cuts.front(), 0.4) << table.str();
}

} // namespace
