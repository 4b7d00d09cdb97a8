/*
 * Converts between saved text and typed values, refusing whatever does not match exactly. The
 * numeric readers and orderFromText go through parseNumber, which walks the text by its own
 * grammar before JUCE converts it; each caller then adds its own range or whole-number test. The
 * functions keep no state, and an empty optional is their only sign of failure.
 */
#include "core/TreeValues.h"

#include <cmath>
#include <limits>

namespace vl
{

namespace
{
constexpr int kMaxNumberLength = 64;

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const int length = text.length();
    if (length == 0 || length > kMaxNumberLength)
        return {};

    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." alone
    // does not.
    while (isDigit (*p))
        ++p, ++digits;
    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
            ++p, ++digits;
    }
    if (digits == 0)
        return {};
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        int exponentDigits = 0;
        while (isDigit (*p))
            ++p, ++exponentDigits;
        if (exponentDigits == 0 || exponentDigits > 3)
            return {};
    }
    // Anything left over, such as a unit or a trailing space, makes the whole text invalid.
    if (! p.isEmpty())
        return {};

    // Safe for JUCE's reader now: its exponent stays far from int overflow.
    const double value = text.getDoubleValue();
    // Three exponent digits can still exceed a double: "1e999" fits the grammar but is refused
    // here.
    if (! std::isfinite (value))
        return {};
    return value;
}

std::optional<float> readFloat (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (! tree.hasProperty (name))
        return {};
    const auto value = parseNumber (tree[name].toString());
    // The range is tested while the value is still a double, because converting one that float
    // cannot hold is undefined.
    if (! value || std::abs (*value) > (double) std::numeric_limits<float>::max())
        return {};
    return (float) *value;
}

std::optional<int> readInt (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (! tree.hasProperty (name))
        return {};
    const auto value = parseNumber (tree[name].toString());
    // The test is on the value, not the spelling: "1e3" reads as 1000, while "2.5" gives nothing.
    // The bounds must hold before the cast.
    if (! value || *value != std::floor (*value) || *value < (double) std::numeric_limits<int>::min()
        || *value > (double) std::numeric_limits<int>::max())
        return {};
    return (int) *value;
}

std::optional<bool> readBool (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (! tree.hasProperty (name))
        return {};
    const auto text = tree[name].toString();
    if (text == "1" || text.equalsIgnoreCase ("true"))
        return true;
    if (text == "0" || text.equalsIgnoreCase ("false"))
        return false;
    return {};
}

juce::String orderToText (const ChainOrder& order)
{
    juce::StringArray parts;
    for (int m : order)
        parts.add (juce::String (m));
    return parts.joinIntoString (",");
}

std::optional<ChainOrder> orderFromText (const juce::String& text)
{
    const auto tokens = juce::StringArray::fromTokens (text, ",", "");
    if (tokens.size() != kNumModules)
        return {};
    ChainOrder order {};
    for (int i = 0; i < kNumModules; ++i)
    {
        // parseNumber accepts no spaces, so trimming is what allows "0, 1" with a space after the
        // comma.
        const auto value = parseNumber (tokens[i].trim());
        // The limit of 1000 only keeps the cast within int; whether the numbers form an order is
        // left to isValidOrder.
        if (! value || *value != std::floor (*value) || std::abs (*value) > 1000.0)
            return {};
        order[(size_t) i] = (int) *value;
    }
    if (! isValidOrder (order))
        return {};
    return order;
}

} // namespace vl
