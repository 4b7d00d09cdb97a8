#include "dsp/Transient.h"

#include "support/NamedCase.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

// The transient shaper against a plain reference written out from its definition:
// per-sample double-precision loops with nothing taken from the module or the shared
// filter code. Any change to an envelope time, a weight, a limit, the split or the
// look-ahead shows up as a difference in the output.
namespace
{

constexpr double kPi = 3.14159265358979323846;

double onePole (double seconds, double fs) { return std::exp (-1.0 / (seconds * fs)); }

// Trapezoidal state-variable section: low and high outputs.
struct Section
{
    double g = 0.0, k = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double ic1 = 0.0, ic2 = 0.0;

    void design (double f, double fs)
    {
        f = std::clamp (f, 1.0, 0.49 * fs);
        g = std::tan (kPi * f / fs);
        k = std::sqrt (2.0);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void tick (double x, double& low, double& high)
    {
        const double t = x - ic2;
        const double bp = a1 * ic1 + a2 * t;
        const double lp = ic2 + a2 * ic1 + a3 * t;
        ic1 = 2.0 * bp - ic1;
        ic2 = 2.0 * lp - ic2;
        low = lp;
        high = x - k * bp - lp;
    }
};

// Fourth-order Linkwitz-Riley split of one channel: two low-pass and two high-pass sections.
struct Split
{
    Section lowA, lowB, highA, highB;

    void design (double f, double fs)
    {
        for (Section* s : { &lowA, &lowB, &highA, &highB })
            s->design (f, fs);
    }

    void process (double x, double& low, double& high)
    {
        double l1, h1, unused;
        lowA.tick (x, l1, unused);
        lowB.tick (l1, low, unused);
        highA.tick (x, unused, h1);
        highB.tick (h1, unused, high);
    }
};

struct Amounts
{
    double lowAttack, lowSustain, highAttack, highSustain; // %
};

struct ReferenceBand
{
    double ms = 0.0, fast = 0.0, slow = 0.0, sustain = 0.0, gainDb = 0.0;
    std::deque<double> delayL, delayR;
};

struct ReferenceOutput
{
    vl::test::StereoSignal audio;
    double largestGainDb[2] = { 0.0, 0.0 }; // low, high band: the most either moved from 0 dB
};

// The whole stereo signal through the reference, in one pass. The split moves from
// splitHz to splitHz2 at sample changeAt (a glide in 32-sample steps).
ReferenceOutput reference (const vl::test::StereoSignal& in, double fs, double splitHz, double splitHz2, int changeAt,
                                  const Amounts& amounts)
{
    const double A = onePole (0.0005, fs), B = onePole (0.040, fs), C = onePole (0.015, fs), D = onePole (0.25, fs);
    const double gainStep = 1.0 - onePole (0.0007, fs);
    const double msStep[2] = { 1.0 - onePole (0.010, fs), 1.0 - onePole (0.002, fs) };
    const double attack[2] = { amounts.lowAttack / 100.0, amounts.highAttack / 100.0 };
    const double sustainAmount[2] = { amounts.lowSustain / 100.0, amounts.highSustain / 100.0 };
    const auto latency = (size_t) std::floor (0.0015 * fs + 0.5);
    const double glide = std::exp (-1.0 / (0.03 * fs / 32.0));

    Split splitL, splitR;
    double splitLn = std::log (splitHz);
    splitL.design (splitHz, fs);
    splitR.design (splitHz, fs);

    ReferenceBand bands[2];
    for (auto& b : bands)
    {
        b.delayL.assign (latency, 0.0);
        b.delayR.assign (latency, 0.0);
    }

    const int n = (int) in.left.size();
    ReferenceOutput result;
    auto& out = result.audio;
    out = { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        const double target = std::log (i < changeAt ? splitHz : splitHz2);
        if (i % 32 == 0 && std::abs (splitLn - target) >= 1.0e-5)
        {
            splitLn = target + (splitLn - target) * glide;
            splitL.design (std::exp (splitLn), fs);
            splitR.design (std::exp (splitLn), fs);
        }

        double l[2], r[2]; // [band]
        splitL.process (in.left[(size_t) i], l[0], l[1]);
        splitR.process (in.right[(size_t) i], r[0], r[1]);

        double yl = 0.0, yr = 0.0;
        for (int b = 0; b < 2; ++b)
        {
            auto& s = bands[b];
            s.ms += (std::max (l[b] * l[b], r[b] * r[b]) - s.ms) * msStep[b];
            const double x = std::sqrt (2.0 * s.ms) + 1.0e-9;
            double c = x > s.fast ? A : B;
            s.fast = (1.0 - c) * x + c * s.fast;
            c = x > s.slow ? C : B;
            s.slow = (1.0 - c) * x + c * s.slow;
            c = x > s.sustain ? A : D;
            s.sustain = (1.0 - c) * x + c * s.sustain;

            double t = 0.0;
            if (x > 1.0e-5)
            {
                const double F = 20.0 * std::log10 (std::max (s.fast, 1.0e-12));
                const double Sl = 20.0 * std::log10 (std::max (s.slow, 1.0e-12));
                const double Su = 20.0 * std::log10 (std::max (s.sustain, 1.0e-12));
                t = 0.8 * attack[b] * std::max (F - Sl, 0.0) + 0.6 * sustainAmount[b] * std::max (Su - F, 0.0);
                t = std::clamp (t, -18.0, 12.0);
            }
            s.gainDb += (t - s.gainDb) * gainStep;
            result.largestGainDb[b] = std::max (result.largestGainDb[b], std::abs (s.gainDb));

            s.delayL.push_back (l[b]);
            s.delayR.push_back (r[b]);
            const double gain = std::pow (10.0, s.gainDb / 20.0);
            yl += s.delayL.front() * gain;
            yr += s.delayR.front() * gain;
            s.delayL.pop_front();
            s.delayR.pop_front();
        }
        out.left[(size_t) i] = (float) yl;
        out.right[(size_t) i] = (float) yr;
    }
    return result;
}

// Kick and snare hits after silence, a tail, a gap of silence and a busy stretch;
// the right channel differs (a panned hat), so the detector's link is in play.
vl::test::StereoSignal drums (double fs, double seconds)
{
    const int n = (int) (seconds * fs);
    const auto noise = vl::test::whiteNoise (n, 1.0, 11);
    vl::test::StereoSignal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        if (t > 0.55 && t < 0.7) // silence between the sections
            continue;
        const double beat = std::fmod (t, 0.2);
        const double kick = 0.5 * std::exp (-beat / 0.05) * std::sin (2.0 * kPi * (55.0 + 90.0 * std::exp (-beat / 0.015)) * beat);
        const double offbeat = std::fmod (t + 0.1, 0.2);
        const double snare = 0.25 * std::exp (-offbeat / 0.04) * noise[(size_t) i];
        const double hat = 0.12 * std::exp (-std::fmod (t, 0.05) / 0.008) * noise[(size_t) (n - 1 - i)];
        const double pad = 0.05 * std::sin (2.0 * kPi * 440.0 * t);
        s.left[(size_t) i] = (float) (kick + snare + pad);
        s.right[(size_t) i] = (float) (kick + 0.6 * snare + hat - pad);
    }
    return s;
}

using GoldenCase = vl::test::NamedCase<Amounts>;

class TransientGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P (TransientGolden, WholeOutputMatchesTheReference)
{
    const auto& c = GetParam();
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const auto input = drums (fs, 1.2);
        // The split moves at a call boundary in the busy second half.
        const int changeAt = 512 * (int) (0.8 * fs / 512);
        const double splitHz = 150.0, splitHz2 = 400.0;

        vl::dsp::Transient module;
        module.settings = { (float) splitHz, (float) c.data.lowAttack, (float) c.data.lowSustain,
                            (float) c.data.highAttack, (float) c.data.highSustain };
        module.prepare (fs, 512);
        const auto output = vl::test::processed (module, input, 512, [&] (int position) {
            if (position >= changeAt)
                module.settings.tr_x = (float) splitHz2;
        });
        const auto expected = reference (input, fs, splitHz, splitHz2, changeAt, c.data);

        const auto worst = vl::test::largestDifference (output, expected.audio);
        EXPECT_LE (worst.largest, 5.0e-7) << c.name << " at " << fs << " Hz, worst at sample " << worst.at;

        // Not vacuous: every band with an amount is moved by several dB.
        const bool lowUsed = c.data.lowAttack != 0.0 || c.data.lowSustain != 0.0;
        const bool highUsed = c.data.highAttack != 0.0 || c.data.highSustain != 0.0;
        EXPECT_EQ (expected.largestGainDb[0] > 3.0, lowUsed) << expected.largestGainDb[0];
        EXPECT_EQ (expected.largestGainDb[1] > 3.0, highUsed) << expected.largestGainDb[1];
    }
}

INSTANTIATE_TEST_SUITE_P (
    Amounts, TransientGolden,
    ::testing::Values (GoldenCase { "LowPunch", { 100.0, 0.0, 0.0, 0.0 } },
                       GoldenCase { "LowSoftenedHighSnap", { -100.0, 0.0, 70.0, 0.0 } },
                       GoldenCase { "TailsLongerAndShorter", { 0.0, 80.0, 0.0, -100.0 } },
                       GoldenCase { "AllFour", { 45.0, -60.0, -35.0, 90.0 } }),
    vl::test::CaseName());

} // namespace
