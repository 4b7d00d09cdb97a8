#pragma once

#include "core/ParamSet.h"

#include <juce_core/juce_core.h>

// Module notes that a built chain and the starting chain both write, from the
// values as the processor will hold them.
namespace vl::notes
{

// "Gentle low-pass at 18.0 kHz: the rolled-off top of the style."
juce::String styleLowPassNote (const ParamSet& v);
// Type, drive, parallel mix, clean-below and tone; `lessDrive` adds that the
// mix's density took some drive off.
juce::String saturationNote (const ParamSet& v, bool lessDrive);

// A fit keeps these modules as the user had them; their notes say so, with the values.
juce::String keptTransientNote (const ParamSet& v);
juce::String keptSaturationNote (const ParamSet& v);
juce::String keptStereoNote (const ParamSet& v);

} // namespace vl::notes
