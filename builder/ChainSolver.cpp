/*
 * Builds a full set of mastering parameters for one track, with notes that explain them, by
 * running a fixed list of steps over one shared parameter set. Each step reads the track analysis
 * and the values set so far, then writes its own into the same record, so the order of the steps
 * matters. With a capture, later steps can measure real renders of the chain so far; these are
 * cached and reused until they are dropped. Without one, the output step falls back on estimates
 * from the analysis. The stereo, output and headline steps are defined here, along with the render
 * cache and the small helpers they share.
 */
#include "builder/ChainSolver.h"

#include "builder/ModuleNotes.h"
#include "builder/NoteFormat.h"
#include "core/ModuleSettingsFromParams.h"
#include "core/PeakTargets.h"

#include <algorithm>
#include <cmath>

namespace vl::solver
{

using namespace notes;

float roundTo (double v, double step)
{
    return (float)(std::round (v / step) * step);
}

// The limits are exclusive: 49 Hz gets 3.5 dB but 50 Hz already gets 2.5. The zone is narrowest
// from 500 Hz to 5 kHz and widens towards both ends, so the extremes may stray further before they
// count as a deviation.
double tolerance (double f)
{
    if (f < 50.0)
        return 3.5;
    if (f < 150.0)
        return 2.5;
    if (f < 500.0)
        return 2.0;
    if (f < 5000.0)
        return 1.5;
    if (f < 10000.0)
        return 2.0;
    return 3.0;
}

// The result holds references into p, so writing through it changes p, and it must not outlive p.
// Any n outside 0-2 lands on the fourth band.
DynBandRef dynBand (ParamSet& p, int n)
{
    switch (n)
    {
        case 0:
            return { p.de_1_on, p.de_1_type, p.de_1_f, p.de_1_q, p.de_1_thr, p.de_1_rng, p.de_1_att, p.de_1_rel,
                p.de_1_ms };
        case 1:
            return { p.de_2_on, p.de_2_type, p.de_2_f, p.de_2_q, p.de_2_thr, p.de_2_rng, p.de_2_att, p.de_2_rel,
                p.de_2_ms };
        case 2:
            return { p.de_3_on, p.de_3_type, p.de_3_f, p.de_3_q, p.de_3_thr, p.de_3_rng, p.de_3_att, p.de_3_rel,
                p.de_3_ms };
        default:
            return { p.de_4_on, p.de_4_type, p.de_4_f, p.de_4_q, p.de_4_thr, p.de_4_rng, p.de_4_att, p.de_4_rel,
                p.de_4_ms };
    }
}

// As with dynBand, these are references into p; any n other than 0 or 1 gives the high band.
MbBandRef mbBand (ParamSet& p, int n)
{
    switch (n)
    {
        case 0:
            return { p.mb_lo_thr, p.mb_lo_rat, p.mb_lo_att, p.mb_lo_rel, p.mb_lo_g };
        case 1:
            return { p.mb_mi_thr, p.mb_mi_rat, p.mb_mi_att, p.mb_mi_rel, p.mb_mi_g };
        default:
            return { p.mb_hi_thr, p.mb_hi_rat, p.mb_hi_att, p.mb_hi_rel, p.mb_hi_g };
    }
}

// Borrows the render's buffers without copying, so the view dies when r is reassigned or cleared.
// The length comes from the left channel, and the right must be at least as long.
Audio audioOf (const RenderResult& r)
{
    return { r.left.data (), r.right.data (), (int)r.left.size () };
}

// The analysis, settings, fit parameters and stop check are kept as references and the capture's
// samples as plain pointers, so the caller must keep them all alive until run() has returned.
ChainSolver::ChainSolver (
    const TrackAnalysis& a, const ListenRequest* capture, const ChainSettings& settings, const StopCheck& stopCheck)
    : A (a)
    , cs (settings)
    , G (genreRow (settings.genre))
    , k (intensityFactor (settings.intensity))
    , genre (std::clamp (settings.genre, 0, kNumGenres - 1))
    , style (std::clamp (settings.style, 0, kNumStyles - 1))
    , fit (settings.hasFit)
    , cur (settings.fitParams)
    , stop (stopCheck)
{
    if (capture != nullptr)
    {
        // Channels of unequal length are cut to the shorter one. If either is empty, input stays
        // empty and the build goes on as if there were no capture.
        const auto n = std::min (capture->left.size (), capture->right.size ());
        if (n > 0)
            input = { capture->left.data (), capture->right.data (), (int)n };
        fs = capture->sampleRate;
    }
    bpm = A.hostBpm;
}

std::optional<BuildResult> ChainSolver::run ()
{
    v.mode = cs.mode;
    header ();
    // Filled before the loop below, so every step finds the tonal targets in place.
    for (int b = 0; b < kNumBands; ++b)
        tonal[(size_t)b] = tonalTarget (cs, b);
    using Step = void (ChainSolver::*) ();
    // A render uses v as it stands when first asked for, so a module's values must be set before a
    // step asks for a render that contains it. The output gain comes last because it depends on
    // the peak all the others leave.
    for (Step step : { &ChainSolver::eq, &ChainSolver::dynamicEq, &ChainSolver::resonance, &ChainSolver::stereo,
             &ChainSolver::busComp, &ChainSolver::multiband, &ChainSolver::transient, &ChainSolver::saturation,
             &ChainSolver::clipper, &ChainSolver::toneThroughChain, &ChainSolver::output })
    {
        (this->*step) ();
        // Checked after every step, the last included, so values from a step that was cut short
        // never reach the caller.
        if (stopped ())
            return std::nullopt;
    }
    keepInRange ();
    result.values = v;
    result.keepOrder = cs.hasFit;
    // Moves the member out, so a solver is good for one run.
    return std::move (result);
}

juce::String ChainSolver::targetName () const
{
    return cs.useRef ? juce::String ("the reference") : "the " + genreName (genre) + " target";
}

// 1. Headline and the general notes.
void ChainSolver::header ()
{
    result.headline
        = "Tailored for " + genreName (genre) + " / " + styleName (style) + " / " + intensityName (cs.intensity);
    note (-1,
        "Heard " + x1 (A.seconds) + " s at " + integer (A.hostBpm) + " BPM: " + x1 (A.lufsIntegrated)
            + " LUFS integrated, peaks " + x1 (A.truePeakDb) + " dBTP, PLR " + x1 (A.plr) + " dB.");
    // A fit takes precedence: the recipe list is not noted then, even if recipes are set.
    if (fit)
    {
        const auto name = cs.fitName.isEmpty () ? juce::String ("the current settings") : cs.fitName;
        note (-1,
            "Fitted " + name
                + " to this track: its modules, order and character are kept; EQ corrections, thresholds "
                  "and output are solved here"
                + (cs.fitAmounts.known ? ", aiming for the amounts it was working at." : "."));
    }
    else if ((cs.recipes & ((1 << kNumRecipes) - 1)) != 0)
    {
        // The mask in the condition drops bits beyond the known recipes, so a stray high bit alone
        // does not bring up an empty list.
        juce::StringArray names;
        for (int r = 0; r < kNumRecipes; ++r)
            if (has (r))
                names.add (recipeName (r));
        note (-1, "Recipes: " + names.joinIntoString (", ") + ".");
    }
    if (A.samplePeakDb > -0.05f)
        note (-1,
            "The mix already reaches 0 dBFS before this plugin. If a track or the master fader clips, lower "
            "it there: INPUT can only turn down what has already clipped.");
    if (A.lufsIntegrated > -9.0f)
        note (-1,
            "Very loud for a pre-master (" + x1 (A.lufsIntegrated)
                + " LUFS). Mastering has little room left; consider bringing the mix down 4-6 dB.");
}

// 6. Stereo: mono bass, widths towards the genre's side levels. A fit keeps the
// chain's image and only raises its mono frequency; its notes say no more.
void ChainSolver::stereo ()
{
    // The genre's frequency is a floor that the recipes and the track can only raise: with both a
    // 120 Hz and a 150 Hz recipe, 150 wins.
    double mono = G.monoBelowHz;
    if (has (kCleanerLowEnd) || has (kStereoClarity))
        mono = std::max (mono, 120.0);
    if (has (kVinylPrep))
        mono = std::max (mono, 150.0);
    bool raised = false;
    double raisingSide = -60.0, raisingCentre = 0.0;
    forBands (31.0, 250.0,
        [&] (int b)
        {
            // A band raises the frequency when its side is less than 15 dB under the mid, its
            // level is above 6 dB below band 17's, and the mono range does not yet cover it.
            if (A.bandSideToMid[b] > -15.0f && A.bandLevel[b] > A.bandLevel[17] - 6.0f && mono < 1.12 * centre (b))
            {
                // 1.12 times the centre is about the upper edge of a third-octave band, so the
                // whole band turns mono: 100 Hz gives 112 Hz. The cap matters at the top, where a
                // 250 Hz centre would give 280.
                mono = std::min (1.12 * centre (b), 250.0);
                raised = true;
                raisingSide = std::max (raisingSide, (double)A.bandSideToMid[b]);
                raisingCentre = centre (b);
            }
        });

    struct Region
    {
        juce::String name;
        double sideToMid = 0.0, correlation = 1.0, target = 0.0, width = 1.0;
        bool veryWide = false; // would have widened, but the sides are already barely correlated
    };
    std::array<Region, 2> regions;
    regions[0].name = "Mids";
    regions[1].name = "Highs";
    for (size_t region = 0; region < 2; ++region)
    {
        // The same 250 Hz and 3 kHz splits are written to st_x1 and st_x2 below, so outside a fit
        // each width acts on the range it was measured over. The upper bound is exclusive, so no
        // band counts in both regions.
        const double lo = region == 0 ? 250.0 : 3000.0, hi = region == 0 ? 3000.0 : 16000.0;
        double S = 0.0, M = 0.0, corr = 0.0;
        int count = 0;
        for (int b = 0; b < kNumBands; ++b)
        {
            if (centre (b) < lo || centre (b) >= hi)
                continue;
            // Splits the band's power p into side and mid by their ratio r. At -10 dB, r is 0.1,
            // so the mid gets p / 1.1 = 0.909 p and the side 0.091 p. Summing powers lets loud
            // bands weigh more than quiet ones.
            const double p = std::pow (10.0, A.bandLevel[b] / 10.0);
            const double r = std::pow (10.0, A.bandSideToMid[b] / 10.0);
            S += p * r / (r + 1.0);
            M += p / (r + 1.0);
            corr += A.bandCorrelation[b];
            ++count;
        }
        auto& g = regions[region];
        // The floors keep the logarithm finite: a region without any power reads -240 dB, and the
        // clamps on w below keep its width sensible.
        g.sideToMid = 10.0 * std::log10 (std::max (1.0e-24, S / std::max (M, 1.0e-20)));
        g.correlation = count > 0 ? corr / count : 1.0;
        g.target = (region == 0 ? G.sideToMidMidsDb : G.sideToMidHighsDb) + (style == kDeep ? 2.0 : 0.0);
        // The side gain that would reach the target exactly; only part of it is applied. With the
        // target 3 dB above the measured level, w is 1.41, is clamped to 1.25, and at k = 1 gives
        // a width of 1 + 0.25 * 0.7 = 1.175.
        const double w = std::pow (10.0, (g.target - g.sideToMid) / 20.0);
        const double c = g.correlation;
        double D;
        if (has (kStereoClarity))
        {
            // This recipe allows a wider range and applies the full correction instead of 70 % of
            // it, but narrows a nearly uncorrelated region to at most 0.9.
            D = (std::clamp (w, 0.8, 1.35) - 1.0) * k + 1.0;
            if (c >= 0.0 && c < 0.15)
                D = std::min (D, 0.9);
        }
        else
            D = (std::clamp (w, 0.85, 1.25) - 1.0) * 0.7 * k + 1.0;
        if (has (kVinylPrep) && region == 1 && c < 0.3)
            D = std::min (D, 0.9);
        // This style may narrow but never widens.
        if (style == kClean)
            D = std::min (D, 1.0);
        // Out of phase wins over "already very wide": one note, narrowed.
        if (c < 0.0)
            D = std::min (D, 0.85);
        else if (c < 0.15 && D > 1.0)
        {
            // Runs after the caps above, so the flag is set only where widening was still wanted
            // and has been refused.
            D = 1.0;
            g.veryWide = true;
        }
        g.width = D;
    }

    v.st_mono = (float)mono;
    v.st_x1 = 250.0f;
    v.st_x2 = 3000.0f;
    v.st_wm = (float)std::round (100.0 * regions[0].width);
    v.st_wh = (float)std::round (100.0 * regions[1].width);
    v.st_wl = has (kStereoClarity) ? 85.0f : 100.0f;
    v.st_bal = 0.0f;
    v.st_on = true;

    // A fit moves only for stereo bass found in this track, and only by more than 1 Hz over its
    // own setting; a higher genre or recipe floor alone leaves it as it was.
    const bool monoRaisedInFit = fit && raised && mono > cur.st_mono + 1.0;
    if (fit)
    {
        v.st_mono = monoRaisedInFit ? (float)mono : cur.st_mono;
        v.st_x1 = cur.st_x1;
        v.st_x2 = cur.st_x2;
        v.st_wl = cur.st_wl;
        v.st_wm = cur.st_wm;
        v.st_wh = cur.st_wh;
        v.st_bal = cur.st_bal;
        v.st_on = cur.st_on;
    }
    keepInRange ();

    // Reads v.st_mono when called, so call it only once that value is final and in range.
    const auto sideContentNote = [&]
    {
        note (kStereo,
            "Side content in the low end (" + signedDb (raisingSide) + " under the mid at " + frequency (raisingCentre)
                + "): mono below " + frequency (v.st_mono)
                + ". Check stereo bass sounds and reverb returns on their tracks.");
    };
    if (fit)
    {
        if (monoRaisedInFit)
        {
            sideContentNote ();
            note (kStereo,
                "Mono raised to " + frequency (v.st_mono)
                    + " for this track's stereo bass; the rest of the image kept.");
        }
        else if (v.st_on)
            note (kStereo, keptStereoNote (v));
        // The widths worked out above are not used in a fit, so the notes about them must not
        // follow.
        return;
    }

    if (raised)
        sideContentNote ();
    else
        note (kStereo,
            "Mono below " + frequency (v.st_mono) + ": the " + genreName (genre) + " standard for clubs and vinyl.");
    for (size_t region = 0; region < 2; ++region)
    {
        const auto& g = regions[region];
        const float width = region == 0 ? v.st_wm : v.st_wh;
        if (g.correlation < 0.0)
            note (kStereo,
                g.name + " are out of phase on average (correlation " + x2 (g.correlation)
                    + "): narrowed for mono safety. Check wideners and phase on the tracks.");
        else if (g.veryWide)
            note (kStereo, g.name + " are already very wide (correlation " + x2 (g.correlation) + "): not widened.");
        // Changes under 3 points go unmentioned. A negative correlation has its own note above,
        // and between 0 and 0.15 only a narrowed region is noted here, since one left at 100 % was
        // covered by the very wide note.
        if (std::abs (width - 100.0f) >= 3.0f && g.correlation >= 0.0 && (g.correlation >= 0.15 || g.width < 1.0))
            note (kStereo,
                g.name + (g.target > g.sideToMid ? " narrower" : " wider") + " than usual for " + genreName (genre)
                    + " (side " + signedDb (g.sideToMid) + " under mid): width " + percent (width) + ".");
    }
    if (has (kStereoClarity))
        note (kStereo,
            "Side between " + frequency (v.st_mono) + " and " + frequency (v.st_x1) + " at " + percent (v.st_wl)
                + " for a clearer low-mid centre.");
}

// The audio after EQ, dynamic EQ and resonance (positions 0-2).
const RenderResult& ChainSolver::postEq ()
{
    // The last two numbers passed to renderChain are the first position and one past the last.
    // Once made, the render ignores later changes to v until dropRenders() is called.
    if (!postEqDone)
    {
        postEqAudio = renderChain (v, input.left, input.right, input.n, fs, bpm, 0, 3, stop);
        postEqDone = true;
    }
    return postEqAudio;
}

// The post-EQ audio through the bus compressor (position 3).
const RenderResult& ChainSolver::postBus ()
{
    if (!postBusDone)
    {
        // Asking for the earlier stage makes it if needed, so a first call here can cost two
        // renders.
        const auto audio = audioOf (postEq ());
        postBusAudio = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 3, 4, stop);
        postBusDone = true;
    }
    return postBusAudio;
}

// The post-EQ audio through bus and multiband (positions 3-4).
const RenderResult& ChainSolver::postGlue ()
{
    if (!postGlueDone)
    {
        const auto audio = audioOf (postBus ());
        postGlueAudio = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 4, 5, stop);
        postGlueDone = true;
    }
    return postGlueAudio;
}

// Positions 3-7 of the post-EQ audio; once the EQ moved, 0-7 of the capture.
const RenderResult& ChainSolver::postStereo ()
{
    if (!postStereoDone)
    {
        // After dropRenders() there is no earlier stage to build on, and one pass from the capture
        // is made instead of recreating the stages in between.
        if (postGlueDone)
        {
            const auto audio = audioOf (postGlue ());
            postStereoAudio = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 5, 8, stop);
        }
        else
            postStereoAudio = renderChain (v, input.left, input.right, input.n, fs, bpm, 0, 8, stop);
        postStereoDone = true;
    }
    return postStereoAudio;
}

// The whole chain: the clipper on positions 0-7.
const RenderResult& ChainSolver::chainOutput ()
{
    if (!chainOutputDone)
    {
        const auto audio = audioOf (postStereo ());
        chainOutputAudio = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 8, 9, stop);
        chainOutputDone = true;
    }
    return chainOutputAudio;
}

void ChainSolver::dropRenders ()
{
    // The flags must be cleared together with the audio, or the getters would hand out empty
    // renders. All five go because each contains the EQ. Any Audio view taken from them is invalid
    // afterwards.
    postEqAudio = postBusAudio = postGlueAudio = postStereoAudio = chainOutputAudio = {};
    postEqDone = postBusDone = postGlueDone = postStereoDone = chainOutputDone = false;
}

// 12. Output gain to the mode's peak target.
void ChainSolver::output ()
{
    const double peakTarget = peakTargetDbtp (cs.mode);
    double expectedPeak, expectedLoudness;
    if (withCapture ())
    {
        const auto& rendered = chainOutput ();
        // With a target of -1.0 and a rendered peak of 2.34, the gain is -3.34, rounded to -3.3,
        // and the expected peak is -0.96: rounding can leave it up to 0.05 dB above the target. A
        // very quiet track stops at +18 dB and stays below it.
        v.out = roundTo (std::clamp (peakTarget - rendered.stats.truePeakDb, -18.0, 18.0), 0.1);
        expectedPeak = rendered.stats.truePeakDb + v.out;
        expectedLoudness = rendered.stats.loudness + v.out;
    }
    else
    {
        const double peak = estimatedOutputPeakDb ();
        // An estimated peak can be off, so the gain aims below the target by a margin; the peak
        // stated in the note is lower by the same amount.
        v.out = roundTo (std::clamp (peakTarget - estimatedPeakMarginDb () - peak, -18.0, 18.0), 0.1);
        expectedPeak = peak + v.out;
        expectedLoudness = A.lufsIntegrated + estimatedLoudnessChangeDb () + v.out;
    }
    if (cs.mode == 1)
        note (-1,
            "SELF-MASTER: output " + signedDb (v.out) + " so peaks sit at " + x1 (expectedPeak) + " dBTP ("
                + x1 (expectedLoudness) + " LUFS), with room for your limiter.");
    else
        note (-1,
            "HAND-OFF: output " + signedDb (v.out) + " so peaks sit at " + x1 (expectedPeak) + " dBTP ("
                + x1 (expectedLoudness) + " LUFS). No limiting: leave that to mastering.");
    if (!withCapture ())
        note (-1, "Settings estimated from the saved analysis. Press LISTEN again for exact thresholds.");
}

} // namespace vl::solver
