/*
 * Checks untrusted bytes completely before JUCE's XML reader sees them. parseStateBlob unwraps the
 * binary header and passes the text on to parseXmlSafely, which trims it and asks isSafeXmlText
 * for a verdict; only accepted text is parsed. That verdict needs the size and UTF-8 checks to
 * succeed first, then a single forward pass of Scanner. The Scanner methods share one cursor, and
 * the first false ends the whole pass, so a failed step need not restore the cursor.
 */
#include "core/SafeXml.h"

#include <cstring>
#include <vector>

namespace vl
{

namespace
{
constexpr juce::uint32 kStateMagic = 0x21324356;

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isNameStart (char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// The colon is not in the set, so a prefixed name such as "a:b" ends after "a" and is then
// refused.
bool isNameChar (char c) noexcept { return isNameStart (c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }
bool isHexDigit (char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A cursor over the text that never reads past its end.
class Scanner
{
public:
    Scanner (const char* text, std::size_t size, const XmlLimits& limitsToUse) noexcept
        : p (text), end (text + size), limits (limitsToUse) {}

    // An XML declaration is looked for only here, before the root. Any other "<?" or "<!"
    // construct that is not a comment reaches element, where no name follows the "<" and the text
    // is refused.
    bool document()
    {
        skipSpace();
        if (startsWith ("<?xml"))
        {
            if (! skipPast ("?>"))
                return false;
        }
        if (! skipSpaceAndComments() || ! element())
            return false;
        // Only whitespace and comments may follow the root, so a second root element or trailing
        // text is refused.
        return skipSpaceAndComments() && p == end;
    }

private:
    // The root element and everything inside it, without recursion: the depth
    // is what JUCE's recursive reader would reach, so it is capped here.
    bool element()
    {
        // The entries point into the scanned text instead of copying names, so that text must stay
        // in place during the pass.
        std::vector<std::pair<const char*, std::size_t>> open; // names of the open elements
        for (;;)
        {
            if (! consume ('<'))
                return false;

            if (consume ('/'))
            {
                const char* name = p;
                const std::size_t length = nameLength();
                // The lengths are compared before the bytes, which keeps memcmp inside both names.
                // An end tag must match the innermost open element: "<a><b></a>" fails because "b"
                // is still open. "</>" fails too, as no open name is empty.
                if (open.empty() || length != open.back().second || std::memcmp (name, open.back().first, length) != 0)
                    return false;
                p += length;
                skipSpace();
                if (! consume ('>'))
                    return false;
                open.pop_back();
            }
            else
            {
                const char* name = p;
                const std::size_t length = nameLength();
                // The element count runs over the whole document and includes self-closing
                // elements, unlike the attribute count, which restarts with each tag.
                if (length == 0 || ++elements > limits.maxElements)
                    return false;
                p += length;
                bool selfClosing = false;
                if (! attributes (selfClosing))
                    return false;
                if (! selfClosing)
                {
                    // The root counts as depth 1. With a limit of 16 and 16 elements open, one
                    // more start tag is refused, while a self-closing element is still accepted
                    // because it never joins the list.
                    if ((int) open.size() + 1 > limits.maxDepth)
                        return false;
                    open.emplace_back (name, length);
                }
            }

            // Nothing is left open once the root has been closed or was self-closing, so the
            // document's element is complete.
            if (open.empty())
                return true;
            // The next round demands a "<", so any text between tags is refused there.
            if (! skipSpaceAndComments() || p == end)
                return false;
        }
    }

    // After a start tag's name: attributes up to ">" or "/>".
    bool attributes (bool& selfClosing)
    {
        int count = 0;
        for (;;)
        {
            // Whitespace is optional before the end of the tag but required before each attribute,
            // so a="1"b="2" is refused.
            const bool spaced = skipSpace();
            if (consume ('>'))
                return true;
            if (startsWith ("/>"))
            {
                p += 2;
                selfClosing = true;
                return true;
            }
            if (! spaced)
                return false;

            const std::size_t length = nameLength();
            if (length == 0 || ++count > limits.maxAttributes)
                return false;
            // NamedValueSet turns a "base64:" attribute into a block of any size it names.
            if (length >= 7 && std::memcmp (p, "base64:", 7) == 0)
                return false;
            p += length;
            skipSpace();
            if (! consume ('='))
                return false;
            skipSpace();
            if (! quotedValue())
                return false;
        }
    }

    bool quotedValue()
    {
        if (p == end || (*p != '"' && *p != '\''))
            return false;
        const char quote = *p++;
        // reference moves the cursor past its own semicolon, so each round makes progress or ends
        // the scan.
        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
        // Fails when the text ran out before the closing quote.
        return consume (quote);
    }

    // "&amp;" and its four siblings, or "&#N;" / "&#xH;" naming a Unicode scalar
    // value: JUCE's reader turns other numbers into bytes that are not UTF-8.
    bool reference()
    {
        ++p;
        for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (startsWith (named))
            {
                p += std::strlen (named);
                return true;
            }

        if (! consume ('#'))
            return false;
        const bool hex = consume ('x');
        juce::uint32 code = 0;
        int digits = 0;
        while (p < end && (hex ? isHexDigit (*p) : (*p >= '0' && *p <= '9')))
        {
            // The cap on digits, leading zeros included, keeps the number far inside 32 bits: at
            // most 0xffffff in hexadecimal or 9999999 in decimal.
            if (++digits > (hex ? 6 : 7))
                return false;
            const char c = *p++;
            // Setting bit 0x20 folds upper case to lower, so "F" becomes "f" and gives 15. Digits
            // sort before letters in ASCII, which is why one comparison tells them apart.
            const juce::uint32 value = (juce::uint32) (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            code = code * (hex ? 16u : 10u) + value;
        }
        if (digits == 0 || ! consume (';'))
            return false;
        // The range is tested after the digits, so "&#55296;", which is 0xd800, is well formed but
        // refused as a surrogate.
        return code != 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
    }

    // Measures the name at the cursor without moving it; zero means that no valid name starts
    // here. The caller advances after its own checks.
    std::size_t nameLength() const noexcept
    {
        if (p == end || ! isNameStart (*p))
            return 0;
        const char* q = p + 1;
        while (q < end && isNameChar (*q))
            ++q;
        return (std::size_t) (q - p);
    }

    bool skipSpace() noexcept
    {
        const char* start = p;
        while (p < end && isSpace (*p))
            ++p;
        return p != start;
    }

    bool skipSpaceAndComments()
    {
        for (;;)
        {
            skipSpace();
            if (! startsWith ("<!--"))
                return true;
            p += 4;
            if (! skipPast ("-->"))
                return false;
        }
    }

    bool skipPast (const char* marker) noexcept
    {
        const std::size_t length = std::strlen (marker);
        // Comparing the remaining length, instead of forming p + length, avoids a pointer beyond
        // the end of the text.
        for (; (std::size_t) (end - p) >= length; ++p)
            if (std::memcmp (p, marker, length) == 0)
            {
                p += length;
                return true;
            }
        return false;
    }

    bool startsWith (const char* text) const noexcept
    {
        const std::size_t length = std::strlen (text);
        return (std::size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
    }

    bool consume (char c) noexcept
    {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }

    const char* p;
    const char* const end;
    const XmlLimits& limits;
    int elements = 0;
};
} // namespace

bool isStrictUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* s = reinterpret_cast<const unsigned char*> (bytes);
    std::size_t i = 0;
    while (i < size)
    {
        const unsigned c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint32 code = 0, minimum = 0;
        // The lead byte fixes the sequence length and the smallest code allowed for it. 0xc0 and
        // 0xc1 are left out because they could only encode values below 0x80. For the bytes e2 82
        // ac, code goes from 0x2 to 0x82 to 0x20ac, and the index then moves on by three.
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1, code = c & 0x1f, minimum = 0x80;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2, code = c & 0x0f, minimum = 0x800;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3, code = c & 0x07, minimum = 0x10000;
        else
            return false;

        // The lead byte and all its followers must fit in what remains, so a sequence cut off at
        // the end is refused before anything is read past it.
        if (size - i <= (std::size_t) extra)
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            const unsigned next = s[i + (std::size_t) k];
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        // The minimum catches overlong forms that the lead byte alone lets through: e0 80 80
        // decodes to 0, below 0x800.
        if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += (std::size_t) extra + 1;
    }
    return true;
}

bool isSafeXmlText (const char* bytes, std::size_t size, const XmlLimits& limits) noexcept
{
    // The size cap comes before the UTF-8 check, so an oversized input is turned away without
    // being read.
    if (bytes == nullptr || size == 0 || size > limits.maxBytes || ! isStrictUtf8 (bytes, size))
        return false;
    return Scanner (bytes, size, limits).document();
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* bytes, std::size_t size, const XmlLimits& limits)
{
    if (bytes == nullptr)
        return {};
    const auto* text = static_cast<const char*> (bytes);
    // The mark is valid UTF-8, but Scanner does not count it as whitespace and would refuse the
    // text, so it has to go first.
    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
        text += 3, size -= 3;
    // Cutting here matters because isStrictUtf8 refuses any zero byte, which would reject text
    // that carries a terminator.
    if (const void* zero = std::memchr (text, 0, size))
        size = (std::size_t) (static_cast<const char*> (zero) - text);

    if (! isSafeXmlText (text, size, limits))
        return {};
    return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
}

std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes)
{
    // The size test must stand before the magic is read, since that read needs four bytes. Eight
    // bytes are a bare header with no text.
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kStateMagic)
        return {};
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length == 0 || length > 0x7fffffffu)
        return {};
    // The stored length is a claim, so the bytes really present cap it: a blob of 108 bytes
    // claiming 500 yields 100, and one claiming 60 yields 60.
    const auto size = std::min ((std::size_t) length, (std::size_t) sizeInBytes - 8);
    return parseXmlSafely (juce::addBytesToPointer (data, 8), size);
}

} // namespace vl
