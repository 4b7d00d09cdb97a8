/*
 * Paints the pages for resonance, bus compression, multiband and transient processing. Each paint
 * function takes its graphics context and layout from the painter, fills the graph area, then
 * writes value lines in the strip below it. Static parts such as region edges, crossovers and the
 * transfer curve come from the parameters, while moving parts come from atomics and histories that
 * the modules publish. The pages only read from the modules, so two figures on one page can stem
 * from slightly different moments.
 */
#include "core/ModuleSettingsFromParams.h"
#include "dsp/BusComp.h"
#include "dsp/Multiband.h"
#include "dsp/Resonance.h"
#include "dsp/Transient.h"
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
// The same 12 dB covers different heights: half the graph on the resonance and multiband pages,
// but the full pane height on the bus comp history.
constexpr float kReductionRangeDb = 12.0f; // full scale of the reduction displays
constexpr float kTransferBox = 190.0f, kTransferFloorDb = -48.0f;
constexpr float kTransientRangeDb = 12.0f;

// The value-line strip under the plot.
juce::Rectangle<float> valueLine (const ScreenLayout& layout, float offset, float height)
{
    // The offset counts down from the top of lowerRect, which is 108 units high. Nothing is
    // clipped here, so a caller keeps offset plus height within that; the three multiband lines
    // end at 48.
    return { layout.lowerRect.getX(), layout.lowerRect.getY() + offset, layout.lowerRect.getWidth(), height };
}

// Transfer-curve coordinates: -48 ... 0 dB across and up the box.
juce::Point<float> transferPoint (juce::Rectangle<float> box, double inDb, double outDb)
{
    // Maps -48 dB to 0 and 0 dB to 1, so -12 dB gives 36 / 48 = 0.75. There is no clamp, so a
    // level outside that range lands outside the box and callers must limit the input level
    // themselves.
    const auto scale = [] (double db) { return (float) ((db - kTransferFloorDb) / -kTransferFloorDb); };
    return { box.getX() + scale (inDb) * box.getWidth(), box.getBottom() - scale (outDb) * box.getHeight() };
}
} // namespace

void paintResonancePage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& r = layout.graph;
    p.header ("RESONANCE", resonanceSubtitle (d.processor.isDeltaOn(), d.processor.getModuleLatency (kResonance), d.sampleRate));
    p.grid (false, 0.0f);
    // freqToX pins frequencies to the ends of the axis, so the shading stays inside the graph. On
    // this log axis 200 Hz sits a third of the way across, since log10(200 / 20) / 3 = 1/3.
    const float lo = layout.freqToX (d.params.rs_lo), hi = layout.freqToX (d.params.rs_hi);
    g.setColour (palette::red.withAlpha ((juce::uint8) 0x0f));
    g.fillRect (juce::Rectangle<float> (lo, r.getY(), hi - lo, r.getHeight()));
    p.spectrum (d.output.display, palette::slate);

    // Reduction hangs from the top edge: 12 dB reaches the middle.
    const auto& module = d.processor.getResonance();
    // Tracks the raw reading, before the limit used for drawing: a 15 dB reduction is drawn at the
    // 12 dB depth but still reported as 15 in the value line.
    float largest = 0.0f;
    juce::Path hanging;
    // The path starts at the top left and ends at the top right, so closing it runs along the top
    // edge and the fill lies between that edge and the curve.
    hanging.startNewSubPath (r.getTopLeft());
    for (int k = 0; k < dsp::Resonance::kDisplayBands; ++k)
    {
        // Bands are a sixth of an octave wide, and the added half puts the point mid-band: k = 0
        // gives about 21.2 Hz, k = 6 exactly double that.
        const double centre = 20.0 * std::pow (2.0, (k + 0.5) / 6.0);
        // Band 59 is centred near 19.3 kHz and band 60 near 21.7 kHz, so drawing stops after 59.
        // Without this, freqToX would stack the higher bands on the right edge.
        if (centre > 20000.0)
            break;
        // Relaxed order is enough because each reading is a separate number to draw and no other
        // data depends on having seen it.
        const float reduction = module.regionReductionDb[(size_t) k].load (std::memory_order_relaxed);
        largest = std::max (largest, reduction);
        hanging.lineTo (layout.freqToX (centre),
                        r.getY() + r.getHeight() / 2.0f * juce::jlimit (0.0f, 1.0f, reduction / kReductionRangeDb));
    }
    hanging.lineTo (r.getTopRight());
    hanging.closeSubPath();
    g.setColour (palette::red.withAlpha ((juce::uint8) 0x59));
    g.fillPath (hanging);
    g.setColour (palette::red);
    g.strokePath (hanging, juce::PathStrokeType (1.2f));

    p.text (resonanceValueLine (d.params, largest), valueLine (layout, 0.0f, 16.0f), monoFont (12.0f), palette::pale);
    p.paragraph ("Red hangs from the top where narrow peaks are pulled down, frame by frame. Drag LO and HI to set "
                 "the region. DELTA plays only what is taken out.",
                 valueLine (layout, 22.0f, 40.0f), uiFont (10.4f), palette::grey, 3);
}

void paintBusCompPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& r = layout.graph;
    const double bpm = d.processor.getHostBpm();
    p.header ("BUS COMP", busCompReleaseText (d.params, bpm));

    // Leaves 220 units on the right for the transfer box: a gap of 20, the 190-unit box and 10 to
    // spare.
    const auto history = r.withWidth (r.getWidth() - 220.0f);
    const auto labelFont = monoFont (9.6f);
    g.setColour (palette::gridMinor);
    g.drawRect (history, 1.0f);
    // The lines fall on quarters of the 12 dB scale, the same scale the history is drawn with. In
    // a 296-unit pane, 3 dB lies 74 units down.
    for (float db : { 3.0f, 6.0f, 9.0f })
    {
        const float y = history.getY() + history.getHeight() * db / kReductionRangeDb;
        g.setColour (palette::gridMinor);
        g.fillRect (history.getX(), y, history.getWidth(), 1.0f);
        p.text ("-" + juce::String ((int) db), { r.getX() - 40.0f, y - 6.0f, 34.0f, 12.0f }, labelFont, palette::grey,
                juce::Justification::centredRight);
    }
    const auto& module = d.processor.getBusComp();
    p.history (module.reductionHistory, history, kReductionRangeDb, palette::red, HistoryShape::fromTop);

    // The static curve from the module's own gain computer, and where the input is now.
    const juce::Rectangle<float> box { history.getRight() + 20.0f, r.getY() + 10.0f, kTransferBox, kTransferBox };
    g.setColour (palette::gridMinor);
    g.drawRect (box, 1.0f);
    g.setColour (palette::gridMajor);
    // The diagonal marks output equal to input, so the curve's drop below it is the reduction at
    // that level.
    g.drawLine ({ box.getBottomLeft(), box.getTopRight() }, 1.0f);
    dsp::BusCompSettings s;
    fillSettings (d.params, s);
    // staticReductionDb is a positive amount to subtract. The curve and the marker both go through
    // this function, which keeps the marker on the curve.
    const auto outputOf = [&s] (double inDb) { return inDb - dsp::BusComp::staticReductionDb (s, inDb); };
    juce::Path curve;
    // Half-dB steps from -48: i = 96 gives -48 + 48 = 0 dB, so both ends of the box are reached.
    for (int i = 0; i <= 96; ++i)
    {
        const double inDb = kTransferFloorDb + 0.5 * i;
        const auto point = transferPoint (box, inDb, outputOf (inDb));
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (palette::gold);
    g.strokePath (curve, juce::PathStrokeType (1.8f));
    // Holds the marker inside the box: a level under -48 dB parks it at the left edge, one above 0
    // dB at the right.
    const double nowDb = juce::jlimit ((double) kTransferFloorDb, 0.0, (double) module.inputPeakDb.load (std::memory_order_relaxed));
    g.setColour (palette::amber);
    g.fillRect (juce::Rectangle<float> (7.0f, 7.0f).withCentre (transferPoint (box, nowDb, outputOf (nowDb))));
    p.text ("in / out, dB", { box.getX(), box.getBottom() + 4.0f, box.getWidth(), 12.0f }, labelFont, palette::grey,
            juce::Justification::centred);

    // Mean and maximum do not depend on order, so the slots can be read without knowing where the
    // newest one is.
    double sum = 0.0, maximum = 0.0;
    for (const auto& v : module.reductionHistory.values)
    {
        const double db = v.load (std::memory_order_relaxed);
        sum += db;
        maximum = std::max (maximum, db);
    }
    // Divides by the full slot count, so the values array must hold exactly kSize entries for this
    // to be their mean.
    const auto mean = (float) (sum / dsp::ReadoutHistory::kSize);
    p.text (busCompReadingLine (module.readout.load (std::memory_order_relaxed), mean, (float) maximum),
            valueLine (layout, 0.0f, 16.0f), monoFont (12.0f), palette::pale);
    p.text (busCompSettingsLine (d.params, bpm), valueLine (layout, 20.0f, 14.0f), monoFont (10.4f), palette::grey);
}

void paintMultibandPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& r = layout.graph;
    p.header ("MULTIBAND", "Linkwitz-Riley, phase-coherent");
    p.grid (false, 0.0f);
    p.spectrum (d.output.display, palette::slate);

    dsp::MultibandSettings s;
    fillSettings (d.params, s);
    const float x1 = layout.freqToX (s.mb_x1), x2 = layout.freqToX (s.mb_x2);
    // Four edges bound three bands: band b runs from edges[b] to edges[b + 1]. The ratios follow
    // the same low, mid, high order, which must also be the order of bandReductionDb.
    const float edges[] = { r.getX(), x1, x2, r.getRight() };
    const float ratios[] = { s.low.rat, s.mid.rat, s.high.rat };
    const auto& module = d.processor.getMultiband();
    for (int b = 0; b < dsp::Multiband::kNumBands; ++b)
    {
        const juce::Rectangle<float> column { edges[b], r.getY(), edges[b + 1] - edges[b], r.getHeight() };
        const bool selected = b == d.band;
        if (selected)
        {
            g.setColour (palette::gold.withAlpha ((juce::uint8) 0x14));
            g.fillRect (column);
        }
        const float reduction = module.bandReductionDb[(size_t) b].load (std::memory_order_relaxed);
        const float depth = r.getHeight() / 2.0f * juce::jlimit (0.0f, 1.0f, reduction / kReductionRangeDb);
        g.setColour (palette::red.withAlpha ((juce::uint8) 0x66));
        // Trimming 2 units off both sides leaves a gap of 4 between neighbouring bars. withHeight
        // keeps the top edge, so the bar grows downwards; 3 dB gives a quarter of the half height,
        // 37 units.
        g.fillRect (column.reduced (2.0f, 0.0f).withHeight (depth));
        p.text (multibandBandName (b), { column.getX(), r.getBottom() - 34.0f, column.getWidth(), 12.0f },
                uiBoldFont (10.4f), selected ? palette::amber : palette::pale, juce::Justification::centred);
        p.text (multibandColumnCaption (ratios[b], reduction),
                { column.getX(), r.getBottom() - 22.0f, column.getWidth(), 12.0f }, monoFont (9.6f), palette::grey,
                juce::Justification::centred);
    }
    // Drawn after the columns so their fills do not cover the crossover lines. Shifting by 0.75
    // centres the 1.5-unit line on its frequency.
    g.setColour (palette::gold);
    for (float x : { x1, x2 })
        g.fillRect (x - 0.75f, r.getY(), 1.5f, r.getHeight());

    for (int b = 0; b < dsp::Multiband::kNumBands; ++b)
        p.text (multibandValueLine (d.params, b), valueLine (layout, 16.0f * (float) b, 16.0f), monoFont (10.4f),
                b == d.band ? palette::amber : palette::pale.withAlpha ((juce::uint8) 0xcc));
}

void paintTransientPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& r = layout.graph;
    p.header ("TRANSIENT", transientSubtitle (d.params));

    const auto& module = d.processor.getTransient();
    // Holds references to the module's histories, not copies. Tops at 0 and 0.52 with heights of
    // 0.48 leave 4% of the graph, about 12 units, between the panes.
    const struct
    {
        float top;
        const dsp::ReadoutHistory& history;
        juce::Colour colour;
        const char* caption;
    } panes[] = { { 0.0f, module.lowGainHistory, palette::gold, "LOW BAND GAIN  +-12 dB" },
                  { 0.52f, module.highGainHistory, palette::cyan, "HIGH BAND GAIN  +-12 dB" } };
    for (const auto& pane : panes)
    {
        const juce::Rectangle<float> area { r.getX(), r.getY() + pane.top * r.getHeight(), r.getWidth(), 0.48f * r.getHeight() };
        g.setColour (palette::gridMinor);
        g.drawRect (area, 1.0f);
        // This middle line is 0 dB: the bipolar history plots gain above it and loss below it,
        // with 12 dB as the range either way.
        g.fillRect (area.getX(), area.getCentreY(), area.getWidth(), 1.0f);
        p.history (pane.history, area, kTransientRangeDb, pane.colour, HistoryShape::bipolar);
        p.text (pane.caption, { area.getX() + 6.0f, area.getY() + 6.0f, area.getWidth() - 12.0f, 12.0f },
                uiBoldFont (10.0f), palette::pale);
    }
    p.text (transientValueLine (d.params), valueLine (layout, 0.0f, 16.0f), monoFont (10.4f),
            palette::pale.withAlpha ((juce::uint8) 0xd9));
}

} // namespace vl::ui
