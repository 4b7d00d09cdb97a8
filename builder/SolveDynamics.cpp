/*
 * Settles the dynamics half of the chain: bus compressor, multiband, transient shaper, saturation
 * and clipper. The steps pass their results on through the shared parameter set v and a few
 * members: the density and target set by the bus step feed later ones, so the bus step must run
 * first and the clipper last. Thresholds are searched by trial on captured audio when there is a
 * capture, and otherwise estimated from the analysis. When fit is set, the user's current settings
 * are kept and only the thresholds and the clipper ceiling are solved again.
 */
#include "builder/ChainSolver.h"

#include "builder/BeatLevels.h"
#include "builder/Bisection.h"

#include "analysis/AnalyseTrack.h"
#include "builder/ModuleNotes.h"
#include "builder/NoteFormat.h"
#include "core/ModuleSettingsFromParams.h"
#include "dsp/BusComp.h"
#include "dsp/DynEq.h"

#include <algorithm>
#include <cmath>

namespace vl::solver
{

using namespace notes;

namespace
{
// Without the capture the peak into the clipper is known to a dB or two either
// way; the clipper bounds the output only when the peak reaches it, so the
// ceiling sits this much lower than the amount alone would put it. (On the test
// loops the estimate read the peak about this much high, so the shave then
// matches the stated amount on average.)
constexpr double kEstimatedClipMarginDb = 0.5;
} // namespace

// 7. Bus compressor: threshold solved for the target average reduction.
void ChainSolver::busComp ()
{
    // Kept as a member because saturation() scales its drive by the same factor. A PLR of 7 dB
    // gives 0.6 and 15 dB gives 1.1; from 8 to 14 dB it is 1.0.
    density = A.plr < 8.0f ? 0.6 : (A.plr > 14.0f ? 1.1 : 1.0);
    double a = k * G.busTargetDb * density;
    v.bc_rat = G.busRatio;
    v.bc_att = G.busAttackMs;
    v.bc_rel = 300.0f;
    v.bc_relmode = G.busReleaseMode;
    v.bc_sc = G.busSideChainHz;
    v.bc_knee = G.busKnee;
    v.bc_rng = 12.0f;
    v.bc_mix = 100.0f;

    // The style adjusts the genre's settings before the flags below do. Ratios only go up here: a
    // genre ratio above 4 survives the punchy style.
    switch (style)
    {
        case kClean:
            v.bc_knee = 2;
            a *= 0.6;
            break;
        case kPunchy:
            v.bc_rat = std::max (v.bc_rat, 4.0f);
            v.bc_att = 30.0f;
            v.bc_mix = 70.0f;
            a *= 1.3;
            break;
        case kDeep:
            a *= 0.9;
            // Modes 0 (fixed ms) and 1 (auto) stay as they are; a tempo-synced mode moves up one
            // step, but not past 6.
            if (v.bc_relmode > 1)
                v.bc_relmode = std::min (v.bc_relmode + 1, 6);
            break;
        default:
            break;
    }
    if (has (kKeepDynamics))
        a *= 0.5;
    if (has (kLoudAndDense))
        a *= 1.3;
    // Limits rather than assignments, so a stronger choice made by the style stands: the punchy 70
    // % mix is not raised to 75.
    if (has (kMorePunch))
    {
        v.bc_att = std::max (v.bc_att, 30.0f);
        v.bc_mix = std::min (v.bc_mix, 75.0f);
    }

    // Everything decided above is dropped for the user's own settings. An unknown amount falls
    // back to the target worked out so far, at least 0.5 dB, and a compressor that was off gets 0,
    // which ends the step at the 0.3 dB test.
    if (fit)
    {
        v.bc_rat = cur.bc_rat;
        v.bc_att = cur.bc_att;
        v.bc_rel = cur.bc_rel;
        v.bc_relmode = cur.bc_relmode;
        v.bc_knee = cur.bc_knee;
        v.bc_sc = cur.bc_sc;
        v.bc_rng = cur.bc_rng;
        v.bc_mix = cur.bc_mix;
        if (known (cs.fitAmounts.bc))
            a = cur.bc_on ? cs.fitAmounts.bc : 0.0;
        else
            a = cur.bc_on ? std::max (0.5, a) : 0.0;
    }
    // The target is meant for the blended output, so with a dry share the compressor itself has to
    // reduce more: 2 dB at a 70 % mix becomes about 2.86 dB. Kept amounts are used as they stand.
    if (v.bc_mix < 99.5f && !(fit && cs.fitAmounts.known))
        a /= v.bc_mix / 100.0;
    // transient() guesses the lost punch from this when there is no capture to measure.
    busTarget = a;
    if (a < 0.3)
        return;

    double lo, hi;
    // Both branches set lo and hi to the same value, so their mean below is simply the solved
    // threshold.
    if (withCapture ())
    {
        const auto audio = audioOf (postEq ());
        ThresholdSearch search;
        search.halvings = 11;
        search.aims[0] = a;
        // Each trial works on its own copy of the settings, so v keeps no trial threshold if the
        // search is stopped.
        search.trial = [&, values = v] (const std::array<double, 3>& thresholds, const StopCheck& check) mutable
        {
            auto trial = values;
            trial.bc_thr = (float)thresholds[0];
            return std::array<float, 3> { busReduction (trial, audio.left, audio.right, audio.n, fs, bpm, check), 0.0f,
                0.0f };
        };
        lo = hi = searchThresholds (search, stop)[0];
    }
    else
        lo = hi = estimateBusThreshold (a);
    // Kept in the parameter's range (a capture quieter than it allows for
    // simply gets less reduction; the trial renders saw the same clamp).
    busThresholdSolved = 0.5 * (lo + hi);
    v.bc_thr = roundTo (busThresholdSolved, 0.1);
    // Makeup gives back 60 % of the reduction heard after the mix: 2.86 dB at 70 % is 2 dB, so 1.2
    // dB of makeup.
    const double mixShare = v.bc_mix < 99.5f ? v.bc_mix / 100.0 : 1.0;
    v.bc_mk = fit ? cur.bc_mk : roundTo (mixShare * a * 0.6, 0.1);
    v.bc_on = true;
    keepInRange ();
    // Must come after the threshold, ratio and makeup are final, since the per-step gain is
    // computed from them. The band estimates and the clipper's peak estimate then shift their
    // levels by it.
    if (!withCapture ())
        busGainBeat = estimatedBusGain ();

    juce::String release;
    if (v.bc_relmode == 0)
        release = integer (v.bc_rel) + " ms";
    else if (v.bc_relmode == 1)
        release = "auto";
    else
    {
        dsp::BusCompSettings bs;
        fillSettings (v, bs);
        // Four beats make a whole note, so 4 divided by the length in beats is the note's
        // denominator: a quarter of a beat gives 1/16.
        release = "1/" + integer (4.0 / releaseModeBeats (v.bc_relmode)) + " note ("
            + integer (dsp::BusComp::releaseTimeMs (bs, bpm)) + " ms at " + integer (bpm) + " BPM)";
    }
    const juce::String attack = v.bc_att < 1.0f ? x1 (v.bc_att) : shortest (v.bc_att);
    // The reduction quoted is scaled by the mix, so it describes the blended output rather than
    // the compressor alone.
    note (kBusComp,
        "Glue: " + x1 (v.bc_rat) + ":1, " + attack + " ms attack, release " + release
            + (v.bc_sc > 20.5f ? ", side-chain HP " + frequency (v.bc_sc) + " so the kick does not pump the mix"
                               : juce::String ())
            + (v.bc_mix < 100.0f ? ", " + percent (v.bc_mix) + " parallel" : juce::String ()) + ": about "
            + x1 (v.bc_mix / 100.0 * a) + " dB average reduction.");
    if (density < 1.0)
        note (kBusComp, "The mix is already dense (PLR " + x1 (A.plr) + " dB), so the bus compresses less than usual.");
}

// Thresholds by 9 halvings on [-60, 0] dB of each band's average reduction
// against its aim. The bands compress independently after the crossovers, so
// one render per halving serves every band being solved: the same thresholds as
// one bisection per band, in a third or half of the renders.
std::array<float, 3> ChainSolver::solveBands (const std::array<double, 3>& aims)
{
    // A negative aim means the band is not to be solved. Its slot in the result carries no useful
    // threshold, so callers must check the aim before using it.
    bandAims = aims;
    if (!withCapture ())
        return estimateBandThresholds (aims);
    const auto audio = audioOf (postBus ());
    // The trials change only thresholds: the crossovers and detector levels are shared.
    const auto levels = bandLevels (v, audio.left, audio.right, audio.n, fs);
    ThresholdSearch search;
    search.aims = aims;
    search.trial = [&] (const std::array<double, 3>& at, const StopCheck& check)
    {
        // Bands without an aim keep the thresholds they have in v. A stopped search gets zeros
        // instead of another measurement.
        auto trial = v;
        for (int n = 0; n < 3; ++n)
            if (aims[(size_t)n] >= 0.0)
                mbBand (trial, n).thr = (float)at[(size_t)n];
        return check && check () ? std::array<float, 3> {} : bandReductions (trial, levels, fs);
    };
    const auto solved = searchThresholds (search, stop);
    std::array<float, 3> thresholds {};
    // The exact solution is stored beside the rounded one. The rounded value goes in 0.5 dB steps
    // and stops at -50, so a solution of -57.3 comes out as -50.
    for (size_t n = 0; n < 3; ++n) // within the parameters' range, as the trial renders were
    {
        bandThresholdSolved[n] = solved[n];
        thresholds[n] = std::max (roundTo (bandThresholdSolved[n], 0.5), -50.0f);
    }
    return thresholds;
}

// 8. Multiband: low-band glue and top-band peak control.
void ChainSolver::multiband ()
{
    v.mb_x1 = std::clamp (v.st_mono, 90.0f, 160.0f);
    v.mb_x2 = 6000.0f;
    // A ratio of 1 with no gain leaves a band's level alone, so the bands that are not chosen
    // below stay neutral.
    for (int n = 0; n < 3; ++n)
    {
        mbBand (v, n).rat = 1.0f;
        mbBand (v, n).g = 0.0f;
    }

    if (fit)
    {
        if (!cur.mb_on)
            return;
        v.mb_x1 = cur.mb_x1;
        v.mb_x2 = cur.mb_x2;
        ParamSet source = cur;
        // Bands start as not wanted; only those whose ratio really compresses get an aim, because
        // at 1:1 no threshold would produce any reduction.
        std::array<double, 3> aims { -1.0, -1.0, -1.0 };
        for (int n = 0; n < 3; ++n)
        {
            auto band = mbBand (v, n);
            const auto from = mbBand (source, n);
            band.thr = from.thr;
            band.rat = from.rat;
            band.att = from.att;
            band.rel = from.rel;
            band.g = from.g;
            if (band.rat > 1.001f)
            {
                const float amount = cs.fitAmounts.mb[(size_t)n];
                aims[(size_t)n] = known (amount) ? amount : (n == 0 ? std::max (1.0f, G.lowGlueDb) : 0.6);
            }
        }
        const auto solved = solveBands (aims);
        keepInRange ();
        const juce::String names[3] = { "Low", "Mid", "High" };
        for (int n = 0; n < 3; ++n)
        {
            if (aims[(size_t)n] < 0.0)
                continue;
            // mbBand hands out references into v, so writing to band changes the parameters
            // themselves.
            auto band = mbBand (v, n);
            band.thr = solved[(size_t)n];
            note (kMultiband,
                names[n] + " band kept at " + x1 (band.rat) + ":1, threshold solved for about " + x1 (aims[(size_t)n])
                    + " dB.");
        }
        v.mb_on = true;
        return;
    }

    // Low-band glue.
    double glue = k * G.lowGlueDb * (style == kPunchy ? 1.3 : (style == kClean ? 0.5 : 1.0));
    // Alone, this guarantees 1 dB of glue, enough to pass the 0.4 dB needed to switch the low band
    // on. The factors after it still apply to the raised value.
    if (has (kCleanerLowEnd))
        glue = std::max (glue, has (kKeepDynamics) ? 0.5 : 1.0);
    if (has (kKeepDynamics))
        glue *= 0.5;
    if (has (kLoudAndDense))
        glue *= 1.3;
    const bool lowOn = glue >= 0.4;

    // Top-band peaks, unless a dynamic high shelf already takes them.
    std::vector<float> spreads;
    // The gap between the 98th and 50th percentile tells how far a band's peaks stand above its
    // usual level. The top's mean gap is compared with the median gap of the wider range: 14 dB
    // against 9 gives a spike of 5, over the limit of 4.
    forBands (100.0, 8000.0, [&] (int b) { spreads.push_back (A.bandP98[b] - A.bandP50[b]); });
    double top = 0.0;
    int count = 0;
    forBands (6300.0, 12500.0,
        [&] (int b)
        {
            top += A.bandP98[b] - A.bandP50[b];
            ++count;
        });
    const double spike = top / std::max (1, count) - percentile (spreads, 50.0);
    // Reads the dynamic EQ's bands from v, so those must be decided before this step, or the same
    // peaks would be reduced twice.
    bool hatShelf = false;
    for (int n = 0; n < 4; ++n)
    {
        const auto band = dynBand (v, n);
        hatShelf = hatShelf || (v.de_on && band.on && band.type == dsp::dynHighShelf);
    }
    const bool highOn = spike > 4.0 && !hatShelf && !has (kKeepDynamics);

    if (lowOn)
    {
        v.mb_lo_rat = style == kPunchy ? 3.0f : 2.5f;
        v.mb_lo_att = has (kMorePunch) ? 40.0f : 30.0f;
        // Half a beat, held between 80 and 300 ms: 240 ms at 125 BPM, and 300 ms at 100 BPM or
        // slower.
        v.mb_lo_rel = (float)std::clamp (30000.0 / bpm, 80.0, 300.0);
    }
    if (highOn)
    {
        v.mb_hi_rat = 2.0f;
        v.mb_hi_att = 1.5f;
        v.mb_hi_rel = 70.0f;
    }
    if (lowOn || highOn)
    {
        // One call for both bands, so they share the trial renders. The mid band is never solved
        // here, and a band left out keeps its old threshold.
        const auto solved = solveBands ({ lowOn ? glue : -1.0, -1.0, highOn ? 0.6 * k : -1.0 });
        v.mb_lo_thr = lowOn ? solved[0] : v.mb_lo_thr;
        v.mb_hi_thr = highOn ? solved[2] : v.mb_hi_thr;
    }
    keepInRange ();

    if (lowOn)
    {
        v.mb_on = true;
        note (kMultiband,
            "Low band below " + frequency (v.mb_x1) + " at " + x1 (v.mb_lo_rat) + ":1 with a " + integer (v.mb_lo_att)
                + " ms attack and " + integer (v.mb_lo_rel) + " ms release: kick and bass move together, about "
                + x1 (glue) + " dB.");
    }
    if (highOn)
    {
        v.mb_on = true;
        note (kMultiband,
            "Top band above " + frequency (6000) + " spikes " + x1 (spike)
                + " dB more than the rest: 2:1, fast, only on the peaks.");
    }
}

// 9. Transient shaper: gives back the low-end punch the glue took.
void ChainSolver::transient ()
{
    v.tr_x = 150.0f;
    double loss = 0.0;
    // Loss is the low-band crest factor after the EQ minus the one after the glue, so it is
    // positive when peaks were flattened. Without a capture it is taken as 0.4 of the bus target,
    // and the multiband alone then counts for nothing.
    if (v.bc_on || v.mb_on)
    {
        if (withCapture ())
        {
            float beforeLow, beforeHigh, afterLow, afterHigh;
            const auto before = audioOf (postEq ());
            measureCrestFactors (before.left, before.right, before.n, fs, beforeLow, beforeHigh);
            const auto after = audioOf (postGlue ());
            measureCrestFactors (after.left, after.right, after.n, fs, afterLow, afterHigh);
            loss = (double)beforeLow - afterLow;
        }
        else if (v.bc_on)
            loss = 0.4 * busTarget;
    }

    // Each dB lost asks for 20 % of attack, times the genre's factor, up to 70. With k and the
    // factor at 1, a 1.5 dB loss gives 30, and the punchy style makes it 45. A crest that grew
    // counts as 0, and results under 5 are dropped.
    double attack = k * std::clamp (20.0 * loss * G.lowAttackFactor, 0.0, 70.0) + (style == kPunchy ? 15.0 : 0.0)
        + (has (kMorePunch) ? 15.0 : 0.0);
    attack = std::round (attack);
    v.tr_la = attack < 5.0 ? 0.0f : (float)attack;
    v.tr_ls = 0.0f;
    if (has (kMorePunch) && (genre == kHouse || genre == kTechno || genre == kMinimal || genre == kBreaksElectro))
        v.tr_ls = std::min (v.tr_ls, -10.0f);
    if (style == kPunchy && (genre == kTechno || genre == kMinimal))
        v.tr_ls = -10.0f;
    v.tr_hs = (style == kDeep && (genre == kDubTechno || genre == kAmbient)) ? 12.0f : 0.0f;
    v.tr_ha
        = ((genre == kDeepHouse || genre == kDubTechno || genre == kAmbient) && A.highCrest > 20.0f) ? -15.0f : 0.0f;

    // The kept settings replace all the values worked out above, so the loss has no effect in this
    // case.
    if (fit)
    {
        v.tr_x = cur.tr_x;
        v.tr_la = cur.tr_la;
        v.tr_ls = cur.tr_ls;
        v.tr_ha = cur.tr_ha;
        v.tr_hs = cur.tr_hs;
        v.tr_on = cur.tr_on;
        if (v.tr_on)
            note (kTransient, keptTransientNote (v));
        return;
    }
    keepInRange ();
    // Tested after the range limits, so the shaper is switched on only if some amount is still
    // non-zero.
    v.tr_on = v.tr_la != 0.0f || v.tr_ls != 0.0f || v.tr_ha != 0.0f || v.tr_hs != 0.0f;
    if (v.tr_la != 0.0f)
    {
        if (loss > 0.3)
            note (kTransient,
                "Glue cost the low end " + x1 (loss) + " dB of crest: low attack +" + integer (v.tr_la)
                    + " % gives the kick its punch back.");
        else
            note (kTransient, "Low attack +" + integer (v.tr_la) + " % for a punchier kick.");
    }
    if (v.tr_ls != 0.0f)
        note (kTransient, "Low sustain " + integer (v.tr_ls) + " % tightens kick tails.");
    if (v.tr_hs != 0.0f)
        note (kTransient, "High sustain +" + integer (v.tr_hs) + " % brings out tails and space.");
    if (v.tr_ha != 0.0f)
        note (kTransient,
            "Top-end hits are very spiky (crest " + x1 (A.highCrest) + " dB): high attack " + integer (v.tr_ha)
                + " % softens them.");
}

// Picks the tone from the level of the top end, with later rules overriding earlier ones. A dull
// top (below -3 dB) raises it to 25, but warmth then pulls it down to -20 and taming harshness to
// -25; a bright top lowers it to -25 at once.
double ChainSolver::saturationTone (double top) const
{
    double tone = style == kDeep ? -20.0 : 0.0;
    if (top < -3.0)
        tone = std::max (tone, 25.0);
    else if (top > 3.0)
        tone = std::min (tone, -25.0);
    if (has (kWarmth))
        tone = std::min (tone, -20.0);
    if (has (kTameHarshness))
        tone = std::min (tone, -25.0);
    return tone;
}

// 10. Saturation.
void ChainSolver::saturation ()
{
    int type = G.saturationType;
    double drive = G.saturationDriveDb, cleanBelow = G.saturationCleanBelowHz, mix = 100.0;
    switch (style)
    {
        case kClean:
            // With no drive the saturation ends up off at the 1 dB test, unless the warmth flag
            // lifts the drive back to at least 3 dB.
            drive = genre == kDubTechno ? 4.0 : 0.0;
            break;
        case kWarm:
            if (type == dsp::transformer)
                type = dsp::tape;
            drive = std::max (3.0, drive * 1.4);
            break;
        case kPunchy:
            type = dsp::transformer;
            cleanBelow = std::max (cleanBelow, 100.0);
            drive = std::max (3.0, drive) * 1.1;
            break;
        case kDeep:
            type = dsp::tape;
            drive = std::max (drive, 3.0);
            break;
        default:
            break;
    }
    if ((style == kClean || style == kWarm) && type == dsp::tube)
        mix = 70.0;

    double top = 0.0;
    int count = 0;
    forBands (5000.0, 12500.0,
        [&] (int b)
        {
            top += smoothed[(size_t)b];
            ++count;
        });
    // The divisor is at least 1, so an empty range gives 0, which counts as neither dull nor
    // bright.
    top /= std::max (1, count);
    saturationTop = top;
    const double tone = saturationTone (top);

    if (has (kWarmth))
    {
        if (type == dsp::transformer)
            type = dsp::tape;
        drive = std::max (3.0, 1.4 * drive);
    }
    // Raises the split but never lowers it, so a genre that already keeps more of the low end out
    // of the curve is respected.
    if (has (kCleanerLowEnd))
        cleanBelow = std::max (cleanBelow, 100.0);
    if (has (kLoudAndDense))
        drive *= 1.2;
    if (has (kKeepDynamics))
        drive *= 0.7;

    if (fit)
    {
        v.sa_type = cur.sa_type;
        v.sa_drive = cur.sa_on ? cur.sa_drive : 0.0f;
        v.sa_tone = cur.sa_tone;
        v.sa_x = cur.sa_x;
        v.sa_mix = cur.sa_mix;
        v.sa_trim = cur.sa_trim;
        v.sa_on = cur.sa_on;
        if (v.sa_on)
            note (kSaturation, keptSaturationNote (v));
        return;
    }
    v.sa_type = type;
    // A dense mix is driven less: 4 dB at density 0.6 is 2.4, rounded to 2.5. This relies on
    // busComp() having set density.
    v.sa_drive = roundTo (drive * k * density, 0.5);
    v.sa_x = (float)cleanBelow;
    v.sa_tone = (float)tone;
    v.sa_mix = (float)mix;
    v.sa_trim = 0.0f;
    keepInRange ();
    v.sa_on = v.sa_drive >= 1.0f;
    if (!v.sa_on)
        return;

    note (kSaturation, saturationNote (v, density < 1.0));
}

// Starts the ceiling clipAmount below the peak: a peak of -1 dB and an amount of 2 give -3 dB.
// With a capture it then rises in 0.3 dB steps while more than 0.3 % of the audio is clipped, by 3
// dB at most. clipAmount and the clipper's softness and drive must be set beforehand.
void ChainSolver::solveClipperCeiling ()
{
    double ceiling;
    if (withCapture ())
    {
        const auto& rendered = postStereo ();
        ceiling = roundTo (rendered.stats.truePeakDb - clipAmount, 0.1);
        const auto audio = audioOf (rendered);
        for (int i = 0; i < 10 && !stopped (); ++i)
        {
            // The measurement reads the ceiling from v, so each try is written there first; the
            // limited final value replaces it after the loop.
            v.cl_ceil = (float)ceiling;
            if (clippedFraction (v, audio.left, audio.right, audio.n, fs, stop) <= 0.003f)
                break;
            ceiling += 0.3;
        }
    }
    else // from the estimated peak into the clipper, driven deeper by the estimate's own error
        ceiling = estimatedPeakDb () - clipAmount - kEstimatedClipMarginDb;
    v.cl_ceil = (float)std::clamp (ceiling, -24.0, 0.0);
}

// 11. Clipper (SELF-MASTER only).
void ChainSolver::clipper ()
{
    if (cs.mode != 1)
        return;
    v.cl_soft = 40.0f;
    v.cl_drive = 0.0f;
    double amount;
    if (fit)
    {
        v.cl_soft = cur.cl_soft;
        v.cl_drive = cur.cl_drive;
        // A clipper that was off gets 0 and stays out; an unknown amount falls back to the
        // genre's, at least 1 dB.
        amount = !cur.cl_on ? 0.0 : (known (cs.fitAmounts.clip) ? cs.fitAmounts.clip : std::max (1.0f, G.clipAmountDb));
    }
    else
        amount = has (kVinylPrep) ? 0.0
                                  : G.clipAmountDb * k * (has (kMorePunch) ? 1.2 : 1.0)
                * (has (kLoudAndDense) ? 1.4 : 1.0) * (has (kKeepDynamics) ? 0.5 : 1.0);
    if (amount <= 0.0)
        return;
    // Must be stored before the call below, which takes its depth from this member.
    clipAmount = amount;
    solveClipperCeiling ();
    v.cl_on = true;
    note (kClipper,
        "SELF-MASTER: the clipper shaves about " + x1 (clipAmount)
            + " dB off the loudest drum peaks before your mastering chain.");
}

} // namespace vl::solver
