#include "builder/ChainSolver.h"

#include "core/LoudnessMeter.h"
#include "dsp/Clipper.h"
#include "dsp/FastMath.h"
#include "dsp/Saturation.h"

#include <algorithm>
#include <cmath>

// Building without the capture: the peak and loudness the chain leaves.
namespace vl::solver
{

namespace
{
constexpr double kPi = 3.141592653589793;

// How far a square wave's peak rises once its harmonics' phases are turned.
constexpr double kRegrowthDb = 4.0;

// The estimated peak's miss: the record holds band levels, not phases, so how
// the chain's phase turns (every EQ section and the high-pass, the stereo
// module's mid all-passes, the crossovers) line the peak's parts up again is
// not known. The miss is centred, 1.1 dB RMS on synthetic loops, and no
// smaller with fewer of those stages on (the turns do not add up stage by
// stage: one crossover alone re-grows a flattened mix more than all of them).
constexpr double kPeakMissRmsDb = 1.1;

// How far over its promise an estimated output may land.
constexpr double kPeakOverAllowedDb = 1.0;

// The hit's peak falls within the beat's first 5 ms.
constexpr size_t kHitSteps = 5;

double atHit (const std::vector<float>& perStep, double otherwise)
{
    const size_t n = std::min (kHitSteps, perStep.size ());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += perStep[i];
    return n > 0 ? sum / (double)n : otherwise;
}

// The transient shaper's gain (dB) over the first steps of a beat of one band's
// levels, its envelopes having followed them beat after beat (fast: 0.5 ms rise,
// 40 ms fall; slow: 15 ms rise; sustain: 0.5 ms rise, 250 ms fall).
std::vector<float> transientGainAtHit (const BeatLevels& levels, double attack, double sustain)
{
    const double rate = 1.0 / BeatLevels::kStepSeconds;
    const double a = std::exp (-1.0 / (0.0005 * rate)), b = std::exp (-1.0 / (0.040 * rate)),
                 c = std::exp (-1.0 / (0.015 * rate)), d = std::exp (-1.0 / (0.25 * rate)),
                 smoothing = 1.0 - std::exp (-1.0 / (0.0007 * rate));
    std::vector<double> x (levels.db.size ());
    for (size_t i = 0; i < x.size (); ++i)
        x[i] = amplitudeOf (levels.db[i]);
    double fast = 0.0, slow = 0.0, hold = 0.0;
    const auto step = [&] (double level)
    {
        fast = level + (fast - level) * (level > fast ? a : b);
        slow = level + (slow - level) * (level > slow ? c : b);
        hold = level + (hold - level) * (level > hold ? a : d);
    };
    const auto target = [&]
    {
        const double f = dsp::amplitudeToDb (std::max (fast, 1.0e-12));
        return std::clamp (0.8 * attack * std::max (f - dsp::amplitudeToDb (std::max (slow, 1.0e-12)), 0.0)
                + 0.6 * sustain * std::max (dsp::amplitudeToDb (std::max (hold, 1.0e-12)) - f, 0.0),
            -18.0, 12.0);
    };
    for (int pass = 0; pass < 3; ++pass)
        for (double level : x)
            step (level);
    double g = target (); // the gain just before the hit: it follows within a millisecond
    std::vector<float> gain;
    for (size_t i = 0; i < std::min (kHitSteps, x.size ()); ++i)
    {
        step (x[i]);
        g += (target () - g) * smoothing;
        gain.push_back ((float)g);
    }
    return gain;
}

// The mean gain (dB) over a beat, weighted by the power it acts on.
double meanGainDb (const BeatLevels& levels, const std::vector<float>& gainDb)
{
    double sum = 0.0, weight = 0.0;
    for (size_t i = 0; i < levels.db.size () && i < gainDb.size (); ++i)
    {
        const double p = powerOf (levels.db[i]);
        sum += p * powerOf (gainDb[i]);
        weight += p;
    }
    return weight > 0.0 ? 10.0 * std::log10 (sum / weight) : 0.0;
}
} // namespace

double ChainSolver::saturationSquash (double peak) const
{
    // The curve at the drive, the drive divided back out; either polarity.
    const double drive = 0.5 * amplitudeOf (v.sa_drive);
    const double y = std::max (std::abs (dsp::Saturation::shape (v.sa_type, drive * peak)),
                         std::abs (dsp::Saturation::shape (v.sa_type, -drive * peak)))
        / drive;
    const double mix = std::clamp (v.sa_mix / 100.0, 0.0, 1.0);
    return mix * y / std::max (peak, 1.0e-12) + 1.0 - mix;
}

double ChainSolver::estimatedPeakDb ()
{
    if (peakBeforeClipper)
        return *peakBeforeClipper;

    // The loudest moment split into its part below 100 Hz and the rest, by the
    // tops of the two envelopes; the parts add at the peak.
    const double full = powerOf (A.envelopeFull[kEnvelopePercentiles - 1]);
    const double above = std::min (powerOf (A.envelopeAbove100[kEnvelopePercentiles - 1]), full);
    const double lowShare = std::sqrt (full - above) / std::max (std::sqrt (full - above) + std::sqrt (above), 1.0e-12);
    double low = amplitudeOf (A.truePeakDb) * lowShare, high = amplitudeOf (A.truePeakDb) * (1.0 - lowShare);

    // A stage's gain on each part: its gain per band, over the part's bands as
    // they are loud (power weights).
    const auto through = [&] (auto&& gainOf)
    {
        double lowSum = 0.0, lowWeight = 0.0, highSum = 0.0, highWeight = 0.0;
        for (int b = 0; b < kNumBands; ++b)
        {
            const double w = powerOf (A.bandP98[b]), split = highPass2Power (centre (b), 100.0);
            const double g = gainOf (b);
            lowSum += w * (1.0 - split) * g * g;
            lowWeight += w * (1.0 - split);
            highSum += w * split * g * g;
            highWeight += w * split;
        }
        return std::pair<double, double> (lowWeight > 0.0 ? std::sqrt (lowSum / lowWeight) : 1.0,
            highWeight > 0.0 ? std::sqrt (highSum / highWeight) : 1.0);
    };
    const auto apply = [&] (auto&& gainOf)
    {
        const auto [lowGain, highGain] = through (gainOf);
        low *= lowGain;
        high *= highGain;
    };

    const auto& gains = toneGains ();
    apply ([&] (int b) { return amplitudeOf (gains.hit[(size_t)b]); });

    if (v.bc_on)
    {
        const double g = amplitudeOf (atHit (busGainBeat, 0.0));
        low *= g;
        high *= g;
    }

    if (v.mb_on)
    {
        const double x2 = v.mb_x2, x1 = std::min (v.mb_x1, 0.5f * v.mb_x2);
        std::array<double, 3> gain {};
        for (int n = 0; n < 3; ++n)
            gain[(size_t)n] = amplitudeOf (atHit (estimatedBandGain (n), mbBand (v, n).g));
        apply (
            [&] (int b)
            {
                const double f = centre (b);
                return gain[0] * std::sqrt (lr4LowPower (f, x1))
                    + gain[1] * std::sqrt (lr4HighPower (f, x1) * lr4LowPower (f, x2))
                    + gain[2] * std::sqrt (lr4HighPower (f, x2));
            });
    }

    if (v.tr_on)
    {
        std::array<double, kNumBands> lowBand {}, highBand {};
        for (int b = 0; b < kNumBands; ++b)
        {
            lowBand[(size_t)b] = lr4LowPower (centre (b), v.tr_x);
            highBand[(size_t)b] = lr4HighPower (centre (b), v.tr_x);
        }
        low *= amplitudeOf (atHit (
            transientGainAtHit (detectorLevels (A.envelopeFull, lowBand, 0.010), v.tr_la / 100.0, v.tr_ls / 100.0),
            0.0));
        high *= amplitudeOf (atHit (
            transientGainAtHit (detectorLevels (A.envelopeAbove100, highBand, 0.002), v.tr_ha / 100.0, v.tr_hs / 100.0),
            0.0));
    }

    // The flatter the loudest moments, the more the chain's crossovers and
    // all-passes raise them again: a flattened wave's harmonics no longer line up
    // once their phases turn. Flat: the envelope's top fifth within a few dB (a
    // limited or clipped mix), or the saturation curve shaving the peak.
    double flatness
        = std::clamp (1.0 - (A.envelopeFull[kEnvelopePercentiles - 1] - A.envelopeFull[16]) / 3.0, 0.0, 1.0);
    double total = low + high;
    if (v.sa_on)
    {
        // The curve takes the part above the clean-below split, driven harder
        // where the type's emphasis lifts it.
        const double cleanBelow = std::max (20.0f, v.sa_x);
        const auto [lowDriven, highDriven]
            = through ([&] (int b) { return std::sqrt (lr4HighPower (centre (b), cleanBelow)); });
        const double emphasisLow = v.sa_type == dsp::transformer ? amplitudeOf (4.0) : 1.0;
        const double emphasisHigh = v.sa_type == dsp::tape
            ? through ([&] (int b) { return amplitudeOf (5.0 * highPass2Power (centre (b), 3000.0)); }).second
            : 1.0;
        const double driven = low * lowDriven + high * highDriven;
        const double squash = saturationSquash (low * lowDriven * emphasisLow + high * highDriven * emphasisHigh);
        total += driven * (squash * amplitudeOf (v.sa_trim) - 1.0);
        flatness = std::max (flatness,
            std::clamp (-20.0 * std::log10 (std::max (squash, 1.0e-6)) / 6.0, 0.0, 1.0) * driven
                / std::max (low + high, 1.0e-12));
    }
    peakBeforeClipper = 20.0 * std::log10 (std::max (total, 1.0e-12)) + kRegrowthDb * flatness;
    return *peakBeforeClipper;
}

double ChainSolver::estimatedOutputPeakDb ()
{
    const double peak = estimatedPeakDb ();
    if (!v.cl_on)
        return peak;
    const double ceiling = amplitudeOf (v.cl_ceil);
    const double knee = (1.0 - std::clamp (v.cl_soft / 100.0, 0.0, 1.0) / 2.0) * ceiling;
    return 20.0 * std::log10 (std::max (dsp::Clipper::clipCurve (amplitudeOf (peak), ceiling, knee), 1.0e-12));
}

// With a clipper on, it catches what the estimate misses. Without one (HAND-OFF,
// and SELF-MASTER with none) nothing does and no audio is kept to check: the
// output aims low so that a miss of three times the RMS still lands within
// the allowance over the promise. A SELF-MASTER without a clipper promises its
// peaks as firmly (room for the user's limiter, or for a vinyl cut), so it
// aims as low as a hand-off.
double ChainSolver::estimatedPeakMarginDb () const
{
    return v.cl_on ? 0.0 : 3.0 * kPeakMissRmsDb - kPeakOverAllowedDb;
}

double ChainSolver::estimatedLoudnessChangeDb ()
{
    // The tone: the K-weighted long-term spectrum through the EQ, dynamic EQ and
    // resonance suppressor.
    dsp::Biquad shelf, highPass;
    LoudnessMeter::designKWeighting (48000.0, shelf, highPass);
    const auto& gains = toneGains ();
    std::array<double, kNumBands> heard {};
    double before = 0.0, after = 0.0;
    for (int b = 0; b < kNumBands; ++b)
    {
        const double w = 2.0 * kPi * centre (b) / 48000.0;
        const double weighted = powerOf (A.bandLevel[b]) * dsp::biquadPower (shelf, w) * dsp::biquadPower (highPass, w);
        heard[(size_t)b] = weighted * powerOf (gains.mean[(size_t)b] + gains.ringing[(size_t)b]);
        before += weighted;
        after += heard[(size_t)b];
    }
    double change = 10.0 * std::log10 (std::max (after, 1.0e-24) / std::max (before, 1.0e-24));

    if (v.bc_on)
        change += meanGainDb (busBeat, busGainBeat);

    if (v.mb_on)
    {
        const double x2 = v.mb_x2, x1 = std::min (v.mb_x1, 0.5f * v.mb_x2);
        double whole = 0.0, made = 0.0;
        for (int n = 0; n < 3; ++n)
        {
            double share = 0.0;
            for (int b = 0; b < kNumBands; ++b)
            {
                const double f = centre (b);
                share += heard[(size_t)b]
                    * (n == 0 ? lr4LowPower (f, x1)
                              : (n == 1 ? lr4HighPower (f, x1) * lr4LowPower (f, x2) : lr4HighPower (f, x2)));
            }
            const auto& gain = estimatedBandGain (n);
            whole += share;
            made += share * powerOf (gain.empty () ? mbBand (v, n).g : meanGainDb (bandBeat[(size_t)n], gain));
        }
        change += 10.0 * std::log10 (std::max (made, 1.0e-24) / std::max (whole, 1.0e-24));
    }

    // The saturation matches the level of quiet passages only: the curve squashes
    // the loud ones, each step of the beat as deep into it as its level goes.
    if (v.sa_on)
    {
        std::array<double, kNumBands> driven {};
        for (int b = 0; b < kNumBands; ++b)
            driven[(size_t)b] = lr4HighPower (centre (b), std::max (20.0f, v.sa_x));
        auto levels = detectorLevels (A.envelopeFull, driven, 0.002);
        std::vector<float> squashDb (levels.db.size ());
        for (size_t i = 0; i < levels.db.size (); ++i)
        {
            if (i < busGainBeat.size ())
                levels.db[i] += busGainBeat[i];
            squashDb[i] = (float)dsp::amplitudeToDb (saturationSquash (amplitudeOf (levels.db[i])));
        }
        change += meanGainDb (levels, squashDb);
    }
    return change;
}

} // namespace vl::solver
