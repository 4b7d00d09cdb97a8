#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vl
{

// Bounds for XML that comes from outside (host state, preset files). Real
// documents stay far below them; JUCE's reader has no limits of its own.
struct XmlLimits
{
    std::size_t maxBytes = 4u << 20;
    int maxDepth = 16;
    int maxElements = 65536;
    int maxAttributes = 512; // per element
};

// Strict UTF-8: no overlong forms, surrogates, code points above U+10FFFF or NUL.
bool isStrictUtf8 (const char* bytes, std::size_t size) noexcept;

// True when JUCE's reader may be given the text: strict UTF-8 within the limits,
// holding only what this program writes: an optional leading XML declaration,
// comments, elements with ASCII names and quoted attribute values, whitespace
// between elements, and the five named and the numeric character references.
// No DOCTYPE (so no entities that reach files), no processing instruction
// (JUCE's reader can loop on one), no CDATA or text content, no "base64:" names.
bool isSafeXmlText (const char* bytes, std::size_t size, const XmlLimits& limits = {}) noexcept;

// Parses UTF-8 text (a leading byte-order mark is skipped; the text ends at the
// first zero byte, as JUCE's own readers treat it) after isSafeXmlText; nullptr
// when refused or unparsable. Never touches a file or follows a reference.
std::unique_ptr<juce::XmlElement> parseXmlSafely (const void* bytes, std::size_t size, const XmlLimits& limits = {});

// The framework's XML-to-binary state wrapper (magic 0x21324356, length, text),
// read as AudioProcessor::getXmlFromBinary does but through parseXmlSafely.
std::unique_ptr<juce::XmlElement> parseStateBlob (const void* data, int sizeInBytes);

} // namespace vl
