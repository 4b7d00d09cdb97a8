#include "builder/ChainSolver.h"

#include "core/ModuleSettingsFromParams.h"
#include "dsp/BusComp.h"
#include "dsp/Eq.h"
#include "dsp/Resonance.h"

#include <algorithm>
#include <cmath>

// Building without the capture: what the compressors hear, and their thresholds.
namespace vl::solver
{

namespace
{
constexpr double kPi = 3.141592653589793;
// The share of the time a band's peaks ring as high as its 90th percentile says.
constexpr double kRingingShare = 0.5;
constexpr double kBandRmsSeconds[3] = { 0.015, 0.005, 0.002 }; // the multiband's detectors
} // namespace

double ChainSolver::beatSeconds () const
{
    return 60.0 / std::clamp ((double)bpm, 40.0, 250.0);
}

const ChainSolver::ToneGains& ChainSolver::toneGains ()
{
    if (toneGainsMade)
        return *toneGainsMade;
    auto& tone = toneGainsMade.emplace (ToneGains {});
    auto held = clampToRanges (v);
    dsp::EqSettings es;
    fillSettings (held, es);
    for (int b = 0; b < kNumBands; ++b)
        tone.mean[(size_t)b] = tone.hit[(size_t)b] = held.eq_on ? dsp::Eq::responseDb (es, centre (b), 48000.0) : 0.0;

    // The resonance suppressor cuts a peak that rings by its height over the
    // selectivity threshold, up to the depth; where a band rings, its peaks carry
    // its power, about half the time.
    if (held.rs_on)
    {
        const double threshold = dsp::Resonance::selectivityThresholdDb (held.rs_sel);
        forBands (held.rs_lo, held.rs_hi,
            [&] (int b)
            {
                tone.ringing[(size_t)b]
                    = -kRingingShare * std::clamp ((double)A.bandRingP90[b] - threshold, 0.0, (double)held.rs_depth);
            });
    }

    if (!held.de_on)
        return tone;

    // Each dynamic band cuts three quarters of its band's excess over the
    // threshold, up to its range, once its attack has let it: the mean power
    // (which the band's loud moments make) loses the cut at the band's 90th
    // percentile; a hit's peak is over before the cut has grown.
    for (int n = 0; n < 4; ++n)
    {
        const auto band = dynBand (held, n);
        if (!band.on || band.rng >= 0.0f)
            continue;
        const double over = A.bandP90[nearestBand (band.f)] - band.thr;
        const double soft = over <= -3.0 ? 0.0 : (over < 3.0 ? (over + 3.0) * (over + 3.0) / 12.0 : over);
        const double cut = amplitudeOf (std::max (-0.75 * soft, (double)band.rng)) - 1.0;
        for (int b = 0; b < kNumBands; ++b)
        {
            // How much of the cut reaches band b: a bell's band-pass, a shelf's first-order split.
            const double r = centre (b) / band.f;
            const double share = band.type == dsp::dynBell
                ? 1.0 / std::sqrt (1.0 + band.q * band.q * (r - 1.0 / r) * (r - 1.0 / r))
                : (band.type == dsp::dynHighShelf ? r : 1.0) / std::sqrt (1.0 + r * r);
            tone.mean[(size_t)b] += 20.0 * std::log10 (std::max (1.0e-6, 1.0 + cut * share));
        }
    }
    return tone;
}

BeatLevels ChainSolver::detectorLevels (
    const float* envelope, const std::array<double, kNumBands>& filter, double rmsSeconds)
{
    const auto& gains = toneGains ();
    double heard = 0.0, loud = 0.0, ripple = 0.0, rippleFreq = 0.0;
    for (int b = 0; b < kNumBands; ++b)
    {
        // The suppressor grows over tens of milliseconds: a detector's loud
        // moments are the hits it has not reached, so it hears half its cut.
        const double tone = gains.mean[(size_t)b] + 0.5 * gains.ringing[(size_t)b];
        heard += powerOf (A.bandLevel[b] + tone) * filter[(size_t)b];
        // A mean square of a tone ripples at twice its frequency; the loud
        // moments' tones set the ripple.
        const double w = powerOf (A.bandP98[b] + tone) * filter[(size_t)b];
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
    // The side chain's high-pass; the analysis envelope closest to what it hears.
    std::array<double, kNumBands> filter {};
    for (int b = 0; b < kNumBands; ++b)
        filter[(size_t)b] = v.bc_sc > 20.5f ? highPass2Power (centre (b), v.bc_sc) : 1.0;
    busBeat = detectorLevels (v.bc_sc > 60.0f ? A.envelopeAbove100 : A.envelopeFull, filter, 0.002);
    return thresholdFor (busBeat, busLaw (), aim, -70.0, 0.0, 0.05); // rounded to 0.1 dB
}

std::vector<float> ChainSolver::estimatedBusGain ()
{
    std::vector<float> perStep;
    beatReduction (busBeat, busLaw (), &perStep);
    // Makeup on the compressed share, the rest dry.
    const double mix = std::clamp (v.bc_mix / 100.0, 0.0, 1.0);
    for (auto& db : perStep)
        db = (float)dsp::amplitudeToDb (std::max (1.0e-6, mix * amplitudeOf (v.bc_mk - db) + 1.0 - mix));
    return perStep;
}

CompressorLaw ChainSolver::bandLaw (int n) const
{
    auto held = clampToRanges (v);
    const auto band = mbBand (held, n);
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
    const double x2 = v.mb_x2, x1 = std::min (v.mb_x1, 0.5f * v.mb_x2);
    std::array<float, 3> thresholds {};
    for (int n = 0; n < 3; ++n)
    {
        if (aims[(size_t)n] < 0.0)
            continue;
        std::array<double, kNumBands> filter {};
        for (int b = 0; b < kNumBands; ++b)
        {
            const double f = centre (b);
            filter[(size_t)b] = n == 0 ? lr4LowPower (f, x1)
                                       : (n == 1 ? lr4HighPower (f, x1) * lr4LowPower (f, x2) : lr4HighPower (f, x2));
        }
        auto& levels = bandBeat[(size_t)n];
        levels = detectorLevels (n == 0 ? A.envelopeFull : A.envelopeAbove100, filter, kBandRmsSeconds[n]);
        // The bus, before the multiband, moves every step of the beat.
        for (size_t i = 0; i < busGainBeat.size () && i < levels.db.size (); ++i)
            levels.db[i] += busGainBeat[i];
        // Within the parameter's range, as the renders' thresholds are.
        thresholds[(size_t)n]
            = std::max (roundTo (thresholdFor (levels, bandLaw (n), aims[(size_t)n], -60.0, 0.0, 0.25), 0.5), -50.0f);
    }
    return thresholds;
}

const std::vector<float>& ChainSolver::estimatedBandGain (int n)
{
    auto& perStep = bandGainBeat[(size_t)n];
    if (perStep)
        return *perStep;
    perStep.emplace ();
    if (!bandBeat[(size_t)n].db.empty () && bandLaw (n).ratio > 1.001)
    {
        beatReduction (bandBeat[(size_t)n], bandLaw (n), &*perStep);
        for (auto& db : *perStep)
            db = mbBand (v, n).g - db;
    }
    return *perStep;
}

} // namespace vl::solver
