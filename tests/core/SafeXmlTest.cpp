/*
 * Holds a screen for XML text to two demands: it passes what JUCE itself writes and refuses input
 * that JUCE's reader cannot handle. Each refused string also goes to the parser, which must then
 * return null. Saved state takes a third route, where an eight-byte header is checked and removed
 * before the text is parsed. Small builders make the blobs and the nested elements.
 */
#include "core/SafeXml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{

// Frames text as a state blob: four marker bytes, the 32-bit length with its lowest byte first (10
// is stored as 0a 00 00 00), then the text as given. The length is not taken from the text, so a
// test can make the two disagree.
std::string blob (const std::string& text, juce::uint32 length)
{
    std::string b = "VC2!";
    for (int i = 0; i < 4; ++i)
        b += (char) ((length >> (8 * i)) & 0xff);
    return b + text;
}

// Adds a closing NUL that the length does not count: "<PARAMS/>" gives 8 + 9 + 1 = 18 bytes with a
// length of 9.
std::string blob (const std::string& text) { return blob (text + '\0', (juce::uint32) text.size()); }

std::string nested (int depth)
{
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s;
}

bool safe (const std::string& text) { return vl::isSafeXmlText (text.data(), text.size()); }

TEST (SafeXml, AcceptsWhatJuceWritesInBothFormats)
{
    juce::XmlElement root ("PARAMS");
    auto* child = root.createNewChildElement ("VORLANE");
    child->setAttribute ("headline", "Tailored for \"House\" <Warm> & Deep \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5 \t\n\x01");
    child->setAttribute ("x", 0.1000000014901161);
    child->createNewChildElement ("NOTE")->setAttribute ("text", "a'b");

    // The default format breaks lines, so whitespace between elements must pass, although other
    // text there is refused in the next test.
    for (const auto& format : { juce::XmlElement::TextFormat().singleLine(), juce::XmlElement::TextFormat() })
    {
        const auto text = root.toString (format).toStdString();
        ASSERT_TRUE (safe (text)) << text;
        const auto parsed = vl::parseXmlSafely (text.data(), text.size());
        ASSERT_NE (parsed, nullptr);
        EXPECT_TRUE (parsed->isEquivalentTo (&root, false));
    }
    const std::string withBom = "\xef\xbb\xbf" + root.toString().toStdString();
    EXPECT_NE (vl::parseXmlSafely (withBom.data(), withBom.size()), nullptr);
}

// Each of these made JUCE 7.0.5's reader crash, hang, overflow its stack, read
// a file, allocate without bound or produce text it cannot read back.
TEST (SafeXml, RefusesInputsThatBreakJucesReader)
{
    // Among the character references, &#55296; is 0xD800, the first surrogate, and &#x110000; is
    // one past the highest code point.
    const std::string cases[] = {
        std::string ("<a b=\"\xf1", 7),                       // lead byte, then the end: reads past the buffer
        "<a><?x?>text</a>",                                    // never returns
        nested (30000),                                        // stack overflow
        "<!DOCTYPE a SYSTEM \"/etc/hostname\"><a b=\"&x;\"/>", // external entity
        "<!DOCTYPE a [<!ENTITY x \"y\">]><a b=\"&x;\"/>",      // internal entity
        "<a base64:b=\"4294967295.\"/>",                       // ValueTree asks for 4 GiB
        "<\xc1\x87/>",                                         // overlong name, written back unreadable
        "<a b=\"\xed\xa0\x80\"/>",                             // surrogate
        "<a b=\"&#55296;\"/>", "<a b=\"&#x110000;\"/>", "<a b=\"&#0;\"/>", "<a b=\"&#x;\"/>",
        "<a b=\"&#x41\"/>",                                    // JUCE skips past the terminator
        "<a b=\"&nbsp;\"/>", "<a><![CDATA[x]]></a>", "<a>text</a>", "<a></b>", "<a>", "<a b=\"1\"",
        "<a/><b/>", "<a/>trailing", "< a/>", "<1a/>", "<a b=1/>", "<a b=\"1\"c=\"2\"/>", "<!-- open", "",
    };
    for (const auto& text : cases)
    {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE (safe (text)) << text.substr (0, 80);
        EXPECT_EQ (vl::parseXmlSafely (text.data(), text.size()), nullptr);
        // Refusal has to be quick as well: the limit spans both calls, even for the 210,000
        // characters of nested (30000).
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1));
    }
    // The explicit 10 keeps the three NULs, which would otherwise end the string; with the header
    // that makes 18 bytes.
    const auto eighteen = blob (std::string ("<a b=\"\xf1\0\0\0", 10), 10);
    ASSERT_EQ (eighteen.size(), 18u);
    EXPECT_EQ (vl::parseStateBlob (eighteen.data(), 18), nullptr) << "the 18-byte blob";
}

TEST (SafeXml, LimitsDepthSizeAndCounts)
{
    vl::XmlLimits limits;
    EXPECT_TRUE (vl::isSafeXmlText (nested (16).data(), nested (16).size(), limits));
    EXPECT_FALSE (vl::isSafeXmlText (nested (17).data(), nested (17).size(), limits));

    std::string many = "<a";
    for (int i = 0; i < 513; ++i)
        many += " b" + std::to_string (i) + "=\"\"";
    many += "/>";
    EXPECT_FALSE (safe (many));

    // The byte limit is inclusive: 10 bytes pass, 11 do not.
    limits.maxBytes = 10;
    EXPECT_FALSE (vl::isSafeXmlText ("<abcdefgh/>", 11, limits));
    EXPECT_TRUE (vl::isSafeXmlText ("<abcdefg/>", 10, limits));
}

TEST (SafeXml, StrictUtf8)
{
    EXPECT_TRUE (vl::isStrictUtf8 ("a\xc3\xa9\xe2\x82\xac\xf4\x8f\xbf\xbf", 10));
    // In order: three overlong forms, a value past U+10FFFF, a lone surrogate, a continuation byte
    // with no lead, two cut sequences and a byte UTF-8 never uses.
    for (const std::string bad : { "\xc0\xaf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xf4\x90\x80\x80", "\xed\xb0\x80",
                                   "\x80", "\xc3", "\xe2\x82", "\xff" })
        EXPECT_FALSE (vl::isStrictUtf8 (bad.data(), bad.size())) << bad.size();
    EXPECT_FALSE (vl::isStrictUtf8 ("a\0b", 3));
}

TEST (SafeXml, StateBlobFraming)
{
    EXPECT_NE (vl::parseStateBlob (blob ("<PARAMS/>").data(), 18), nullptr);
    // The length field counts the text; a longer one is cut to the data, a shorter one cuts the text.
    EXPECT_NE (vl::parseStateBlob (blob ("<PARAMS/>\0", 1000).data(), 18), nullptr);
    // Five bytes leave "<PARA", which is never closed.
    EXPECT_EQ (vl::parseStateBlob (blob ("<PARAMS/>\0", 5).data(), 18), nullptr);
    EXPECT_EQ (vl::parseStateBlob (blob ("<PARAMS/>\0", 0).data(), 18), nullptr);
    // As a signed 32-bit number this length is negative; it is refused, not cut to the data as
    // 1000 is.
    EXPECT_EQ (vl::parseStateBlob (blob ("<PARAMS/>\0", 0x80000000u).data(), 18), nullptr);
    auto foreign = blob ("<PARAMS/>");
    foreign[0] = 'X';
    EXPECT_EQ (vl::parseStateBlob (foreign.data(), (int) foreign.size()), nullptr);
    EXPECT_EQ (vl::parseStateBlob (nullptr, 100), nullptr);
    EXPECT_EQ (vl::parseStateBlob ("VC2!\x01\x00\x00\x00", 8), nullptr);
}

} // namespace
