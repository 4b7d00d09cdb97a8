/*
 * Turns text and JSON into parameter settings and chain orders, checked against the parameter
 * table. parseSetting() and settingFromJson() look up the row, get a number and end in
 * finishSetting(), the one place that fills the result. Failures return false with a reason in
 * error, while a value out of range is clamped and succeeds with a warning.
 */
#include "tools/ParamArguments.h"

#include "core/ParamTable.h"

#include <cmath>
#include <cstdlib>

namespace vl::cli
{

namespace
{
// strtod stops at the first character it cannot use, so its end pointer has to reach the end of
// the text: "3dB" fails, " -6.5 " passes once trimmed. The isfinite check turns away "inf" and
// "nan", which strtod accepts. value may be overwritten even when this returns false.
bool parseNumber (const juce::String& text, double& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    value = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() + utf8.size() && std::isfinite (value);
}

juce::String plain (float v)
{
    // 20 becomes "20.0000", then "20.", then "20". Zeros and point go in two steps, as trimming
    // both at once would also eat the zero of 20 and leave "2".
    return juce::String (v, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}
} // namespace

namespace
{
// The checks every way of setting a parameter shares: whole numbers for
// choices and switches, clamped into range with a warning.
bool finishSetting (const ParamRow& row, const juce::String& id, const juce::String& valueText, double value,
                    ParameterSetting& result, juce::String& error)
{
    // For a choice or switch 2.5 fails here, while 2.0 passes and is then clamped like the rest.
    if (row.type != ParamType::Float && value != std::round (value))
    {
        error = "malformed value '" + valueText + "' for " + id + ": expected a whole number";
        return false;
    }

    result = {};
    result.id = id;
    // Both sides of the comparison below are floats, so the rounding from double to float alone
    // never causes a warning.
    const float clamped = juce::jlimit (row.minimum, row.maximum, (float) value);
    if (clamped != (float) value)
        result.warning = id + "=" + valueText + " is outside " + plain (row.minimum) + " ... " + plain (row.maximum)
                       + "; using " + plain (clamped);
    result.value = clamped;
    return true;
}

const ParamRow* rowOrError (const juce::String& id, juce::String& error)
{
    const auto* row = findParameterRow (id.toStdString());
    if (row == nullptr)
        error = "unknown parameter ID '" + id + "' (vorlane params lists them)";
    return row;
}
} // namespace

bool parseSetting (const juce::String& text, ParameterSetting& result, juce::String& error)
{
    const int equals = text.indexOfChar ('=');
    // -1 means there is no '=' and 0 means the ID is empty. Only the first '=' splits, so a later
    // one stays in the value.
    if (equals <= 0)
    {
        error = "'" + text + "' is not of the form ID=VALUE";
        return false;
    }

    const auto id = text.substring (0, equals).trim();
    const auto valueText = text.substring (equals + 1).trim();
    const auto* row = rowOrError (id, error);
    if (row == nullptr)
        return false;

    double value = 0.0;
    bool parsed = parseNumber (valueText, value);

    if (! parsed && row->type == ParamType::Bool)
    {
        if (valueText.equalsIgnoreCase ("on") || valueText.equalsIgnoreCase ("true"))
            value = 1.0, parsed = true;
        else if (valueText.equalsIgnoreCase ("off") || valueText.equalsIgnoreCase ("false"))
            value = 0.0, parsed = true;
    }

    // Names are tried only when the text is not a number, so a number is always taken as an index,
    // even if an item is called the same.
    if (! parsed && row->type == ParamType::Choice)
    {
        const auto items = juce::StringArray::fromTokens (row->choices, "|", "");
        for (int i = 0; i < items.size(); ++i)
            if (items[i].equalsIgnoreCase (valueText))
                value = i, parsed = true;
    }

    if (! parsed)
    {
        juce::String expected = "a number";
        if (row->type == ParamType::Bool)
            expected = "1, 0, on or off";
        else if (row->type == ParamType::Choice)
            expected = "an index or one of \"" + juce::StringArray::fromTokens (row->choices, "|", "").joinIntoString ("\", \"") + "\"";
        error = "malformed value '" + valueText + "' for " + id + ": expected " + expected;
        return false;
    }

    return finishSetting (*row, id, valueText, value, result, error);
}

bool settingFromJson (const juce::String& id, const juce::var& value, ParameterSetting& result, juce::String& error)
{
    // An object without "value" gives a void var, which the type check further down refuses.
    if (value.isObject())
        return settingFromJson (id, value["value"], result, error);
    // Joined into ID=VALUE so that item names and on/off work here as on the command line.
    if (value.isString())
        return parseSetting (id + "=" + value.toString(), result, error);
    const auto* row = rowOrError (id, error);
    if (row == nullptr)
        return false;
    // A JSON true or false is let through and becomes 1 or 0 in the cast to double.
    if (! (value.isDouble() || value.isInt() || value.isInt64() || value.isBool()) || ! std::isfinite ((double) value))
    {
        error = "malformed value for " + id + ": expected a number, a text or {\"value\": number}";
        return false;
    }
    return finishSetting (*row, id, value.toString(), (double) value, result, error);
}

bool parseOrder (const juce::String& text, ChainOrder& result, juce::String& error)
{
    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    // Checked before the loop, which reads exactly kNumModules tokens and writes as many entries.
    if (tokens.size() != kNumModules)
    {
        error = "--order needs nine module indices separated by commas, got '" + text + "'";
        return false;
    }
    for (int i = 0; i < kNumModules; ++i)
    {
        double v = 0.0;
        if (! parseNumber (tokens[i], v) || v != std::round (v))
        {
            error = "--order: '" + tokens[i].trim() + "' is not a module index";
            return false;
        }
        result[(size_t) i] = (int) v;
    }
    // The loop lets through whole numbers such as 12 or a repeated 3; they are caught here. By
    // then result has been overwritten, so the caller must not use it after a false.
    if (! isValidOrder (result))
    {
        error = "--order must use each module index 0-8 exactly once";
        return false;
    }
    return true;
}

} // namespace vl::cli
