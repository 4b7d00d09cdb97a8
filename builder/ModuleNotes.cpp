/*
 * Turns a chain's parameter values into the short sentences shown as module notes. Each function
 * reads only its arguments and returns a new string; the two saturation notes share helpers, so
 * type, drive and parallel mix read the same in both.
 */
#include "builder/ModuleNotes.h"

#include "builder/NoteFormat.h"

#include <algorithm>
#include <cmath>

namespace vl::notes
{

juce::String styleLowPassNote (const ParamSet& v)
{
    return "Gentle low-pass at " + frequency (v.eq_lp_f) + ": the rolled-off top of the style.";
}

namespace
{
juce::String saturationAmount (const ParamSet& v)
{
    const juce::String typeNames[3] = { "Tape", "Tube", "Transformer" };
    // The clamp keeps the index inside the table: a type of 5 reads as "Transformer", -1 as
    // "Tape".
    return typeNames[std::clamp (v.sa_type, 0, 2)] + " at " + x1 (v.sa_drive) + " dB drive";
}

juce::String parallelPart (const ParamSet& v)
{
    // The text brings its own leading space, so callers append it directly; a mix of 100 or more
    // adds nothing.
    return v.sa_mix < 100.0f ? " (" + percent (v.sa_mix) + " parallel)" : juce::String ();
}

juce::String signedPercent (double value)
{
    // The sign is chosen after rounding, so 0.3 gets no plus while 12 reads "+12 %".
    return (std::round (value) > 0.0 ? "+" : "") + percent (value);
}
} // namespace

juce::String saturationNote (const ParamSet& v, bool lessDrive)
{
    // The clean-below clause needs a split above 20.5 Hz, just over the 20 Hz floor the solver's
    // estimates put under it; a tone of exactly zero adds no clause.
    return saturationAmount (v) + " for density" + parallelPart (v)
        + (v.sa_x > 20.5f ? ", clean below " + frequency (v.sa_x) + " so the sub stays tight" : juce::String ())
        + (v.sa_tone > 0.0f        ? ", tone tilted up because the top is dull"
                : v.sa_tone < 0.0f ? ", tone tilted down to keep the top soft"
                                   : "")
        + "." + (lessDrive ? " Less drive than usual: the mix is already dense." : "");
}

juce::String keptTransientNote (const ParamSet& v)
{
    return "Kept as it was: low attack " + signedPercent (v.tr_la) + ", low sustain " + signedPercent (v.tr_ls)
        + ", high attack " + signedPercent (v.tr_ha) + ", high sustain " + signedPercent (v.tr_hs) + ".";
}

juce::String keptSaturationNote (const ParamSet& v)
{
    // Clean-below and tone are left out here, even when set.
    return "Kept as it was: " + saturationAmount (v) + parallelPart (v) + ".";
}

juce::String keptStereoNote (const ParamSet& v)
{
    return "Kept as it was: mono below " + frequency (v.st_mono) + ", width " + percent (v.st_wl) + " lows, "
        + percent (v.st_wm) + " mids, " + percent (v.st_wh) + " highs.";
}

} // namespace vl::notes
