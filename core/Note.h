#pragma once

#include <juce_core/juce_core.h>

namespace vl
{

// One line of the explanation shown on the screen.
struct Note
{
    int module = -1; // module index, or -1 for a general note
    juce::String text;

    bool operator== (const Note& other) const { return module == other.module && text == other.text; }
};

} // namespace vl
