/*
 * Paints the saturation, stereo and clipper pages of the screen, keeping nothing between calls: a
 * repaint starts again from the painter and the page data handed in. The saturation page runs the
 * processor's own shaping function on the message thread to get both its curve and its harmonic
 * bars. The stereo page plots samples and spectra already copied into the page data, and the
 * clipper page draws a history held by the processor. Live levels are read with relaxed atomic
 * loads, which is enough because such a number is only displayed and guards no other data.
 */
#include "dsp/Clipper.h"
#include "dsp/Saturation.h"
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
constexpr double kTwoPi = 6.283185307179586476925;
// Side of the square curve plot. Starting 6 units down a graph 296 high, it ends 10 units above
// the graph's bottom edge.
constexpr float kCurveBox = 280.0f;
// The samples cover exactly one period of the sine, so each harmonic completes whole cycles and
// does not leak into its neighbours' sums.
constexpr int kHarmonicSamples = 256, kHighestHarmonic = 7;
constexpr float kBarHeight = 240.0f;
// A span of 42 dB, so 0 dB lies one seventh of the way down the side plot.
constexpr float kSideTopDb = 6.0f, kSideBottomDb = -36.0f;
constexpr float kShavedRangeDb = 6.0f;

juce::Rectangle<float> valueLine (const ScreenLayout& layout)
{
    return layout.lowerRect.withHeight (16.0f);
}

// Levels of harmonics 1-7 (index 1-7) of a sine of amplitude `amplitude` through
// the curve, relative to the fundamental, dB.
std::array<double, kHighestHarmonic + 1> harmonicLevels (int type, double amplitude)
{
    // Sine and cosine parts are summed apart, so the magnitude taken later does not depend on a
    // harmonic's phase. Index 0 stays zero and unused.
    std::array<double, kHighestHarmonic + 1> re {}, im {};
    for (int i = 0; i < kHarmonicSamples; ++i)
    {
        const double phase = kTwoPi * i / kHarmonicSamples;
        const double y = dsp::Saturation::shape (type, amplitude * std::sin (phase));
        for (int n = 1; n <= kHighestHarmonic; ++n)
        {
            // 128 is half of kHarmonicSamples, which makes a sine of amplitude 1 read as 1. Change
            // the two together: the ratio to the fundamental would survive a mismatch, but the
            // floor below would shift.
            re[(size_t) n] += y * std::sin (n * phase) / 128.0;
            im[(size_t) n] += y * std::cos (n * phase) / 128.0;
        }
    }
    std::array<double, kHighestHarmonic + 1> levels {};
    // The floor keeps a silent input from dividing by zero. The second floor, inside the
    // logarithm, limits the lowest level to -240 dB instead of minus infinity.
    const double fundamental = std::max (std::hypot (re[1], im[1]), 1.0e-9);
    for (int n = 1; n <= kHighestHarmonic; ++n)
        levels[(size_t) n] = 20.0 * std::log10 (std::max (1.0e-12, std::hypot (re[(size_t) n], im[(size_t) n]) / fundamental));
    return levels;
}
} // namespace

// The plot on the left shows the static curve for the chosen type and drive; the live peak adds
// the marker on it and sets the amplitude at which the bars on the right are computed.
void paintSaturationPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& r = layout.graph;
    p.header ("SATURATION", saturationSubtitle (d.params));

    const juce::Rectangle<float> box { r.getX() + 10.0f, r.getY() + 6.0f, kCurveBox, kCurveBox };
    const float half = kCurveBox / 2.0f;
    g.setColour (palette::gridMinor);
    g.drawRect (box, 1.0f);
    g.fillRect (box.getX(), box.getCentreY(), box.getWidth(), 1.0f);
    g.fillRect (box.getCentreX(), box.getY(), 1.0f, box.getHeight());
    g.setColour (palette::gridMajor);
    g.drawLine ({ box.getBottomLeft(), box.getTopRight() }, 1.0f);

    // The curve as the drive meets it: shape(k x) / k, the drive divided back out.
    const int type = juce::jlimit (0, 2, d.params.sa_type);
    // Gain ahead of the curve: a drive of 0 dB gives 0.5, 20 dB gives 5. It is positive for every
    // finite drive, so dividing by it below is defined.
    const double k = 0.5 * std::pow (10.0, d.params.sa_drive / 20.0);
    juce::Path curve;
    for (int i = 0; i <= 200; ++i)
    {
        const double x = -1.0 + 0.01 * i;
        // The limit lets the line leave the box by at most 0.2 of its half width, 28 units.
        const double y = juce::jlimit (-1.2, 1.2, dsp::Saturation::shape (type, k * x) / k);
        const juce::Point<float> point { box.getCentreX() + (float) x * half, box.getCentreY() - (float) y * half };
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    g.setColour (palette::gold);
    g.strokePath (curve, juce::PathStrokeType (2.0f));

    // Level at the input of the curve, drive included, as a linear amplitude capped at 4, about
    // +12 dB.
    const double peak = std::min (std::pow (10.0, d.processor.getSaturation().shaperPeakDb.load (std::memory_order_relaxed) / 20.0), 4.0);
    g.setColour (palette::amber.withAlpha ((juce::uint8) 0x80));
    // Dividing by k brings the peak back to the plot's undriven x axis: with k = 0.5 a peak of
    // 0.25 is marked at x = 0.5, 70 units right of centre. Larger peaks stop at the right edge,
    // and the 1 unit taken off centres the 2-unit line.
    g.fillRect (box.getCentreX() + half * (float) std::min (1.0, peak / k) - 1.0f, box.getY(), 2.0f, box.getHeight());

    const auto levels = harmonicLevels (type, peak);
    const float left = box.getRight() + 40.0f;
    // Six bars, H2 to H7, share a width divided by seven, so one column stays free on the right.
    const float column = (r.getRight() - box.getRight() - 50.0f) / 7.0f;
    const float baseline = box.getBottom() - 18.0f;
    const auto labelFont = monoFont (9.6f);
    p.text ("HARMONICS AT THE CURRENT LEVEL", { left, box.getY(), r.getRight() - left, 12.0f }, uiBoldFont (10.0f), palette::pale);
    for (int n = 2; n <= kHighestHarmonic; ++n)
    {
        const float x = left + column * (float) (n - 2);
        const double level = levels[(size_t) n];
        // -90 dB or less has no height and -10 dB or more fills the bar; -50 dB gives 120 units.
        // The number printed above is the unlimited level.
        const float height = kBarHeight * (float) juce::jlimit (0.0, 1.0, (level + 90.0) / 80.0);
        g.setColour (n % 2 == 0 ? palette::gold : palette::cyan);
        g.fillRect (x + 0.2f * column, baseline - height, 0.6f * column, height);
        p.text ("H" + juce::String (n), { x, baseline + 2.0f, column, 12.0f }, labelFont, palette::grey, juce::Justification::centred);
        p.text (wholeNumber (level), { x, baseline - height - 14.0f, column, 12.0f }, labelFont, palette::grey,
                juce::Justification::centred);
    }
    p.text (saturationValueLine (d.params), valueLine (layout), monoFont (10.4f), palette::pale);
}

// The scope fills a square as high as the graph, and the plot of side against mid takes the width
// left over.
void paintStereoPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& r = layout.graph;
    p.header ("STEREO", stereoSubtitle (d.params));

    // Vector scope: mid up, side across, scaled to the signal's own level.
    const float e = r.getHeight();
    const auto scope = r.withWidth (e);
    const auto centre = scope.getCentre();
    g.setColour (palette::gridMinor);
    g.drawRect (scope.reduced (2.0f), 1.0f);
    g.fillRect (scope.getX() + 2.0f, centre.y, e - 4.0f, 1.0f);
    g.fillRect (centre.x, scope.getY() + 2.0f, 1.0f, e - 4.0f);
    double power = 0.0;
    for (int i = 0; i < ScopeSamples::kSize; ++i)
        power += d.scope.left[(size_t) i] * d.scope.left[(size_t) i] + d.scope.right[(size_t) i] * d.scope.right[(size_t) i];
    const double rms = std::sqrt (power / ScopeSamples::kSize);
    // The size e cancels out, leaving 0.6 / rms, so the dots' RMS distance from the centre is 0.6
    // of the reach before clamping. With 0.1 on both channels rms is 0.141, the scale 4.24 and m
    // 0.6. The 1e-4 floor stops near silence from being blown up to full size.
    const double scale = 0.3 * e / std::max (rms, 1.0e-4) / (e / 2.0);
    // Clamped samples land inside the outline (a 1-px line 2 px in), dot included.
    const float reach = e / 2.0f - 4.0f;
    juce::RectangleList<float> dots;
    dots.ensureStorageAllocated (ScopeSamples::kSize / 2);
    // Every second sample is drawn, which matches the storage reserved above.
    for (int i = 0; i < ScopeSamples::kSize; i += 2)
    {
        const double l = d.scope.left[(size_t) i], rr = d.scope.right[(size_t) i];
        const auto m = (float) juce::jlimit (-1.0, 1.0, (l + rr) * 0.7071 * scale);
        const auto s = (float) juce::jlimit (-1.0, 1.0, (l - rr) * 0.7071 * scale);
        // Mid is subtracted because y grows downwards. Skipping the merge spares a comparison with
        // the earlier dots at each addition.
        dots.addWithoutMerging ({ centre.x + s * reach - 0.6f, centre.y - m * reach - 0.6f, 1.2f, 1.2f });
    }
    g.setColour (palette::paper.withAlpha (0.35f));
    g.fillRectList (dots);
    const auto letters = uiBoldFont (9.0f);
    p.text ("M", { centre.x - 6.0f, scope.getY() + 4.0f, 12.0f, 12.0f }, letters, palette::grey, juce::Justification::centred);
    p.text ("S", { scope.getRight() - 16.0f, centre.y - 6.0f, 12.0f, 12.0f }, letters, palette::grey, juce::Justification::centred);

    // Side against mid per frequency, +6 dB at the top to -36 dB at the bottom.
    const juce::Rectangle<float> plot { scope.getRight() + 24.0f, r.getY(), r.getRight() - scope.getRight() - 24.0f, r.getHeight() };
    // Not clamped: -15 dB falls in the middle, but values outside +6 to -36 dB land outside the
    // plot and rely on the clip set around the curve.
    const auto yOf = [&plot] (float db) { return plot.getY() + (kSideTopDb - db) / (kSideTopDb - kSideBottomDb) * plot.getHeight(); };
    // The frequency axis starts at 20 Hz, so a setting at that end would shade nothing visible.
    if (d.params.st_mono > 20.5f)
    {
        g.setColour (palette::gold.withAlpha ((juce::uint8) 0x26));
        g.fillRect (plot.withRight (ScreenLayout::freqToX (d.params.st_mono, plot)));
    }
    g.setColour (palette::gridMinor);
    g.drawRect (plot, 1.0f);
    for (float db : { 0.0f, -12.0f, -24.0f })
    {
        g.setColour (palette::gridMinor);
        g.fillRect (plot.getX(), yOf (db), plot.getWidth(), 1.0f);
        p.text (juce::String ((int) db), { plot.getRight() - 30.0f, yOf (db) - 12.0f, 28.0f, 11.0f }, monoFont (9.0f),
                palette::grey, juce::Justification::centredRight);
    }
    g.setColour (palette::gold);
    for (float hz : { d.params.st_x1, d.params.st_x2 })
        g.fillRect (ScreenLayout::freqToX (hz, plot), plot.getY(), 1.0f, plot.getHeight());
    juce::Path curve;
    for (int i = 0; i < RingSpectra::kDisplayBands; ++i)
    {
        const juce::Point<float> point { ScreenLayout::freqToX (displayBandHz (i), plot), yOf (d.output.sideVsMid[(size_t) i]) };
        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }
    {
        // Scoped so that the clip is lifted again before the caption and the value line, which
        // lies outside the plot, are drawn.
        const juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (plot.toNearestInt());
        g.setColour (palette::cyan);
        g.strokePath (curve, juce::PathStrokeType (1.6f));
    }
    p.text ("SIDE AGAINST MID, dB", { plot.getX() + 6.0f, plot.getY() + 6.0f, plot.getWidth() - 12.0f, 12.0f },
            uiBoldFont (9.6f), palette::pale);

    // Read once, so the printed number and its colour agree; below zero the line turns red.
    const float correlation = d.processor.getMeters().outputCorrelation.correlation.load (std::memory_order_relaxed);
    p.text (stereoValueLine (d.params, correlation), valueLine (layout), monoFont (10.4f),
            correlation < 0.0f ? palette::red : palette::pale);
}

void paintClipperPage (const ScreenPainter& p, const PageData& d)
{
    auto& g = p.g;
    const auto& layout = p.layout;
    const auto& r = layout.graph;
    p.header ("CLIPPER", clipperSubtitle (d.params));

    // 177.6 of the 296 units; the rest below is where the mode message goes.
    const auto box = r.withHeight (0.6f * r.getHeight());
    g.setColour (palette::gridMinor);
    g.drawRect (box, 1.0f);
    // The range passed here is spelled out as 6 dB in the caption below, so the two must change
    // together.
    p.history (d.processor.getClipper().shavedHistory, box, kShavedRangeDb, palette::red, HistoryShape::fromTop);
    p.text ("SHAVED OFF THE PEAKS, 0 to 6 dB, last 4 s", { box.getX() + 6.0f, box.getBottom() - 18.0f, box.getWidth() - 12.0f, 12.0f },
            uiBoldFont (10.0f), palette::pale);

    // The veil goes on after the history and covers it at about 82 % opacity, so the trace still
    // shows faintly through it.
    if (d.params.mode == 0)
    {
        g.setColour (palette::screenBlack.withAlpha ((juce::uint8) 0xd1));
        g.fillRect (r);
        // Under the dimmed history and its caption, not over them.
        const auto message = r.withTop (box.getBottom()).withTrimmedBottom (30.0f);
        p.text ("Off in HAND-OFF mode", message, uiBoldFont (14.0f), palette::pale, juce::Justification::centred);
        p.text ("Mastering engineers want the peaks left alone. Switch MODE to SELF-MASTER to use it.",
                message.translated (0.0f, 30.0f), uiFont (11.0f), palette::grey, juce::Justification::centred);
    }
}

} // namespace vl::ui
