/*
 * Maps a page and its selected band to the parameter IDs and captions that the panel puts on its
 * knobs, choice windows and band keys. Nothing is stored here, so the caller has to ask again
 * after a change of page or band. Pages with bands build IDs from a band prefix and a suffix; the
 * others are fixed lists.
 */
#include "ui/PageModel.h"

#include "ui/Modules.h"

namespace vl::ui
{

namespace
{
using Knobs = std::array<juce::String, kAssignableKnobs>;

PageAssignment eqPage (int band)
{
    // Bands in key order: HP, LOW, 1, 2, 3, HIGH, LP.
    static constexpr const char* prefixes[] = { "eq_hp", "eq_ls", "eq_b1", "eq_b2", "eq_b3", "eq_hs", "eq_lp" };
    // Both lists run parallel to the prefixes, so a new band needs an entry in all three. Band 0
    // gives "eq_hp_sl" and "eq_hp_on", band 2 gives "eq_b1_q" and "eq_b1_ms".
    static constexpr const char* shapes[] = { "_sl", "_q", "_q", "_q", "_q", "_q", "_sl" };
    static constexpr const char* switches[] = { "_on", "_ms", "_ms", "_ms", "_ms", "_ms", "_on" };
    const int b = juce::jlimit (0, 6, band);
    const juce::String p = prefixes[b];
    // The first five knobs stay on the same gains whatever the band; only the next two and the
    // first window follow it.
    return { Knobs { "eq_ls_g", "eq_b1_g", "eq_b2_g", "eq_b3_g", "eq_hs_g", p + "_f", p + shapes[b], "" },
             p + switches[b], "", { "HP", "LOW", "1", "2", "3", "HIGH", "LP" } };
}

PageAssignment dynEqPage (int band)
{
    // Bands count from 0 but the IDs from 1: band 2 gives "de_3_", and band 9 is clamped to
    // "de_4_".
    const juce::String p = "de_" + juce::String (juce::jlimit (1, 4, band + 1)) + "_";
    return { Knobs { p + "f", p + "q", p + "thr", p + "rng", p + "att", p + "rel", p + "ms", "" },
             p + "on", p + "type", { "1", "2", "3", "4" } };
}

PageAssignment multibandPage (int band)
{
    static constexpr const char* bands[] = { "lo", "mi", "hi" };
    const juce::String p = juce::String ("mb_") + bands[juce::jlimit (0, 2, band)] + "_";
    return { Knobs { p + "thr", p + "rat", p + "att", p + "rel", p + "g", "mb_x1", "mb_x2", "" },
             "", "", { "LOW", "MID", "HIGH" } };
}
} // namespace

PageAssignment pageAssignment (int page, int band)
{
    switch (page)
    {
        case 0: return eqPage (band);
        case 1: return dynEqPage (band);
        // The single caption is not a band name: it labels the first band key DELTA.
        case 2: return { Knobs { "rs_depth", "rs_sharp", "rs_sel", "rs_speed", "rs_lo", "rs_hi", "", "" }, "rs_ms", "", { "DELTA" } };
        case 3: return { Knobs { "bc_thr", "bc_rat", "bc_att", "bc_rel", "bc_sc", "bc_rng", "bc_mk", "bc_mix" }, "bc_relmode", "bc_knee", {} };
        case 4: return multibandPage (band);
        case 5: return { Knobs { "tr_la", "tr_ls", "tr_ha", "tr_hs", "tr_x", "", "", "" }, "", "", {} };
        case 6: return { Knobs { "sa_drive", "sa_tone", "sa_x", "sa_mix", "sa_trim", "", "", "" }, "sa_type", "", {} };
        case 7: return { Knobs { "st_mono", "st_wl", "st_wm", "st_wh", "st_x1", "st_x2", "st_bal", "" }, "", "", {} };
        case 8: return { Knobs { "cl_ceil", "cl_soft", "cl_drive", "", "", "", "", "" }, "", "", {} };
        // The overview and the library end here, with every ID empty and no band captions.
        default: return {};
    }
}

juce::String pageName (int page)
{
    if (page < 0)
        return "OVERVIEW";
    // Any page number from kNumModules up counts as the library, not just kLibraryPage.
    if (page < kNumModules)
        return moduleName (page);
    return "PRESETS";
}

} // namespace vl::ui
