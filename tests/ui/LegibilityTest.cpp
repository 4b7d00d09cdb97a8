// Text on the drawn face as a user reads it: never under 8 pixels on any page at
// the smallest window scale, a disabled button's label dim but readable, and the
// overview's no-signal note clear of the target band behind it.
#include "plugin/VorlaneProcessor.h"
#include "ui/Panel.h"
#include "ui/Screen.h"
#include "ui/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kSmallestScale = 0.6f;
constexpr float kFloorPixels = 8.0f; // font height (ascent plus descent) on the display

// A software renderer that notes the height, in pixels, of every glyph drawn through it.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const float pixels = getFont().getHeight() * getPhysicalPixelScaleFactor();
        if (pixels < smallest)
        {
            smallest = pixels;
            smallestFont = getFont().toString();
        }
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    float smallest = 1.0e9f;
    juce::String smallestFont;
};

// WCAG contrast ratio of two opaque colours.
double contrast (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c) {
        const auto linear = [] (float v) { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen()) + 0.0722 * linear (c.getFloatBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

// The strongest contrast a button's label reaches against the button's fill.
double labelContrast (const juce::Image& screen, juce::Rectangle<int> button)
{
    const auto fill = screen.getPixelAt (button.getX() + 4, button.getY() + 4);
    double best = 1.0;
    for (int y = button.getY() + 4; y < button.getBottom() - 4; ++y)
        for (int x = button.getX() + 4; x < button.getRight() - 4; ++x)
            best = std::max (best, contrast (screen.getPixelAt (x, y), fill));
    return best;
}

// Every glyph of every page, screen included, at the smallest window scale:
// before any listen, and with the demo mastered (notes, readouts, presets).
TEST (Legibility, NoTextOnAnyPageIsUnderEightPixelsAtTheSmallestScale)
{
    VorlaneProcessor fresh;
    const auto mastered = vl::test::makeMasteredDemoProcessor();
    for (auto* processor : { &fresh, mastered.get() })
    {
        vl::ui::Panel panel (*processor);
        panel.setVisible (true);
        for (const int page : { -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 99 })
        {
            panel.setPage (page);
            panel.refresh();
            const juce::Image image (juce::Image::ARGB, 768, 480, true);
            GlyphRecorder recorder (image);
            {
                juce::Graphics g (recorder);
                g.addTransform (juce::AffineTransform::scale (kSmallestScale));
                panel.paintEntireComponent (g, true);
            }
            EXPECT_GE (recorder.smallest, kFloorPixels - 1.0e-3f) << "page " << page << ": " << recorder.smallestFont;
        }
    }
    mastered->presetFolder().deleteRecursively();
}

// FIT TO THE LAST LISTEN before any listen: readable (3:1 or better) yet dimmer than a live button.
TEST (Legibility, ADisabledButtonIsReadableAndDimmerThanALiveOne)
{
    VorlaneProcessor processor;
    processor.setPresetFolder (vl::test::freshTempFolder ("vorlane-legibility-test"));
    ASSERT_FALSE (processor.hasAnalysis());
    const auto page = vl::test::renderScreen (processor, vl::ui::Screen::kLibrary, 0, 1.0f);
    const double fit = labelContrast (page, { 14, 392, 190, 24 }), defaultOrder = labelContrast (page, { 14, 436, 190, 24 });
    EXPECT_GE (fit, 3.0);
    EXPECT_LT (fit, defaultOrder * 0.8) << "the live DEFAULT ORDER reads " << defaultOrder << ":1";
}

// With no signal the note sits mid-graph, where the gold target band and its
// dashed line run: behind its letters nothing gold shows through.
TEST (Legibility, TheNoSignalNoteIsNotDrawnOverTheTargetBand)
{
    VorlaneProcessor processor;
    const auto page = vl::test::renderScreen (processor, vl::ui::Screen::kOverview, 0, 1.0f);
    const juce::Rectangle<int> note { 346 - 80, 182 - 6, 160, 12 }; // the note's letters, centred in the graph
    int gold = 0;
    for (int y = note.getY(); y < note.getBottom(); ++y)
        for (int x = note.getX(); x < note.getRight(); ++x)
        {
            const auto c = page.getPixelAt (x, y);
            if (c.getRed() > c.getGreen() && c.getRed() > c.getBlue() + 15)
                ++gold;
        }
    EXPECT_EQ (gold, 0) << "pixels of the target band show behind the note";
}

} // namespace
