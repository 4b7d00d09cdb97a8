#include "builder/ChainSolver.h"

#include "core/ModuleSettingsFromParams.h"
#include "dsp/BusComp.h"
#include "dsp/Eq.h"
#include "dsp/FastMath.h"
#include "dsp/Saturation.h"

#include <algorithm>
#include <cmath>

// Building without the capture: thresholds from the analysis alone.
namespace vl::solver
{

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kLn10 = 2.302585092994046;

double powerOf (double db)
{
    return std::pow (10.0, db / 10.0);
}

// Power responses of the splits at frequency f: a second-order Butterworth
// high-pass (the bus side chain), and the two outputs of a Linkwitz-Riley split.
double highPass2 (double f, double fc)
{
    const double r = std::pow (f / fc, 4.0);
    return r / (1.0 + r);
}

double lr4Low (double f, double fc)
{
    const double r = std::pow (f / fc, 4.0);
    return 1.0 / ((1.0 + r) * (1.0 + r));
}

double lr4High (double f, double fc)
{
    const double r = std::pow (f / fc, 4.0);
    return r * r / ((1.0 + r) * (1.0 + r));
}

// How far a square wave's peak rises once its harmonics' phases are turned.
constexpr double kRegrowthDb = 4.0;

constexpr double kBandRmsSeconds[3] = { 0.015, 0.005, 0.002 }; // the multiband's detectors
} // namespace

double ChainSolver::beatSeconds () const
{
    return 60.0 / std::clamp ((double)bpm, 40.0, 250.0);
}

const std::array<double, kNumBands>& ChainSolver::eqGainDb ()
{
    if (!eqDbDone)
    {
        dsp::EqSettings es;
        fillSettings (clampToRanges (v), es);
        for (int b = 0; b < kNumBands; ++b)
            eqDb[(size_t)b] = v.eq_on ? dsp::Eq::responseDb (es, centre (b), 48000.0) : 0.0;
        eqDbDone = true;
    }
    return eqDb;
}

BeatLevels ChainSolver::detectorLevels (
    const float* envelope, const std::array<double, kNumBands>& filter, double rmsSeconds)
{
    const auto& eq = eqGainDb ();
    double heard = 0.0, loud = 0.0, ripple = 0.0, rippleFreq = 0.0;
    for (int b = 0; b < kNumBands; ++b)
    {
        const double gain = powerOf (eq[(size_t)b]) * filter[(size_t)b];
        heard += powerOf (A.bandLevel[b]) * gain;
        // A mean square of a tone ripples at twice its frequency; the loud
        // moments' tones set the ripple.
        const double w = powerOf (A.bandP98[b]) * gain;
        const double m = 1.0 / std::sqrt (1.0 + std::pow (4.0 * kPi * centre (b) * rmsSeconds, 2.0));
        loud += w;
        ripple += w * m;
        rippleFreq += w * m * 2.0 * centre (b);
    }
    // The envelope gives the shape; the long-term spectrum, exact in the mean,
    // gives the level: over a beat the detector averages the power it hears.
    return BeatLevels::fromEnvelope (envelope, beatSeconds (), ripple / std::max (loud, 1.0e-24),
        rippleFreq / std::max (ripple, 1.0e-24), rmsSeconds, heard);
}

BeatLevels ChainSolver::busLevels ()
{
    std::array<double, kNumBands> filter {};
    for (int b = 0; b < kNumBands; ++b)
        filter[(size_t)b] = v.bc_sc > 20.5f ? highPass2 (centre (b), v.bc_sc) : 1.0;
    return detectorLevels (v.bc_sc > 60.0f ? A.envelopeAbove100 : A.envelopeFull, filter, 0.002);
}

CompressorLaw ChainSolver::busLaw () const
{
    dsp::BusCompSettings bs;
    fillSettings (clampToRanges (v), bs);
    CompressorLaw law;
    law.thresholdDb = bs.bc_thr;
    law.ratio = bs.bc_rat;
    law.kneeDb = bs.bc_knee <= 0 ? 0.0 : (bs.bc_knee == 1 ? 6.0 : 12.0);
    law.attackMs = bs.bc_att;
    law.releaseMs = std::max (dsp::BusComp::releaseTimeMs (bs, bpm), 5.0);
    law.autoRelease = bs.bc_relmode == 1;
    law.rangeDb = bs.bc_rng;
    return law;
}

double ChainSolver::estimateBusThreshold (double aim)
{
    busBeat = busLevels ();
    return thresholdFor (busBeat, busLaw (), aim, -70.0, 0.0);
}

std::vector<float> ChainSolver::estimatedBusGain ()
{
    std::vector<float> perStep;
    beatReduction (busBeat, busLaw (), &perStep);
    // Makeup on the compressed share, the rest dry.
    const double mix = std::clamp (v.bc_mix / 100.0, 0.0, 1.0);
    for (auto& db : perStep)
        db = (float)(20.0 * std::log10 (std::max (1.0e-6, mix * std::pow (10.0, (v.bc_mk - db) / 20.0) + 1.0 - mix)));
    return perStep;
}

BeatLevels ChainSolver::bandLevels (int n)
{
    const double x2 = v.mb_x2, x1 = std::min (v.mb_x1, 0.5f * v.mb_x2);
    std::array<double, kNumBands> filter {};
    for (int b = 0; b < kNumBands; ++b)
    {
        const double f = centre (b);
        filter[(size_t)b] = n == 0 ? lr4Low (f, x1) : (n == 1 ? lr4High (f, x1) * lr4Low (f, x2) : lr4High (f, x2));
    }
    auto levels = detectorLevels (n == 0 ? A.envelopeFull : A.envelopeAbove100, filter, kBandRmsSeconds[n]);
    // The bus, before the multiband, moves every step of the beat.
    for (size_t i = 0; i < busGainBeat.size () && i < levels.db.size (); ++i)
        levels.db[i] += busGainBeat[i];
    return levels;
}

CompressorLaw ChainSolver::bandLaw (int n)
{
    const auto band = mbBand (v, n);
    CompressorLaw law;
    law.thresholdDb = band.thr;
    law.ratio = band.rat;
    law.kneeDb = 6.0;
    law.attackMs = band.att;
    law.releaseMs = band.rel;
    return law;
}

std::array<float, 3> ChainSolver::estimateBandThresholds (const std::array<double, 3>& aims)
{
    std::array<float, 3> thresholds {};
    for (int n = 0; n < 3; ++n)
    {
        if (aims[(size_t)n] < 0.0)
            continue;
        bandBeat[(size_t)n] = bandLevels (n);
        // Within the parameter's range, as the renders' thresholds are.
        thresholds[(size_t)n]
            = std::max (roundTo (thresholdFor (bandBeat[(size_t)n], bandLaw (n), aims[(size_t)n], -60.0, 0.0), 0.5), -50.0f);
    }
    return thresholds;
}

namespace
{
constexpr size_t kHitSteps = 5; // the hit's peak falls within the beat's first 5 ms

// The transient shaper's gain (dB) at the first steps of a beat of one band's
// levels, as its envelopes follow them beat after beat (fast: 0.5 ms rise, 40 ms
// fall; slow: 15 ms rise; sustain: 0.5 ms rise, 250 ms fall).
std::vector<double> transientGainAtHit (const BeatLevels& levels, double attack, double sustain)
{
    const double rate = 1.0 / BeatLevels::kStepSeconds;
    const double a = std::exp (-1.0 / (0.0005 * rate)), b = std::exp (-1.0 / (0.040 * rate)),
                 c = std::exp (-1.0 / (0.015 * rate)), d = std::exp (-1.0 / (0.25 * rate)),
                 smoothing = 1.0 - std::exp (-1.0 / (0.0007 * rate));
    std::vector<double> x (levels.db.size ());
    for (size_t i = 0; i < x.size (); ++i)
        x[i] = dsp::expBounded (levels.db[i] * kLn10 / 20.0);
    double fast = 0.0, slow = 0.0, hold = 0.0;
    const auto step = [&] (double level)
    {
        fast = level + (fast - level) * (level > fast ? a : b);
        slow = level + (slow - level) * (level > slow ? c : b);
        hold = level + (hold - level) * (level > hold ? a : d);
    };
    const auto target = [&]
    {
        const double f = 20.0 * std::log10 (std::max (fast, 1.0e-12));
        return std::clamp (0.8 * attack * std::max (f - 20.0 * std::log10 (std::max (slow, 1.0e-12)), 0.0)
                               + 0.6 * sustain * std::max (20.0 * std::log10 (std::max (hold, 1.0e-12)) - f, 0.0),
            -18.0, 12.0);
    };
    for (int pass = 0; pass < 3; ++pass)
        for (double level : x)
            step (level);
    double g = target (); // the gain just before the hit (it follows within a millisecond)
    std::vector<double> gain;
    for (size_t i = 0; i < std::min (kHitSteps, x.size ()); ++i)
    {
        step (x[i]);
        g += (target () - g) * smoothing;
        gain.push_back (g);
    }
    return gain;
}

// The mean of the first steps of a beat: the hit's peak falls within them.
template <typename Values> double atHit (const Values& perStep)
{
    double sum = 0.0;
    const size_t n = std::min (kHitSteps, perStep.size ());
    for (size_t i = 0; i < n; ++i)
        sum += perStep[i];
    return n > 0 ? sum / (double)n : 0.0;
}
} // namespace

double ChainSolver::estimatedPeakDb ()
{
    // The loudest moment split into its part below 100 Hz and the rest, by the
    // tops of the two envelopes; the parts add at the peak.
    const double full = powerOf (A.envelopeFull[kEnvelopePercentiles - 1]);
    const double above = std::min (powerOf (A.envelopeAbove100[kEnvelopePercentiles - 1]), full);
    const double peak = std::pow (10.0, A.truePeakDb / 20.0);
    const double lowShare = std::sqrt (full - above) / std::max (std::sqrt (full - above) + std::sqrt (above), 1.0e-12);
    double low = peak * lowShare, high = peak * (1.0 - lowShare);

    // Each part's bands, weighted by their amplitude at loud moments.
    const auto& eq = eqGainDb ();
    const auto weightedGain = [&] (bool lowPart, auto&& gainOf)
    {
        double sum = 0.0, weight = 0.0;
        for (int b = 0; b < kNumBands; ++b)
        {
            const double f = centre (b), split = highPass2 (f, 100.0);
            const double w = std::pow (10.0, A.bandP98[b] / 10.0) * (lowPart ? 1.0 - split : split);
            const double g = gainOf (b);
            sum += w * g * g;
            weight += w;
        }
        return weight > 0.0 ? std::sqrt (sum / weight) : 1.0;
    };
    const auto amplitude = [] (double db) { return std::pow (10.0, db / 20.0); };

    low *= weightedGain (true, [&] (int b) { return amplitude (eq[(size_t)b]); });
    high *= weightedGain (false, [&] (int b) { return amplitude (eq[(size_t)b]); });

    if (v.bc_on && !busGainBeat.empty ())
    {
        const double g = amplitude (atHit (busGainBeat));
        low *= g;
        high *= g;
    }

    if (v.mb_on)
    {
        const double x2 = v.mb_x2, x1 = std::min (v.mb_x1, 0.5f * v.mb_x2);
        std::array<double, 3> gain {};
        for (int n = 0; n < 3; ++n)
        {
            std::vector<float> reduction;
            if (mbBand (v, n).rat > 1.001f && !bandBeat[(size_t)n].db.empty ())
                beatReduction (bandBeat[(size_t)n], bandLaw (n), &reduction);
            gain[(size_t)n] = amplitude (mbBand (v, n).g - atHit (reduction));
        }
        const auto split = [&] (int b)
        {
            const double f = centre (b);
            return gain[0] * std::sqrt (lr4Low (f, x1)) + gain[1] * std::sqrt (lr4High (f, x1) * lr4Low (f, x2))
                + gain[2] * std::sqrt (lr4High (f, x2));
        };
        low *= weightedGain (true, split);
        high *= weightedGain (false, split);
    }

    if (v.tr_on)
    {
        std::array<double, kNumBands> lowFilter {}, highFilter {};
        for (int b = 0; b < kNumBands; ++b)
        {
            lowFilter[(size_t)b] = lr4Low (centre (b), v.tr_x);
            highFilter[(size_t)b] = lr4High (centre (b), v.tr_x);
        }
        low *= amplitude (atHit (transientGainAtHit (detectorLevels (A.envelopeFull, lowFilter, 0.010), v.tr_la / 100.0, v.tr_ls / 100.0)));
        high *= amplitude (atHit (transientGainAtHit (detectorLevels (A.envelopeAbove100, highFilter, 0.002), v.tr_ha / 100.0, v.tr_hs / 100.0)));
    }

    // The flatter the loudest moments, the more the chain's crossovers and
    // all-passes raise them again: a flattened wave's harmonics no longer line up
    // once their phases turn. Flat: the envelope's top fifth within a few dB
    // (a limited or clipped mix), or the saturation curve shaving the peak.
    double flatness = std::clamp (1.0 - (A.envelopeFull[kEnvelopePercentiles - 1] - A.envelopeFull[16]) / 3.0, 0.0, 1.0);

    double total = low + high;
    if (v.sa_on)
    {
        // The curve takes the part above the clean-below split, driven harder
        // where the type's emphasis lifts it, and divides the drive back out.
        const double cleanBelow = std::max (20.0f, v.sa_x);
        const double drivenLow = low * weightedGain (true, [&] (int b) { return std::sqrt (lr4High (centre (b), cleanBelow)); });
        const double drivenHigh = high * weightedGain (false, [&] (int b) { return std::sqrt (lr4High (centre (b), cleanBelow)); });
        const double emphasisLow = v.sa_type == dsp::transformer ? amplitude (4.0) : 1.0;
        const double emphasisHigh = v.sa_type == dsp::tape
            ? weightedGain (false, [&] (int b) { return amplitude (5.0 * highPass2 (centre (b), 3000.0)); })
            : 1.0;
        const double x = drivenLow * emphasisLow + drivenHigh * emphasisHigh;
        const double kd = 0.5 * amplitude (v.sa_drive);
        const double y = std::max (std::abs (dsp::Saturation::shape (v.sa_type, kd * x)),
                             std::abs (dsp::Saturation::shape (v.sa_type, -kd * x)))
            / kd;
        const double mix = std::clamp (v.sa_mix / 100.0, 0.0, 1.0);
        const double squash = mix * y / std::max (x, 1.0e-12) + 1.0 - mix;
        const double driven = (drivenLow + drivenHigh) * squash * amplitude (v.sa_trim);
        total = (low - drivenLow) + (high - drivenHigh) + driven;
        flatness = std::max (flatness, std::clamp (-20.0 * std::log10 (std::max (squash, 1.0e-6)) / 6.0, 0.0, 1.0)
                                           * (drivenLow + drivenHigh) / std::max (low + high, 1.0e-12));
    }
    return 20.0 * std::log10 (std::max (total, 1.0e-12)) + kRegrowthDb * flatness;
}

} // namespace vl::solver
