#include "builder/ChainSolver.h"

#include "analysis/AnalyseTrack.h"
#include "builder/ModuleNotes.h"
#include "builder/NoteFormat.h"

#include <algorithm>
#include <cmath>

// The EQ is solved from the analysis, but the modules after it move the balance
// again: compressors weigh the loud moments' bands, saturation adds harmonics,
// mono bass and widths change the sides. This step fits the EQ to the balance
// that comes out of the whole chain.
namespace vl::solver
{

using namespace notes;

namespace
{
// Short of its zone by less than this (dB), a band is left to the EQ; a lasting
// cut of the suppressor this small is a ring's.
constexpr double kShortGrainDb = 0.1, kSteadyCutGrainDb = 0.5;
// The suppressor's depth is never held below this (dB): it stays on, as the
// estimate from the analysis alone keeps it.
constexpr float kLeastHeldDepth = 1.0f;
// On steady partials the suppressor's lasting cut grows about as its depth to
// this power (4.6, 6.4 and 7.3 dB at 1.25 kHz for depths of 5.5, 9 and 12 dB).
constexpr double kLastingCutGrowth = 0.6;

double sumOfMagnitudes (const Bands& x)
{
    double sum = 0.0;
    for (double e : x)
        sum += std::abs (e);
    return sum;
}

double meanOver (const Bands& x, double lo, double hi)
{
    double sum = 0.0;
    int count = 0;
    forBands (lo, hi,
        [&] (int b)
        {
            sum += x[(size_t)b];
            ++count;
        });
    return sum / std::max (1, count);
}
} // namespace

void ChainSolver::retuneThresholds (const Bands& change)
{
    if (!withCapture ())
    {
        // The estimates follow the EQ through the tone they hear.
        toneGainsMade.reset ();
        peakBeforeClipper.reset ();
        for (auto& gain : bandGainBeat)
            gain.reset ();
        if (v.bc_on)
        {
            busThresholdSolved = estimateBusThreshold (busTarget);
            v.bc_thr = roundTo (busThresholdSolved, 0.1);
            keepInRange ();
            busGainBeat = estimatedBusGain ();
        }
        if (v.mb_on)
        {
            const auto thresholds = estimateBandThresholds (bandAims);
            for (int n = 0; n < 3; ++n)
                if (bandAims[(size_t)n] >= 0.0)
                    mbBand (v, n).thr = thresholds[(size_t)n];
        }
        keepInRange ();
        return;
    }

    // A detector hears the EQ's change as the power-weighted change over its
    // bands of the spectrum after the EQ as it was: its threshold moves that
    // much, so it reduces as much as it was solved to.
    const auto now = toneResponse (), cut = cutResponse ();
    const auto shift = [&] (auto&& weight)
    {
        double before = 0.0, after = 0.0;
        for (int b = 0; b < kNumBands; ++b)
        {
            const double p
                = powerOf (A.bandLevel[b] + now[(size_t)b] - change[(size_t)b] + cut[(size_t)b]) * weight (centre (b));
            before += p;
            after += p * powerOf (change[(size_t)b]);
        }
        return before > 0.0 ? 10.0 * std::log10 (std::max (after, 1.0e-30) / before) : 0.0;
    };
    if (v.bc_on)
    {
        busThresholdSolved += shift ([&] (double f) { return v.bc_sc > 20.5f ? highPass2Power (f, v.bc_sc) : 1.0; });
        v.bc_thr = roundTo (busThresholdSolved, 0.1);
    }
    if (v.mb_on)
    {
        const double x2 = v.mb_x2, x1 = std::min (v.mb_x1, 0.5f * v.mb_x2);
        for (int n = 0; n < 3; ++n)
        {
            if (bandAims[(size_t)n] < 0.0)
                continue;
            bandThresholdSolved[(size_t)n] += shift (
                [&] (double f)
                {
                    return n == 0 ? lr4LowPower (f, x1)
                                  : (n == 1 ? lr4HighPower (f, x1) * lr4LowPower (f, x2) : lr4HighPower (f, x2));
                });
            mbBand (v, n).thr = std::max (roundTo (bandThresholdSolved[(size_t)n], 0.5), -50.0f);
        }
    }
    keepInRange ();
}

std::array<Bands, kToneSections> ChainSolver::sectionSlopes () const
{
    std::array<Bands, kToneSections> slope {};
    for (size_t i = 0; i < kToneSections; ++i)
        slope[i] = balanceOf (basis[i]);
    return slope;
}

Bands ChainSolver::balanceThroughEq () const
{
    Bands x = smoothed;
    const auto slope = sectionSlopes ();
    const auto gains = sectionGains ();
    for (size_t i = 0; i < kToneSections; ++i)
        for (size_t b = 0; b < kNumBands; ++b)
            x[b] += slope[i][b] * gains[i];
    return x;
}

bool ChainSolver::balanceThroughChain (Bands& heard)
{
    const auto audio = audioOf (chainOutput ());
    TrackAnalysis measured;
    if (stopped () || !measureLongTermSpectrum (audio.left, audio.right, audio.n, fs, measured))
        return false;
    Bands levels {};
    std::copy (std::begin (measured.bandLevel), std::end (measured.bandLevel), levels.begin ());
    // The high-pass only costs headroom below the bands the EQ corrects; a style's
    // low-pass reaches into its top band, where the balance must still land.
    heard = deviationOf (levels, cutResponse (false));
    return true;
}

Bands ChainSolver::saturationTilt ()
{
    const auto& tone = toneGains ();
    Bands levels {};
    for (size_t b = 0; b < kNumBands; ++b)
        levels[b] = A.bandP98[b] + tone.mean[b];
    return balanceOf (saturationTiltDb (clampToRanges (v), levels, A.envelopeFull, fs));
}

void ChainSolver::reconsiderTone (const Bands& after)
{
    if (fit || !v.sa_on)
        return;
    const double top = meanOver (excessOf (after), 5000.0, 12500.0);
    if ((saturationTop < -3.0 && top > 0.0) || (saturationTop > 3.0 && top < 0.0))
        v.sa_tone = (float)saturationTone (0.0);
}

bool ChainSolver::refitEq (const Bands& heard, bool moveBells)
{
    const auto before = v;
    // The deviation the EQ faces: what comes out, with its sections taken out.
    Bands bare = heard;
    {
        const auto slope = sectionSlopes ();
        const auto gains = sectionGains ();
        for (size_t i = 0; i < kToneSections; ++i)
            for (size_t b = 0; b < kNumBands; ++b)
                bare[b] -= slope[i][b] * gains[i];
    }
    const auto response = toneResponse ();
    if (moveBells)
        placeSections (excessOf (bare));
    const auto slope = sectionSlopes ();
    auto fitted = fitGainsToZones (bare, slope);
    if (!moveBells)
    {
        // From the analysis alone: the first solve again with the modelled
        // colour, its cuts deepened as far as the dead zones ask. A deeper cut
        // lowers the peaks the estimate cannot check against a render; a boost
        // or a turned section is left to the first solve's least squares.
        const auto first = fitGains (excessOf (bare), basis);
        for (size_t i = 0; i < kToneSections; ++i)
            fitted[i] = first[i] < 0.0 ? std::min (fitted[i], first[i]) : first[i];
    }
    const auto gains = heldGains (fitted);
    setSectionGains (gains);
    Bands after = bare;
    for (size_t i = 0; i < kToneSections; ++i)
        for (size_t b = 0; b < kNumBands; ++b)
            after[b] += slope[i][b] * gains[i];
    reconsiderTone (after);
    keepInRange ();
    if (v == before)
        return false;

    Bands change = toneResponse ();
    for (size_t b = 0; b < kNumBands; ++b)
        change[b] -= response[b];
    retuneThresholds (change);
    if (withCapture ())
        dropRenders ();
    if (v.cl_on)
        solveClipperCeiling ();
    return true;
}

Bands ChainSolver::laterColour (const Bands& heard) const
{
    // The EQ's own low-pass is not theirs.
    const auto eq = balanceThroughEq ();
    Bands lowPass = cutResponse (true);
    const auto highPass = cutResponse (false);
    for (size_t b = 0; b < kNumBands; ++b)
        lowPass[b] -= highPass[b];
    lowPass = balanceOf (lowPass);
    Bands colour {};
    for (size_t b = 0; b < kNumBands; ++b)
        colour[b] = heard[b] - eq[b] - (withCapture () ? lowPass[b] : 0.0);
    return colour;
}

int ChainSolver::holdResonanceDepth (const Bands& heard, Bands& freed)
{
    if (fit || !v.rs_on || v.rs_depth <= kLeastHeldDepth)
        return -1;
    const double limit = gainLimit ();
    const auto slope = sectionSlopes ();
    const auto gains = sectionGains ();
    const auto excess = excessOf (heard);
    const double lo = std::max (30.0, v.rs_lo / 1.26), hi = std::min (16000.0, v.rs_hi * 1.26);
    // The bands below their zone where the section that lifts them most is at
    // its limit, lowered by the modules after the EQ at least as far: only
    // there can the EQ not give back what the suppressor may take.
    const auto colour = laterColour (heard);
    bool any = false;
    Bands shortBy {};
    forBands (lo, hi,
        [&] (int b)
        {
            size_t most = 0;
            for (size_t i = 1; i < kToneSections; ++i)
                if (slope[i][(size_t)b] > slope[most][(size_t)b])
                    most = i;
            if (excess[(size_t)b] < -kShortGrainDb && gains[most] >= limit - 0.05
                && colour[(size_t)b] <= excess[(size_t)b])
            {
                shortBy[(size_t)b] = -excess[(size_t)b];
                any = true;
            }
        });
    if (!any)
        return -1;

    // Rings come and go and leave a band's level near where it was; a cut that
    // lasts is on steady partials, the mix's own balance.
    const auto alone = renderChain (v, input.left, input.right, input.n, fs, bpm, 2, 3, stop);
    TrackAnalysis measured;
    if (stopped () || !measureLongTermSpectrum (alone.left.data (), alone.right.data (), input.n, fs, measured))
        return -1;
    Bands cut {};
    for (size_t b = 0; b < kNumBands; ++b)
        cut[b] = measured.bandLevel[b] - A.bandLevel[b];
    const auto lasting = balanceOf (cut);
    // Only a band short by no more than the suppressor takes from it could be
    // mended by holding it; further off, the ring control stays as it is.
    int heldAt = -1;
    for (int b = 0; b < kNumBands; ++b)
        if (shortBy[(size_t)b] > 0.0 && lasting[(size_t)b] < -kSteadyCutGrainDb
            && shortBy[(size_t)b] <= -lasting[(size_t)b] && (heldAt < 0 || shortBy[(size_t)b] > shortBy[(size_t)heldAt]))
            heldAt = b;
    if (heldAt < 0)
        return -1;

    // What a depth gives back lifts those bands but, through the balance's
    // mean, lowers the rest, where the EQ may be at its limit too: of the depths
    // down to kLeastHeldDepth, the one whose balance the EQ's fit leaves nearest
    // the target.
    const auto givenAt = [&] (float d) { return 1.0 - std::pow (d / v.rs_depth, kLastingCutGrowth); };
    const auto costAt = [&] (float d)
    {
        Bands bare = heard;
        for (size_t b = 0; b < kNumBands; ++b)
        {
            bare[b] -= lasting[b] * givenAt (d);
            for (size_t i = 0; i < kToneSections; ++i)
                bare[b] -= slope[i][b] * gains[i];
        }
        const auto x = heldGains (fitGainsToZones (bare, slope));
        for (size_t b = 0; b < kNumBands; ++b)
            for (size_t i = 0; i < kToneSections; ++i)
                bare[b] += slope[i][b] * x[i];
        return zoneCost (bare, x);
    };
    float depth = v.rs_depth;
    double least = costAt (depth);
    for (float d = v.rs_depth - 0.5f; d >= kLeastHeldDepth; d -= 0.5f)
        if (const double c = costAt (d); c < least)
        {
            least = c;
            depth = d;
        }
    if (depth >= v.rs_depth)
        return -1;

    // The compressors hear what the suppressor no longer takes, in proportion.
    const double given = givenAt (depth);
    Bands change {};
    for (size_t b = 0; b < kNumBands; ++b)
    {
        change[b] = -cut[b] * given;
        freed[b] = -lasting[b] * given;
    }
    v.rs_depth = depth;
    keepInRange ();
    retuneThresholds (change);
    dropRenders ();
    if (v.cl_on)
        solveClipperCeiling ();
    return heldAt;
}

// After the clipper, before the output gain: the EQ refitted to the balance the
// whole chain leaves, its own high-pass left out as in the first solve.
// With the capture: the chain's render measured as LISTEN measures the input,
// and Gauss-Newton steps of the least squares that count only what lies beyond
// the dead zones, the bells moved to where the excess now is; each refit is
// rendered and measured again, and one that comes out further from the target
// than the chain before it gives way to that chain. Without it: the first solve
// again with the saturation's modelled tilt added to the analysis.
void ChainSolver::toneThroughChain ()
{
    if (!v.eq_on)
        return;
    const auto openGains = sectionGains ();
    const auto openSections = sectionFreq;
    const float openTone = v.sa_tone;
    Bands heard {};
    int heldAt = -1;

    if (!withCapture ())
    {
        if (!v.sa_on)
            return;
        heard = balanceThroughEq ();
        const auto tilt = saturationTilt ();
        for (size_t b = 0; b < kNumBands; ++b)
            heard[b] += tilt[b];
        if (!refitEq (heard, false))
            return;
        heard = balanceThroughEq ();
        for (size_t b = 0; b < kNumBands; ++b)
            heard[b] += tilt[b];
    }
    else
    {
        if (!balanceThroughChain (heard))
            return;
        struct Chain
        {
            ParamSet values;
            SectionValues sections;
            double busThreshold;
            std::array<double, 3> bandThresholds;
            RenderResult output;
            Bands heard;
            double cost;
        };
        const auto keep = [&]
        {
            return Chain { v, sectionFreq, busThresholdSolved, bandThresholdSolved, chainOutputAudio, heard,
                zoneCost (heard, sectionGains ()) };
        };
        const auto restore = [&] (Chain& chain)
        {
            v = chain.values;
            sectionFreq = chain.sections;
            setBasis ();
            busThresholdSolved = chain.busThreshold;
            bandThresholdSolved = chain.bandThresholds;
            chainOutputAudio = std::move (chain.output);
            chainOutputDone = true;
            heard = chain.heard;
        };
        Chain best = keep ();
        for (int pass = 0; pass < kChainPasses; ++pass)
        {
            if (!refitEq (best.heard, true) || !balanceThroughChain (heard))
                break;
            if (zoneCost (heard, sectionGains ()) > best.cost)
            {
                restore (best);
                break;
            }
            best = keep ();
        }
        // Where the EQ could not give back the suppressor's lasting cut: its
        // depth held, the EQ refitted to the balance that frees, and rendered;
        // kept only if it leaves less beyond the zones, with or without margin.
        Bands freed {};
        if (!stopped () && (heldAt = holdResonanceDepth (best.heard, freed)) >= 0)
        {
            Bands expected = best.heard;
            for (size_t b = 0; b < kNumBands; ++b)
                expected[b] += freed[b];
            refitEq (expected, true);
            if (balanceThroughChain (heard) && zoneCost (heard, sectionGains ()) < best.cost
                && sumOfMagnitudes (excessOf (heard)) <= sumOfMagnitudes (excessOf (best.heard)))
                best = keep ();
            else
            {
                restore (best);
                heldAt = -1;
            }
        }
        if (stopped ())
            return;
    }

    // The notes say what is applied, and what the later modules did to the
    // balance the EQ alone would leave.
    if (sectionGains () != openGains || sectionFreq != openSections)
    {
        size_t openNotes = 0;
        for (double g : openGains)
            openNotes += g != 0.0 ? 1 : 0;
        auto notes = sectionNotes ();
        const auto colour = laterColour (heard);
        if (const int at = largest (colour, 30.0, 16000.0); at >= 0)
        {
            const double c = colour[(size_t)at];
            notes.push_back ({ kEq,
                juce::String (withCapture () ? "Heard through the whole chain, the modules after the EQ "
                                             : "The saturation is expected to ")
                    + (c > 0.0 ? "lift" : "lower") + " the balance " + plainDb (c) + " around "
                    + frequency (centre (at)) + ": the EQ allows for what comes out." });
        }
        const auto at = result.notes.begin () + (long)sectionNotesAt;
        result.notes.erase (at, at + (long)openNotes);
        result.notes.insert (result.notes.begin () + (long)sectionNotesAt, notes.begin (), notes.end ());
    }
    if (v.sa_tone != openTone)
        for (auto& n : result.notes)
            if (n.module == kSaturation)
                n.text = saturationNote (v, density < 1.0);
    if (heldAt >= 0)
        for (auto& n : result.notes)
            if (n.module == kResonance)
                n.text = resonanceNote (heldAt);
}

} // namespace vl::solver
