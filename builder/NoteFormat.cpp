/*
 * Turns numbers into the notes' short texts; the dB formats build on x1 and percent on integer, so
 * rounding changed there carries over.
 */
#include "builder/NoteFormat.h"

#include "core/ParamTable.h"

#include <cmath>

namespace vl::notes
{

juce::String x1 (double v)
{
    return juce::String (v, 1);
}
juce::String x2 (double v)
{
    return juce::String (v, 2);
}
juce::String signedDb (double v)
{
    // The plus starts where one decimal first shows 0.1, so 0.04 reads "0.0 dB".
    return juce::String (v > 0.049 ? "+" : "") + x1 (v) + " dB";
}
juce::String plainDb (double v)
{
    return x1 (std::abs (v)) + " dB";
}
juce::String integer (double v)
{
    return juce::String ((long long)std::nearbyint (v));
}
juce::String percent (double v)
{
    return integer (v) + " %";
}
juce::String frequency (double hz)
{
    return formatFrequency ((float)hz);
}
juce::String shortest (double v)
{
    return juce::String (v, 0);
}

} // namespace vl::notes
