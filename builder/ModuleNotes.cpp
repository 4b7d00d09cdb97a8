#include "builder/ModuleNotes.h"

#include "builder/NoteFormat.h"

#include <algorithm>

namespace vl::notes
{

juce::String styleLowPassNote (const ParamSet& v)
{
    return "Gentle low-pass at " + frequency (v.eq_lp_f) + ": the rolled-off top of the style.";
}

juce::String saturationNote (const ParamSet& v, bool lessDrive)
{
    const juce::String typeNames[3] = { "Tape", "Tube", "Transformer" };
    return typeNames[std::clamp (v.sa_type, 0, 2)] + " at " + x1 (v.sa_drive) + " dB drive for density"
        + (v.sa_mix < 100.0f ? " (" + percent (v.sa_mix) + " parallel)" : juce::String ())
        + (v.sa_x > 20.5f ? ", clean below " + frequency (v.sa_x) + " so the sub stays tight" : juce::String ())
        + (v.sa_tone > 0.0f        ? ", tone tilted up because the top is dull"
                : v.sa_tone < 0.0f ? ", tone tilted down to keep the top soft"
                                   : "")
        + "." + (lessDrive ? " Less drive than usual: the mix is already dense." : "");
}

} // namespace vl::notes
