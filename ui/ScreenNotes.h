#pragma once

#include "core/Note.h"
#include "core/ParamSet.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace vl::ui
{

// A clickable line of the notes column: the module whose page it opens.
struct ReportLine
{
    juce::Rectangle<float> area;
    int module = -1;
};

// The notes column: the notes of `module` (on the overview, -1: the general
// notes), the general ones too when withGeneral is set, each as a wrapped
// paragraph until one no longer fits. The overview (-1) adds "IN THE CHAIN":
// one line per switched-on module, each a report line.
class NotesColumn
{
public:
    // Returns the report lines actually drawn.
    std::vector<ReportLine> draw (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Note>& notes,
                                  int module, bool withGeneral, const ParamSet& params);

private:
    // Wrapping a paragraph costs more than drawing it: each text, colour, width
    // and font is laid out once (the notes change only with a new LISTEN).
    const juce::TextLayout& layoutOf (const juce::String& text, juce::Colour colour, float width, const juce::Font& font);

    std::map<juce::String, juce::TextLayout> layouts;
};

} // namespace vl::ui
