/*
 * Maps a parameter row's values to and from the 0 to 1 range, and to and from text. displayText
 * answers switch and choice rows itself and passes the rest to valueToText, which picks a format
 * by textKind and leaves frequencies to formatFrequency. textToValue reads such numeric text back,
 * only as precisely as the digits shown, and clamps it to the row's range. No state is kept
 * between calls.
 */
#include "core/ParamTable.h"

#include <cmath>
#include <cstdio>

namespace vl
{

juce::NormalisableRange<float> makeRange (const ParamRow& row)
{
    if (! row.logarithmic)
        return { row.minimum, row.maximum };

    // In double precision, rounded once: a value the parameter holds then maps
    // back to itself, so a report, state or preset that carries it replays exactly
    // (the float forms' few ulps of error moved one value in ten).
    return { row.minimum,
             row.maximum,
             [] (float lo, float hi, float x) {
                 // Needs both ends above zero: for 20 to 20000, x = 0.5 gives 20 * 1000^0.5, about
                 // 632.5.
                 return (float) ((double) lo * std::pow ((double) hi / lo, (double) juce::jlimit (0.0f, 1.0f, x)));
             },
             [] (float lo, float hi, float v) {
                 return (float) (std::log ((double) juce::jlimit (lo, hi, v) / lo) / std::log ((double) hi / lo));
             },
             [] (float, float, float v) { return v; } };
}

namespace
{
juce::String fixed (double v, int decimals)
{
    // snprintf follows the C locale, which may write a decimal comma; textToValue would stop
    // reading there, so a point is put back.
    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, v);
    return juce::String (text).replaceCharacter (',', '.');
}

// Shortest form with up to six significant digits and no trailing zeros.
juce::String shortest (double v)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", v);
    return juce::String (text).replaceCharacter (',', '.');
}

juce::String roundedInteger (double v)
{
    // The integer cast also drops a negative zero: -0.3 gives "0", not "-0".
    return juce::String ((long long) std::nearbyint (v));
}
} // namespace

juce::String formatFrequency (float hz)
{
    const double v = hz;
    // The limits sit where rounding would add a digit: 9995 Hz reads "10.0 kHz", not "10.00 kHz",
    // and 999.5 Hz reads "1.00 kHz", not "1000 Hz".
    if (v >= 9995.0)
        return fixed (v / 1000.0, 1) + " kHz";
    if (v >= 999.5)
        return fixed (v / 1000.0, 2) + " kHz";
    if (v < 99.5)
        return (v < 30.0 ? fixed (v, 1) : shortest (v)) + " Hz";
    return roundedInteger (v) + " Hz";
}

juce::String valueToText (const ParamRow& row, float value)
{
    const double v = value;
    switch (row.textKind)
    {
        case TextKind::dB:
            // Values that would round to zero are replaced by 0.0, so -0.03 does not print as
            // "-0.0".
            return juce::String (v > 0.049 ? "+" : "") + fixed (std::abs (v) < 0.05 ? 0.0 : v, 1) + " dB";
        case TextKind::hz:
            return formatFrequency (value);
        case TextKind::hzOff:
            // textToValue turns both of these texts back into the row's minimum.
            if (v <= 20.5)
                return juce::String (row.id) == "sa_x" ? "Full band" : "Off";
            return formatFrequency (value);
        case TextKind::ms:
            return (v < 9.95 ? fixed (v, 1) : roundedInteger (v)) + " ms";
        case TextKind::percent:
            return roundedInteger (v) + " %";
        case TextKind::signedPercent:
            return juce::String (v > 0.5 ? "+" : "") + roundedInteger (v) + " %";
        case TextKind::ratio:
            return (v < 9.95 ? fixed (v, 1) : shortest (v)) + " : 1";
        case TextKind::plain:
            return fixed (v, 2);
        case TextKind::none:
            break;
    }
    return shortest (v);
}

juce::String displayText (const ParamRow& row, float value)
{
    if (row.type == ParamType::Bool)
        return value > 0.5f ? "On" : "Off";
    if (row.type == ParamType::Choice)
    {
        const auto items = juce::StringArray::fromTokens (row.choices, "|", "");
        // The value is an item index held as a float, so it is rounded and clamped before the
        // look-up.
        return items[juce::jlimit (0, items.size() - 1, (int) std::lround (value))];
    }
    return valueToText (row, value);
}

float textToValue (const ParamRow& row, const juce::String& text)
{
    const bool frequencyKind = row.textKind == TextKind::hz || row.textKind == TextKind::hzOff;

    if (row.textKind == TextKind::hzOff
        && (text.containsIgnoreCase ("off") || text.containsIgnoreCase ("full")))
        return row.minimum;

    // The first run of number characters: "2.0 : 1" reads as 2, not 21.
    const juce::String numberChars ("0123456789.-+");
    // Without any number character the index is -1: the whole text is kept, the run is empty and
    // the value is 0 before clamping.
    const auto fromNumber = text.substring (juce::jmax (0, text.indexOfAnyOf (numberChars)));
    const auto digits = fromNumber.initialSectionContainingOnly (numberChars);
    float value = digits.isEmpty() ? 0.0f : digits.getFloatValue();

    if (frequencyKind && text.containsIgnoreCase ("k"))
        value *= 1000.0f;

    return juce::jlimit (row.minimum, row.maximum, value);
}

} // namespace vl
