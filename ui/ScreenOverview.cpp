/*
 * Paints the overview page: the track's tonal balance against a target band, with a row of meter
 * readings below. readMeters copies the live meters into plain values, meterCells turns those into
 * text and colours, and paintOverview draws everything from the OverviewData it is given. One
 * offset, worked out from the output balance, shifts both the input and output curves, while the
 * target stays where it is. Later layers cover earlier ones, so the order of the paint calls
 * matters.
 */
#include "ui/ScreenOverview.h"

#include "core/ProcessorMeters.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "ui/ScreenTexts.h"

#include <cmath>

namespace vl::ui
{

namespace
{
constexpr float kBalanceRangeDb = 24.0f;
constexpr float kNoLoudnessLufs = -70.0f;  // at or below it a loudness reads "--"
constexpr float kNoPeakDb = -90.0f;
// Slack before the peak turns red: with a target of -6 the cell changes colour only above -5.95,
// not on a reading that sits at the target.
constexpr float kOverTargetDb = 0.05f;

float truePeakTarget (int mode)
{
    return mode == 1 ? -3.0f : -6.0f;
}

// Allowed deviation from the target (dB) at a band centre: widest at the ends.
float tolerance (float hz)
{
    if (hz < 50.0f) return 3.5f;
    if (hz < 150.0f) return 2.5f;
    if (hz < 500.0f) return 2.0f;
    if (hz < 5000.0f) return 1.5f;
    if (hz < 10000.0f) return 2.0f;
    return 3.0f;
}

// Joins the band levels left to right with straight lines, each lowered by offset: a level of 3 dB
// with an offset of 2 is drawn at 1 dB.
juce::Path balanceCurve (const ScreenLayout& layout, const std::array<float, kNumBands>& levels, float offset)
{
    juce::Path path;
    for (int b = 0; b < kNumBands; ++b)
    {
        const juce::Point<float> p { layout.freqToX (kBandCentres[(size_t) b]),
                                     layout.dbToY (levels[(size_t) b] - offset, kBalanceRangeDb) };
        if (b == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
    return path;
}

// Traces the upper edge left to right and the lower edge back again, so the outline closes without
// crossing itself. At a 100 Hz centre the tolerance is 2.5 dB, so a target of 1 dB gives a band
// from 3.5 down to -1.5.
void paintTarget (const ScreenPainter& p, const std::array<float, kNumBands>& target)
{
    const auto& layout = p.layout;
    juce::Path band;
    for (int b = 0; b < kNumBands; ++b)
    {
        const float hz = kBandCentres[(size_t) b];
        const juce::Point<float> point { layout.freqToX (hz), layout.dbToY (target[(size_t) b] + tolerance (hz), kBalanceRangeDb) };
        if (b == 0)
            band.startNewSubPath (point);
        else
            band.lineTo (point);
    }
    for (int b = kNumBands - 1; b >= 0; --b)
    {
        const float hz = kBandCentres[(size_t) b];
        band.lineTo (layout.freqToX (hz), layout.dbToY (target[(size_t) b] - tolerance (hz), kBalanceRangeDb));
    }
    band.closeSubPath();
    p.g.setColour (palette::gold.withAlpha (0.13f));
    p.g.fillPath (band);

    juce::Path dashed;
    const float dashes[] = { 4.0f, 3.0f };
    // The dashed stroke comes back as an outline of the dashes, 4 units on and 3 off, which is why
    // it is filled below and not stroked.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, balanceCurve (layout, target, 0.0f), dashes, 2);
    p.g.setColour (palette::gold.withAlpha (0.6f));
    p.g.fillPath (dashed);
}

void paintLegend (const ScreenPainter& p, const juce::String& targetName)
{
    const auto& graph = p.layout.graph;
    const juce::Rectangle<float> area { graph.getX() + 8.0f, graph.getY() + 6.0f, 330.0f, 16.0f };
    p.g.setColour (palette::screenBlack.withAlpha ((juce::uint8) 217));
    p.g.fillRect (area.expanded (4.0f, 2.0f));
    const struct
    {
        juce::String label;
        juce::Colour colour;
        // Full width of an entry, including its 14 unit swatch and the gap before the text; the
        // three add up to 328 and must stay within the 330 unit plate.
        float width;
    } entries[] = { { "OUTPUT", palette::paper, 74.0f },
                    { "INPUT", palette::slate, 64.0f },
                    { "TARGET: " + targetName.toUpperCase(), palette::gold, 190.0f } };
    float x = area.getX();
    const auto font = uiBoldFont (9.6f);
    for (const auto& entry : entries)
    {
        p.g.setColour (entry.colour);
        p.g.fillRect (x, area.getCentreY() - 1.0f, 14.0f, 2.0f);
        // Squeezed, never spilling, when a long target name does not fit.
        p.g.setFont (legibleFont (font, pixelsPerUnit (p.g)));
        p.g.setColour (palette::pale.withAlpha ((juce::uint8) 217));
        p.g.drawFittedText (entry.label, juce::Rectangle<float> (x + 18.0f, area.getY(), entry.width - 18.0f, area.getHeight()).toNearestInt(),
                            juce::Justification::centredLeft, 1, 0.7f);
        x += entry.width;
    }
}

// Mid-graph, where the target band runs: set on a dark plate of its own.
void paintNoSignalNote (const ScreenPainter& p)
{
    const juce::String note ("Play the track to see its balance.");
    const auto& graph = p.layout.graph;
    const auto font = legibleFont (uiFont (13.0f), pixelsPerUnit (p.g), note, graph.getWidth());
    // Measured with the font that is really drawn, so the plate keeps 12 units free at each side
    // and 5 above and below the text.
    const auto plate = juce::Rectangle<float> (font.getStringWidthFloat (note) + 24.0f, font.getHeight() + 10.0f).withCentre (graph.getCentre());
    p.g.setColour (palette::screenBlack.withAlpha (0.92f));
    p.g.fillRoundedRectangle (plate, 4.0f);
    p.text (note, graph, font, palette::grey, juce::Justification::centred);
}

void paintMeters (const ScreenPainter& p, const MeterReadings& m)
{
    auto& g = p.g;
    const auto& area = p.layout.lowerRect;
    const float x = area.getX(), y = area.getY(), w = area.getWidth();
    const auto cells = meterCells (m);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const float cellX = x + w / 6.0f * (float) i;
        p.tracked (cells[i].label, { cellX, y, w / 6.0f, 12.0f }, uiBoldFont (9.0f), palette::grey, 0.1f);
        p.text (cells[i].value, { cellX, y + 13.0f, w / 6.0f, 27.0f }, monoFont (17.0f), cells[i].colour);
    }

    // Clamped for the bar only, to keep it inside its track; the number beside it prints the
    // reading as it came.
    const float c = juce::jlimit (-1.0f, 1.0f, m.correlation);
    const float half = 0.31f * w;
    p.tracked ("CORRELATION", { x, y + 42.0f, 120.0f, 12.0f }, uiBoldFont (9.0f), palette::grey, 0.1f);
    g.setColour (palette::gridMinor);
    g.fillRect (x, y + 56.0f, 2.0f * half, 8.0f);
    g.setColour (c < 0.0f ? palette::red : palette::green);
    // Maps -1 to the left end, 0 to the centre and +1 to the right end. For c = -0.5 the end lies
    // half of `half` left of the centre, so the bar has to start at the smaller of the two x
    // values to keep its width positive.
    const float centre = x + half, end = x + (c + 1.0f) * half;
    g.fillRect (std::min (centre, end), y + 56.0f, std::abs (end - centre), 8.0f);
    g.setColour (palette::gridMajor);
    g.fillRect (centre, y + 54.0f, 1.0f, 12.0f);
    p.text (juce::String (m.correlation, 2), { x + 2.0f * half + 8.0f, y + 53.0f, 50.0f, 14.0f }, monoFont (10.0f),
            palette::pale);

    p.text ((m.mode == 1 ? "SELF-MASTER" : "HAND-OFF") + juce::String (" target ")
                + juce::String ((int) truePeakTarget (m.mode)) + " dBTP",
            { x, y + 74.0f, w, 14.0f }, uiFont (10.4f), palette::grey);
}
} // namespace

// Each atomic is loaded on its own with relaxed order, so the readings may come from slightly
// different moments. That is enough for display, but they are not one consistent snapshot.
MeterReadings readMeters (const ProcessorMeters& meters, int mode)
{
    MeterReadings m;
    m.inShortTerm = meters.inputLoudness.shortTerm.load (std::memory_order_relaxed);
    m.outShortTerm = meters.outputLoudness.shortTerm.load (std::memory_order_relaxed);
    m.outIntegrated = meters.outputLoudness.integrated();
    m.truePeakDb = TruePeakMeter::toDb (meters.outputTruePeak.peak.load (std::memory_order_relaxed));
    m.rangeLu = meters.outputLoudness.loudnessRange();
    m.correlation = meters.outputCorrelation.correlation.load (std::memory_order_relaxed);
    m.mode = mode;
    return m;
}

// Applies the floors before formatting, so a meter that has measured nothing shows "--" instead of
// a huge negative number. LRA has no such floor and is printed as it is.
std::array<MeterCell, 6> meterCells (const MeterReadings& m)
{
    const auto loudness = [] (float lufs) { return lufs <= kNoLoudnessLufs ? juce::String ("--") : oneDecimal (lufs); };
    const bool peakKnown = m.truePeakDb > kNoPeakDb;
    // PLR is the peak minus the integrated loudness, so it needs both: a peak of -1.0 with a
    // loudness of -14.0 reads 13.0.
    const bool plrKnown = peakKnown && m.outIntegrated > kNoLoudnessLufs;
    const bool over = m.truePeakDb > truePeakTarget (m.mode) + kOverTargetDb;
    return { { { "IN  LUFS-S", loudness (m.inShortTerm), palette::pale },
               { "OUT LUFS-S", loudness (m.outShortTerm), palette::pale },
               { "OUT LUFS-I", loudness (m.outIntegrated), palette::pale },
               { "TRUE PEAK", peakKnown ? oneDecimal (m.truePeakDb) : "--", over ? palette::red : palette::pale },
               { "PLR", plrKnown ? oneDecimal (m.truePeakDb - m.outIntegrated) : "--", palette::pale },
               { "LRA", oneDecimal (m.rangeLu), palette::pale } } };
}

// Averages output minus target over the middle bands, both limits included, so the extremes of the
// spectrum do not move the curves. Differences of 2, 4 and 3 dB give an offset of 3.
float balanceOffset (const std::array<float, kNumBands>& balance, const std::array<float, kNumBands>& target)
{
    double sum = 0.0;
    int count = 0;
    for (int b = 0; b < kNumBands; ++b)
        if (kBandCentres[(size_t) b] >= 100.0f && kBandCentres[(size_t) b] <= 6300.0f)
        {
            sum += balance[(size_t) b] - target[(size_t) b];
            ++count;
        }
    // With no band in the range the divisor is 1 and the result 0, not a division by zero.
    return (float) (sum / (count >= 2 ? count : 1));
}

void paintOverview (const ScreenPainter& p, const OverviewData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& graph = layout.graph;
    p.header ("OVERVIEW", d.headline.toUpperCase());

    // Taken from the output alone and used for both curves, so the distance between input and
    // output stays true.
    const float offset = balanceOffset (d.output.balance, d.target);
    const bool playing = d.showBalance;
    p.grid (true, kBalanceRangeDb);
    {
        // Keeps curves that leave the range inside the graph. The saved state ends with this
        // block, because the legend, caption and meters must be drawn without the clip.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (graph.toNearestInt());
        paintTarget (p, d.target);
        if (playing)
        {
            // The input goes first so that the output curve lies on top where they cross.
            g.setColour (palette::slate);
            g.strokePath (balanceCurve (layout, d.input.balance, offset), juce::PathStrokeType (1.2f));
            g.setColour (palette::paper);
            g.strokePath (balanceCurve (layout, d.output.balance, offset), juce::PathStrokeType (2.0f));
        }
    }
    paintLegend (p, d.targetName);
    p.text (d.wholeRun ? "dB against 1 kHz, whole file" : "dB against 1 kHz, 3 s average", { graph.getRight() - 200.0f, graph.getBottom() - 16.0f, 194.0f, 12.0f },
            uiFont (9.6f), palette::grey, juce::Justification::centredRight);
    if (! playing)
        paintNoSignalNote (p);
    paintMeters (p, d.meters);
}

} // namespace vl::ui
