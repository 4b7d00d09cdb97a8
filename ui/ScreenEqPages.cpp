/*
 * Draws the EQ and dynamic EQ pages as response curves over a log frequency axis. Parameters are
 * turned into settings structs, the DSP classes' own response functions are sampled at fixed steps
 * across the graph, and the resulting points are joined into paths. Both pages use one dB range
 * for grid and curves. The dynamic page also reads the current gain of its bands from the module,
 * so its curves move while the settings stay still.
 */
#include "core/ModuleSettingsFromParams.h"
#include "dsp/DynEq.h"
#include "dsp/Eq.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ScreenPages.h"
#include "ui/ScreenTexts.h"

#include <cmath>

namespace vl::ui
{

namespace
{
// The grid and the curves must be given the same range or the lines would not match the scale.
// dbToY clamps at 1.05 times it, so a curve flattens at 15.75 dB, just past the graph's edge.
constexpr float kGainRange = 15.0f;
constexpr int kEqPoints = 240, kDynEqPoints = 200;
constexpr float kToneBandOnDb = 0.01f;

juce::Path pathThrough (const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    for (size_t i = 0; i < points.size(); ++i)
        if (i == 0)
            path.startNewSubPath (points[i]);
        else
            path.lineTo (points[i]);
    return path;
}

// Some tone band in use on the side alone: the page then draws what the side hears.
bool sideBandInUse (const dsp::EqSettings& s)
{
    // The two arrays are paired by index, so a band must hold the same place in both. A side band
    // whose gain is within 0.01 dB of zero does not count as in use.
    const float gainDb[] = { s.eq_ls_g, s.eq_b1_g, s.eq_b2_g, s.eq_b3_g, s.eq_hs_g };
    const int channel[] = { s.eq_ls_ms, s.eq_b1_ms, s.eq_b2_ms, s.eq_b3_ms, s.eq_hs_ms };
    for (int i = 0; i < 5; ++i)
        if (std::abs (gainDb[i]) > kToneBandOnDb && channel[i] == dsp::sideChannel)
            return true;
    return false;
}

// `count` points evenly across the graph at f = 20 * 1000^t, each at dbAt (f) on the +-15 dB axis.
template <typename DbAt>
std::vector<juce::Point<float>> curveAcross (const ScreenLayout& layout, int count, DbAt dbAt)
{
    std::vector<juce::Point<float>> points;
    points.reserve ((size_t) count);
    const auto& r = layout.graph;
    for (int i = 0; i < count; ++i)
    {
        // Position and frequency share t, which matches freqToX: t = 0 is 20 Hz, 0.5 about 632 Hz
        // and 1 is 20 kHz. The count must be at least 2, as 1 would divide by zero.
        const double t = i / (double) (count - 1);
        points.push_back ({ r.getX() + (float) t * r.getWidth(), layout.dbToY (dbAt (20.0 * std::pow (1000.0, t)), kGainRange) });
    }
    return points;
}

std::vector<juce::Point<float>> dynEqCurvePoints (const dsp::DynEqBandSettings& band, double gainDb,
                                                  double sampleRate, const ScreenLayout& layout)
{
    // Capturing by reference is fine here because curveAcross calls the lambda before it returns
    // and does not keep it.
    return curveAcross (layout, kDynEqPoints,
                        [&] (double hz) { return dsp::DynEq::bandResponseDb (band, gainDb, hz, sampleRate); });
}
} // namespace

std::vector<juce::Point<float>> eqCurvePoints (const dsp::EqSettings& settings, double sampleRate,
                                               dsp::ChannelMode listener, const ScreenLayout& layout)
{
    return curveAcross (layout, kEqPoints,
                        [&] (double hz) { return dsp::Eq::responseDb (settings, hz, sampleRate, listener); });
}

void paintEqPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    p.header ("EQ", "magnitude-matched, zero latency");
    p.grid (true, kGainRange);
    p.spectrum (d.output.display, palette::slate);

    dsp::EqSettings s;
    fillSettings (d.params, s);
    // The side curve is drawn first, so the thicker mid curve stays on top where they meet.
    if (sideBandInUse (s))
    {
        g.setColour (palette::cyan);
        g.strokePath (pathThrough (eqCurvePoints (s, d.sampleRate, dsp::sideChannel, layout)), juce::PathStrokeType (1.6f));
    }
    // Switching the EQ off only greys the curve; it is still computed from the settings.
    g.setColour (d.params.eq_on ? palette::gold : palette::grey);
    g.strokePath (pathThrough (eqCurvePoints (s, d.sampleRate, dsp::midChannel, layout)),
                  juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto lines = eqValueLines (d.params);
    const auto& text = layout.lowerRect;
    const auto font = monoFont (10.0f);
    // The highlight compares the line index with d.band, so eqValueLines must list its lines in
    // the order the bands are numbered.
    for (int i = 0; i < lines.size(); ++i)
        p.text (lines[i], { text.getX(), text.getY() + 14.0f * (float) i, text.getWidth(), 14.0f }, font,
                i == d.band ? palette::amber : palette::pale.withAlpha ((juce::uint8) 0xcc));
    p.text ("Drag a node: across for frequency, up and down for gain. Double-click to zero it.",
            text.withTop (text.getBottom() - 12.0f), uiFont (10.0f), palette::grey);
}

void paintDynEqPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    p.header ("DYNAMIC EQ", "cuts only while a band is over its threshold");
    p.grid (true, kGainRange);
    p.spectrum (d.output.display, palette::slate);

    dsp::DynEqSettings s;
    fillSettings (d.params, s);
    const auto& module = d.processor.getDynEq();
    // The 0 dB height, which is the middle of the graph and the baseline for the fills below.
    const float zeroY = layout.dbToY (0.0, kGainRange);
    for (size_t b = 0; b < s.bands.size(); ++b)
    {
        const auto& band = s.bands[b];
        if (! band.on)
            continue;
        const auto colour = band.ms == dsp::sideChannel ? palette::cyan : palette::gold;

        juce::Path dashed;
        const float dashes[] = { 3.0f, 3.0f };
        // The 2 is the number of entries in dashes: 3 units on, 3 off. The result is the outline
        // of the dashes, so it is filled and not stroked. This curve shows the band at its full
        // range, rng; the live one differs only in the gain passed.
        juce::PathStrokeType (1.0f).createDashedStroke (
            dashed, pathThrough (dynEqCurvePoints (band, band.rng, d.sampleRate, layout)), dashes, 2);
        g.setColour (colour.withAlpha ((juce::uint8) 0x8c));
        g.fillPath (dashed);

        const auto live = pathThrough (
            dynEqCurvePoints (band, module.bandGainDb[b].load (std::memory_order_relaxed), d.sampleRate, layout));
        // Works on a copy so that live stays open: stroking the closed shape would also draw its
        // sides and the zero line.
        juce::Path filled (live);
        filled.lineTo (layout.graph.getRight(), zeroY);
        filled.lineTo (layout.graph.getX(), zeroY);
        filled.closeSubPath();
        g.setColour (colour.withAlpha ((juce::uint8) 0x40));
        g.fillPath (filled);
        g.setColour (colour);
        g.strokePath (live, juce::PathStrokeType (1.8f));
    }

    const auto lines = dynEqValueLines (d.params);
    const auto& text = layout.lowerRect;
    const auto font = monoFont (10.4f);
    for (int i = 0; i < lines.size(); ++i)
    {
        // Indexes the bands by line, so dynEqValueLines must not return more lines than there are
        // bands.
        const auto colour = i == d.band ? palette::amber : s.bands[(size_t) i].on ? palette::pale : palette::grey;
        p.text (lines[i], { text.getX(), text.getY() + 18.0f * (float) i, 420.0f, 16.0f }, font, colour);
    }
}

} // namespace vl::ui
