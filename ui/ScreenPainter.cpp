/*
 * Shared drawing routines for the screen's pages: header, frequency grid, spectrum, readout
 * history and text. Positions come from the layout's mapping functions, so curves and grid lines
 * agree as long as both use the same range. Each routine sets the colour or font it needs on the
 * shared graphics context and leaves it set, so a caller must set its own before drawing directly.
 */
#include "ui/ScreenPainter.h"

#include "dsp/Module.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
constexpr float kMinorHz[] = { 30, 40, 50, 60, 70, 80, 90, 200, 300, 400, 500, 600, 700, 800, 900,
                               2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000 };
constexpr float kMajorHz[] = { 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 };
constexpr float kLevelLinesDb[] = { 0, -18, -36, -54, -72, -90 };

// Rounds to whole units, so it suits round grid frequencies: 10000 gives "10k", but 2400 would
// read "2k".
juce::String frequencyLabel (float hz)
{
    return hz >= 1000.0f ? juce::String (juce::roundToInt (hz / 1000.0f)) + "k" : juce::String (juce::roundToInt (hz));
}

juce::String dbLabel (float db)
{
    return (db > 0.0f ? "+" : "") + juce::String (juce::roundToInt (db));
}
} // namespace

// Title and subtitle share one rectangle from opposite ends, so long texts can meet in the middle.
// The thin rule that parts the graph from the side column is drawn here too.
void ScreenPainter::header (const juce::String& title, const juce::String& subtitle) const
{
    tracked (title, layout.titleRect, uiBoldFont (11.6f), palette::pale, 0.06f);
    text (subtitle, layout.titleRect, monoFont (10.0f), palette::grey, juce::Justification::centredRight);
    g.setColour (palette::gridMinor);
    g.fillRect (layout.column.getX() - 14.0f, layout.column.getY(), 1.0f, layout.column.getHeight());
}

void ScreenPainter::grid (bool symmetric, float range) const
{
    const auto& r = layout.graph;
    g.setColour (palette::gridMinor);
    for (float hz : kMinorHz)
        g.fillRect (layout.freqToX (hz), r.getY(), 1.0f, r.getHeight());

    // Horizontal lines: symmetric +-range, or the level axis.
    juce::Array<float> lines;
    if (symmetric)
    {
        // A range near 15 gets lines every 5 dB, seven from -15 to +15. Other ranges get five: 24
        // gives -24, -12, 0, +12 and +24.
        const float step = range >= 14.0f && range <= 16.0f ? 5.0f : range / 2.0f;
        // The small margin keeps the top line when repeated adding lands a hair above the range.
        for (float v = -range; v <= range + 1.0e-3f; v += step)
            lines.add (v);
    }
    else
    {
        for (float v : kLevelLinesDb)
            lines.add (v);
    }
    const auto font = monoFont (9.6f);
    for (float v : lines)
    {
        const float y = symmetric ? layout.dbToY (v, range) : layout.levelToY (v);
        // Only the symmetric grid stresses its zero line, where it marks no change; on the level
        // axis 0 is simply the top value in the list.
        g.setColour (std::abs (v) < 1.0e-3f && symmetric ? palette::gridMajor : palette::gridMinor);
        g.fillRect (r.getX(), y, r.getWidth(), 1.0f);
        text (symmetric ? dbLabel (v) : juce::String (juce::roundToInt (v)), { r.getX() - 40.0f, y - 6.0f, 34.0f, 12.0f },
              font, palette::grey, juce::Justification::centredRight);
    }

    // The frame and major lines come after the rest, so they cover the minor lines at shared
    // frequencies such as 200 and 5000 Hz.
    g.setColour (palette::gridMajor);
    g.drawRect (r, 1.0f);
    for (float hz : kMajorHz)
    {
        const float x = layout.freqToX (hz);
        g.setColour (palette::gridMajor);
        g.fillRect (x, r.getY(), 1.0f, r.getHeight());
        text (frequencyLabel (hz), { x - 20.0f, r.getBottom() + 4.0f, 40.0f, 12.0f }, font, palette::grey,
              juce::Justification::centred);
    }
}

void ScreenPainter::spectrum (const std::array<float, 160>& levelsDb, juce::Colour colour) const
{
    juce::Path curve;
    for (size_t i = 0; i < levelsDb.size(); ++i)
    {
        const juce::Point<float> p { layout.freqToX (displayBandHz ((int) i)), layout.levelToY (levelsDb[i]) };
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    // The fill uses a copy closed through the graph's bottom corners; stroking the open curve
    // keeps the outline off the bottom and sides.
    juce::Path area (curve);
    area.lineTo (layout.graph.getRight(), layout.graph.getBottom());
    area.lineTo (layout.graph.getX(), layout.graph.getBottom());
    area.closeSubPath();
    g.setColour (colour.withAlpha ((juce::uint8) 26));
    g.fillPath (area);
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.0f));
}

// Plots the ring of readouts from oldest at the left to newest at the right. Values are divided by
// range, which must not be zero, and clamped to the area: with fromTop and a range of 12, a value
// of 3 hangs a quarter of the height down.
void ScreenPainter::history (const dsp::ReadoutHistory& values, juce::Rectangle<float> area, float range,
                             juce::Colour colour, HistoryShape shape) const
{
    constexpr int n = dsp::ReadoutHistory::kSize;
    const float baseline = shape == HistoryShape::bipolar ? area.getCentreY()
                         : shape == HistoryShape::fromTop ? area.getY()
                                                          : area.getBottom();
    // Reading starts at the write index and wraps round: in a ring of 4 with the index at 1, the
    // slots are taken as 1, 2, 3, 0. The acquire load keeps the sample loads below from moving
    // ahead of it.
    const int oldest = values.writeIndex.load (std::memory_order_acquire);
    juce::Path curve;
    for (int i = 0; i < n; ++i)
    {
        const float v = values.values[(size_t) ((oldest + i) % n)].load (std::memory_order_relaxed) / range;
        float y;
        if (shape == HistoryShape::bipolar)
            y = area.getCentreY() - area.getHeight() / 2.0f * juce::jlimit (-1.0f, 1.0f, v);
        else if (shape == HistoryShape::fromTop)
            y = area.getY() + area.getHeight() * juce::jlimit (0.0f, 1.0f, v);
        else
            y = area.getBottom() - area.getHeight() * juce::jlimit (0.0f, 1.0f, v);
        // Dividing by n - 1 puts the last sample exactly on the right edge, where the fill is then
        // closed.
        const float x = area.getX() + area.getWidth() * (float) i / (float) (n - 1);
        if (i == 0)
            curve.startNewSubPath (x, y);
        else
            curve.lineTo (x, y);
    }
    juce::Path filled (curve);
    // Closing along the baseline makes a bipolar history fill towards the centre line from both
    // sides, and the other shapes from their own edge.
    filled.lineTo (area.getRight(), baseline);
    filled.lineTo (area.getX(), baseline);
    filled.closeSubPath();
    g.setColour (colour.withAlpha ((juce::uint8) 56));
    g.fillPath (filled);
    g.setColour (colour);
    g.strokePath (curve, juce::PathStrokeType (1.2f));
}

// Font and colour must be set before the call, as drawLegible receives neither and works from the
// context.
void ScreenPainter::text (const juce::String& s, juce::Rectangle<float> area, const juce::Font& font,
                          juce::Colour colour, juce::Justification justification) const
{
    g.setFont (font);
    g.setColour (colour);
    drawLegible (g, s, area, justification);
}

void ScreenPainter::paragraph (const juce::String& s, juce::Rectangle<float> area, const juce::Font& font,
                               juce::Colour colour, int maxLines) const
{
    g.setFont (font);
    g.setColour (colour);
    drawLegibleLines (g, s, area, juce::Justification::topLeft, maxLines);
}

void ScreenPainter::tracked (const juce::String& s, juce::Rectangle<float> area, const juce::Font& font,
                             juce::Colour colour, float tracking, juce::Justification justification) const
{
    g.setFont (font);
    g.setColour (colour);
    drawTracked (g, s, area, justification, tracking);
}

} // namespace vl::ui
