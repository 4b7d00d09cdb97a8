/*
 * Builds a chain from the genre, style, intensity and present input level alone, for use before a
 * track has been analysed. Genre values are copied or scaled into the EQ, mono bass, bus
 * compressor, saturation and clipper, and the style then adjusts the low-pass and the saturation.
 * The values are clamped before any note is written, so the notes quote the figures the chain
 * really holds.
 */
#include "builder/BuildChain.h"

#include "analysis/GenreTables.h"
#include "builder/ChainSolver.h"
#include "builder/ModuleNotes.h"
#include "builder/NoteFormat.h"
#include "dsp/ModuleSettings.h"

#include <algorithm>
#include <cmath>

namespace vl
{

using namespace notes;
using solver::roundTo;

BuildResult startingChain (const ChainSettings& settings)
{
    const auto& G = genreRow (settings.genre);
    const int genre = std::clamp (settings.genre, 0, kNumGenres - 1);
    const int style = std::clamp (settings.style, 0, kNumStyles - 1);
    const double k = intensityFactor (settings.intensity);

    BuildResult result;
    auto& v = result.values;
    v.mode = settings.mode;
    result.headline = "Starting chain for " + genreName (genre) + " / " + styleName (style);

    v.eq_on = true;
    v.eq_hp_on = true;
    v.eq_hp_f = G.highPassHz;
    v.eq_hp_sl = G.highPassSlope;
    // A frequency of 0 in the genre's row means that it has no low-pass to offer.
    if (G.styleLowPassHz > 0.0f && (style == kWarm || style == kDeep))
    {
        v.eq_lp_on = true;
        v.eq_lp_f = G.styleLowPassHz;
        v.eq_lp_sl = 1;
    }

    v.st_on = true;
    v.st_mono = G.monoBelowHz;

    // The bus threshold from the level playing now (-16 LUFS when nothing is).
    const bool playing = settings.inputLufs > -60.0f;
    const double level = playing ? settings.inputLufs : -16.0;
    v.bc_on = true;
    v.bc_rat = G.busRatio;
    v.bc_att = G.busAttackMs;
    v.bc_relmode = G.busReleaseMode;
    v.bc_sc = G.busSideChainHz;
    v.bc_knee = G.busKnee;
    // More intended reduction lowers the threshold: at -16 LUFS, with k at 1 and a target of 2 dB,
    // it is -16 + 6 - 2 = -12 dB.
    v.bc_thr = roundTo (level + 6.0 - k * G.busTargetDb, 0.5);
    // Gives back 60 percent of the intended reduction, 1.2 dB for a target of 2.
    v.bc_mk = roundTo (k * G.busTargetDb * 0.6, 0.1);

    v.sa_type = G.saturationType;
    v.sa_drive = roundTo (k * G.saturationDriveDb, 0.5);
    v.sa_x = G.saturationCleanBelowHz;
    if (style == kWarm || style == kDeep)
    {
        if (v.sa_type == dsp::transformer)
            v.sa_type = dsp::tape;
        // Raises a low drive to 3 dB, so these two styles have saturation at any intensity.
        v.sa_drive = std::max (v.sa_drive, 3.0f);
    }
    // Has to come before sa_on is derived, since a drive of 0 is what switches the module off.
    if (style == kClean && genre != kDubTechno)
        v.sa_drive = 0.0f;
    v.sa_on = v.sa_drive >= 1.0f;

    if (settings.mode == 1 && G.clipAmountDb > 0.0f)
    {
        v.cl_on = true;
        v.cl_ceil = -1.5f;
        v.cl_soft = 40.0f;
    }
    // As the processor will hold them (a loud input can ask for a threshold above 0 dB).
    v = clampToRanges (v);

    result.notes.push_back ({ -1,
        "A starting chain for " + genreName (genre)
            + " that knows nothing about this track yet. Play the main part and press "
              "LISTEN to tailor it." });
    result.notes.push_back ({ 0, "High-pass at " + frequency (v.eq_hp_f) + " for subsonic clean-up." });
    result.notes.push_back ({ 3,
        "Bus compression with the genre's attack and release; threshold set from the level "
        "playing now ("
            + (playing ? x1 (settings.inputLufs) + " LUFS" : juce::String ("nothing playing, assumed -16 LUFS"))
            + ")." });
    result.notes.push_back ({ 7, "Mono below " + frequency (v.st_mono) + "." });
    // What else it switched on, so no module on the overview reads as set by hand.
    if (v.eq_lp_on)
        result.notes.push_back ({ 0, styleLowPassNote (v) });
    // The notes below follow the switches in v, while those above belong to modules that are on in
    // each starting chain.
    if (v.sa_on)
        result.notes.push_back ({ 6, saturationNote (v, false) });
    if (v.cl_on)
        result.notes.push_back ({ 8,
            "SELF-MASTER: clipper ceiling " + signedDb (v.cl_ceil) + ", " + percent (v.cl_soft)
                + " soft, for the loudest drum peaks before your mastering chain. LISTEN sets it for this track." });
    result.keepOrder = false;
    return result;
}

} // namespace vl
