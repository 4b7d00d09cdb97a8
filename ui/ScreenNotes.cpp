/*
 * Fills the notes column from the top down and reports where its clickable lines landed.
 * NotesColumn::draw filters the notes, takes each one's wrapped layout from the layoutOf cache and
 * hands it to a Column, which holds the running y and refuses what would cross the bottom edge. A
 * line enters the returned list only once it is drawn, so the click areas match the screen.
 */
#include "ui/ScreenNotes.h"

#include "core/ChainOrder.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ScreenTexts.h"

namespace vl::ui
{

namespace
{
constexpr float kParagraphGap = 6.0f;

// Paragraphs stacked down the column from `y`; each one either fits whole or
// ends the column.
class Column
{
public:
    Column (juce::Graphics& context, juce::Rectangle<float> columnArea) : g (context), area (columnArea), y (columnArea.getY()) {}

    // Tests the fit before drawing, so a false return leaves the picture, y and lines untouched. A
    // negative module draws the text without making it clickable.
    bool paragraph (const juce::TextLayout& layout, int module, std::vector<ReportLine>& lines)
    {
        const float height = layout.getHeight();
        if (y + height > area.getBottom())
            return false;

        const juce::Rectangle<float> drawn { area.getX(), y, area.getWidth(), height };
        layout.draw (g, drawn);
        if (module >= 0)
            lines.push_back ({ drawn, module });
        y += height + kParagraphGap;
        return true;
    }

    float width() const { return area.getWidth(); }

    // Moves y down 20 units in all and makes no fit test; the next paragraph's own test decides
    // whether anything follows.
    void heading (const juce::String& text)
    {
        y += 2.0f;
        g.setColour (palette::grey);
        g.setFont (uiBoldFont (10.0f));
        drawTracked (g, text, { area.getX(), y, area.getWidth(), 14.0f }, juce::Justification::centredLeft, 0.12f);
        y += 18.0f;
    }

private:
    juce::Graphics& g;
    juce::Rectangle<float> area;
    float y;
};

juce::String firstNoteOf (const std::vector<Note>& notes, int module)
{
    for (const auto& note : notes)
        if (note.module == module)
            return note.text;
    return "Set by hand.";
}
} // namespace

const juce::TextLayout& NotesColumn::layoutOf (const juce::String& text, juce::Colour colour, float width, const juce::Font& font)
{
    constexpr size_t kMostKept = 64; // a column's worth of paragraphs, several times over
    const auto key = colour.toString() + juce::String (width) + juce::String (font.getHeight()) + text;
    if (const auto found = layouts.find (key); found != layouts.end())
        return found->second;
    // Emptying the map ends the life of every reference returned before, so a caller must finish
    // with one layout before asking for the next.
    if (layouts.size() >= kMostKept)
        layouts.clear();

    juce::AttributedString s;
    s.setText (text);
    s.setFont (font);
    s.setColour (colour);
    s.setWordWrap (juce::AttributedString::byWord);
    auto& layout = layouts[key];
    layout.createLayout (s, width);
    return layout;
}

std::vector<ReportLine> NotesColumn::draw (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<Note>& notes,
                                           int module, bool withGeneral, const ParamSet& params)
{
    std::vector<ReportLine> lines;
    Column column (g, area);
    const auto font = legibleFont (uiFont (10.6f), pixelsPerUnit (g));
    bool full = false;
    for (const auto& note : notes)
    {
        juce::Colour colour;
        // On the overview module is -1, so general notes match here at full strength whatever
        // withGeneral says; the dimmer branch serves module pages.
        if (note.module == module)
            colour = palette::pale;
        else if (withGeneral && note.module == -1)
            colour = palette::pale.withAlpha ((juce::uint8) 204);
        else
            continue;
        if (! column.paragraph (layoutOf (note.text, colour, column.width(), font), -1, lines))
        {
            full = true;
            break;
        }
    }
    // A column that is already full gets no heading either, since no line could be trusted to fit
    // below it.
    if (module != -1 || full)
        return lines;

    column.heading ("IN THE CHAIN");
    for (int m = 0; m < kNumModules; ++m)
    {
        // The clipper runs only in SELF-MASTER.
        if (! isModuleOn (params, m) || (m == kClipper && params.mode == 0))
            continue;
        const auto line = moduleScreenName (m) + ": " + firstNoteOf (notes, m);
        if (! column.paragraph (layoutOf (line, palette::pale.withAlpha ((juce::uint8) 217), column.width(), font), m, lines))
            break;
    }
    return lines;
}

} // namespace vl::ui
