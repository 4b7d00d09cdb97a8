#pragma once

#include "builder/BuildChain.h"

// Reading the builder's notes in tests.
namespace vl::test
{

// The first note whose text contains `part`, or null.
inline const Note* findNote (const BuildResult& r, const juce::String& part)
{
    for (const auto& n : r.notes)
        if (n.text.contains (part))
            return &n;
    return nullptr;
}

// The number written right after `marker` in `text`.
inline double numberAfter (const juce::String& text, const juce::String& marker)
{
    return text.fromFirstOccurrenceOf (marker, false, false).getDoubleValue ();
}

} // namespace vl::test
