/*
 * Holds the help window's texts and finds the one for a given control. An id first goes through
 * normaliseHelpId, which folds the ids of repeated bands into one shared id, and helpText then
 * searches the table for exactly that id. A row is therefore reachable only if its id is written
 * in the normalised form. The idle text is kept apart from the table and is put together on
 * request, with the product version at its end.
 */
#include "ui/HelpTexts.h"

#include "core/Version.h"

namespace vl::ui
{

// Rows are found by id, so their order is free, but each id may appear only once, since the first
// match wins. kHelpRows has to change together with the rows: one too many doesn't compile, while
// one too few leaves a last row with null pointers that the search would read. Figures in the
// texts, such as the 20 s of listening or the -6 dBTP target, are plain words with no link to the
// code that applies them, so a change there has to be repeated here. Keep the texts in ASCII,
// which juce::String expects from a plain char pointer.
const std::array<HelpRow, kHelpRows> kHelpTable { {
    { "in", "Gain before the chain. Thresholds were set for the level LISTEN heard, so leave this alone after listening unless the mix level changes." },
    { "out", "Gain after the chain. LISTEN sets it so peaks land on the target: -6 dBTP for HAND-OFF, -3 dBTP for SELF-MASTER." },
    { "mode", "HAND-OFF leaves about 6 dB of headroom and never clips: what a mastering engineer wants. SELF-MASTER allows the clipper and aims for -3 dBTP before your own mastering chain." },
    { "intensity", "How far LISTEN moves things: GENTLE, NORMAL or STRONG. Changing it rebuilds the chain from the same listen." },
    { "genre", "The genre the chain is built for: its tonal target, low-end width, compression timing, saturation and clip amount. Changing it rebuilds the chain from the same listen." },
    { "style", "CLEAN is transparent, WARM adds tape and a softer top, PUNCHY uses slower attack, parallel glue and transformer drive, DEEP widens and softens the top." },
    { "target", "Compare the tonal balance with the genre's target, or with a reference track you taught it with LEARN REF." },
    { "listen", "Play the main groove and press LISTEN: it hears up to 20 s and builds the chain. With a chain already set it asks: fit it to what it hears, or build fresh." },
    { "snap", "Snapshots: click an empty key to store the chain, a stored one to recall it; right-click to clear. Each plays at the first one's loudness." },
    { "store", "Press STORE, then a snapshot key, to overwrite that snapshot with the current settings." },
    { "presets", "Recipes (what LISTEN aims at, stackable), the four snapshots and your own preset files, on the screen." },
    { "ref", "Play a reference track through the master (solo it) and press LEARN REF. Its tonal balance becomes the target." },
    { "compare", "Bypasses the whole chain matched in loudness, so you hear what it does and not just that it is louder. Never active in an export." },
    { "trim", "Sets OUTPUT so the loudest true peak since the last reset lands on the target. Shift-click resets the meters only." },
    { "overview", "The tonal balance, the meters and what LISTEN found." },
    { "mono", "Listen in mono. Monitoring only: never printed and never saved." },
    { "side", "Listen to the side signal only: what disappears in mono." },
    { "small", "A small-speaker check: mono, 170 Hz to 7 kHz with a mid bump, like a cube monitor." },
    { "loud", "Preview at club loudness (-9 LUFS short-term) through a safety limiter, to hear how the mix holds up when mastered. Monitoring only." },
    { "solo", "Hear one region of the output: SUB below 60 Hz, LOW 60-250 Hz, MID 250 Hz-2 kHz, HIGH 2-6 kHz, AIR above 6 kHz." },
    { "chainKey", "Switches this module on or off. Off modules still delay by their own latency, so the chain's timing never changes." },
    { "chainStrip", "Click to open the module on the screen and on the controls. Drag up or down to move it in the chain." },
    { "eq_hp_on", "The subsonic high-pass." },
    { "eq_hp_f", "High-pass frequency. Around 20-30 Hz clears energy you cannot hear that only costs headroom." },
    { "eq_hp_sl", "High-pass slope." },
    { "eq_lp_on", "The ultrasonic low-pass." },
    { "eq_lp_f", "Low-pass frequency. A gentle roll-off around 16-18 kHz is part of some warm styles." },
    { "eq_lp_sl", "Low-pass slope." },
    { "eq_ls_g", "Low shelf gain." },
    { "eq_ls_f", "Low shelf corner frequency." },
    { "eq_ls_q", "Shelf shape. Above 0.7 it overshoots slightly, like a passive EQ." },
    { "eq_ls_ms", "Which part of the stereo signal the band changes: both, the mid only, or the side only." },
    { "eq_b_g", "Bell gain. On a bus 1-3 dB is a big move." },
    { "eq_b_f", "Bell frequency." },
    { "eq_b_q", "Bell width. Lower is broader; broad moves sound more natural on a bus." },
    { "eq_b_ms", "Which part of the stereo signal the band changes." },
    { "eq_hs_g", "High shelf gain." },
    { "eq_hs_f", "High shelf corner frequency." },
    { "eq_hs_q", "Shelf shape." },
    { "eq_hs_ms", "Which part of the stereo signal the band changes." },
    { "de_on", "Switches this dynamic band on." },
    { "de_type", "Bell, or a gentle first-order shelf." },
    { "de_f", "Band frequency." },
    { "de_q", "Bell width." },
    { "de_thr", "The band acts only while its own level is above this." },
    { "de_rng", "The most it may change: negative cuts when loud, positive boosts when loud." },
    { "de_att", "How fast it reacts." },
    { "de_rel", "How fast it lets go." },
    { "de_ms", "Detect and act on both channels, the mid only or the side only." },
    { "rs_depth", "The most any resonance is pulled down." },
    { "rs_sharp", "Higher only touches very narrow peaks; lower also treats broader bumps." },
    { "rs_sel", "How far a peak must stand above its surroundings before it is touched." },
    { "rs_speed", "How fast it follows: fast for acid lines and hats, slow for pads." },
    { "rs_lo", "Lowest frequency it works on." },
    { "rs_hi", "Highest frequency it works on." },
    { "rs_ms", "Linked keeps the stereo image; Mid / Side treats them separately." },
    { "delta", "Plays only what RESONANCE removes, so you can check it is taking out ringing and not music. Never printed." },
    { "bc_thr", "Level where compression starts. LISTEN set it for the average reduction of the genre." },
    { "bc_rat", "2:1 glues, 4:1 punches." },
    { "bc_att", "10-30 ms lets the kick's transient through before the bus clamps." },
    { "bc_rel", "Release time when RELEASE MODE is Time." },
    { "bc_relmode", "Time, Auto (program dependent), or a note value at the song tempo so the bus breathes with the groove." },
    { "bc_knee", "How gently compression starts." },
    { "bc_sc", "High-passes what the compressor hears, so the kick and sub do not pump the whole mix." },
    { "bc_rng", "The most it may ever compress." },
    { "bc_mk", "Gain after compression." },
    { "bc_mix", "Below 100 % blends the uncompressed mix back in (parallel compression)." },
    { "mb_x1", "Crossover between the low and mid bands." },
    { "mb_x2", "Crossover between the mid and high bands." },
    { "mb_thr", "Band threshold." },
    { "mb_rat", "Band ratio. 1:1 leaves the band alone." },
    { "mb_att", "Band attack." },
    { "mb_rel", "Band release." },
    { "mb_g", "Band level after compression." },
    { "tr_x", "Split between the low (kick) and high (snare, hats) bands." },
    { "tr_la", "More or less attack in the low band: the kick's punch." },
    { "tr_ls", "More or less body after each low hit: tighter or fuller kicks." },
    { "tr_ha", "More or less snap on top." },
    { "tr_hs", "More or less tail and room on top." },
    { "sa_type", "Tape (soft, compresses highs), Tube (second harmonic, warm) or Transformer (firm lows, odd harmonics)." },
    { "sa_drive", "How hard the curve is driven. Level is matched, so louder never wins." },
    { "sa_tone", "Tilts what is driven harder: up saturates the top more, down the bottom." },
    { "sa_x", "Below this the signal stays clean, so the sub keeps its focus." },
    { "sa_mix", "Blend with the clean signal." },
    { "sa_trim", "Level after saturation." },
    { "st_mono", "Side signal removed below this: mono bass for clubs and vinyl." },
    { "st_x1", "Crossover between the low and mid width bands." },
    { "st_x2", "Crossover between the mid and high width bands." },
    { "st_wl", "Low band width." },
    { "st_wm", "Mid band width." },
    { "st_wh", "High band width. Widen highs, not lows, and watch the correlation." },
    { "st_bal", "Left-right balance." },
    { "cl_ceil", "Peaks above this are shaved off. SELF-MASTER only." },
    { "cl_soft", "Softer starts rounding the peak before the ceiling." },
    { "cl_drive", "Pushes the mix into the clipper." },
} };

namespace
{
// The underscore itself is left out and the callers put it back with their prefix: "eq_b2_ms"
// gives "ms". An id without an underscore would come back whole, but the callers' prefixes already
// contain one.
juce::String afterLastUnderscore (const juce::String& id) { return id.fromLastOccurrenceOf ("_", false, false); }
} // namespace

// The three prefixes exclude one another, so the order of the tests doesn't matter. An id that is
// already in shared form comes out unchanged, so normalising twice does no harm: "de_thr" stays
// "de_thr" and "mb_g" stays "mb_g". The prefixes and suffixes are compared with case.
juce::String normaliseHelpId (const juce::String& id)
{
    // Every id with this prefix is shortened to its last part, so "de_2_ms" becomes "de_ms". A new
    // parameter of these bands needs a last part of its own: one ending in "_x_rel" would show the
    // text of "de_rel".
    if (id.startsWith ("de_"))
        return "de_" + afterLastUnderscore (id);

    // Only the listed endings are shared between bands. The crossovers "mb_x1" and "mb_x2" match
    // none of them, fall through to the end and keep their own rows, while "mb_lo_thr" becomes
    // "mb_thr". A new setting that each band has needs its ending in this list as well as a row in
    // the table; without the ending its full id is looked up and finds no shared row.
    if (id.startsWith ("mb_"))
        for (const char* suffix : { "_thr", "_rat", "_att", "_rel", "_g" })
            if (id.endsWith (suffix))
                return "mb_" + afterLastUnderscore (id);

    // The length test lets the six-character shared ids through untouched, such as "eq_b_q", while
    // "eq_b1_f" has seven and becomes "eq_b_f". The seven-character "eq_b_ms" does pass the test
    // but is rebuilt as itself. The shelves and filters, such as "eq_ls_g", lack the prefix and
    // keep separate rows.
    if (id.startsWith ("eq_b") && id.length() > 6)
        return "eq_b_" + afterLastUnderscore (id);

    // Reached by the names of face controls, such as "listen", and by parameters that exist once,
    // such as "bc_thr"; these need a row under their full id.
    return id;
}

// Callers can pass a parameter's full ID without knowing which bands share a text: "de_4_att" is
// turned into "de_att" and gets that row's text.
juce::String helpText (const juce::String& id)
{
    const auto key = normaliseHelpId (id);
    // A plain scan from the top, at most kHelpRows string comparisons for an id that has no row.
    for (const auto& row : kHelpTable)
        if (key == row.id)
            return row.text;
    // An id without a row is not treated as an error, so a control that was forgotten in the table
    // shows up only as a blank help text.
    return {};
}

// Builds a new string on each call, so a caller that shows it repeatedly may keep the result.
juce::String idleHelpText()
{
    // The first literal is wrapped in a juce::String because two plain literals can't be joined
    // with +. Its closing line break is what puts the version on its own line.
    return juce::String ("Pick a genre and style, play the main part and press LISTEN. Point at any control to see what it does.\n")
           + "Version " + productVersion();
}

} // namespace vl::ui
