// The face's printed texts against its controls, at full size and at the
// smallest window scale: no text runs into a control, a frame line or another
// text; every lamp has its caption beside it; no text comes out under 8 pixels.
#include "ui/FaceLayout.h"
#include "ui/FacePlate.h"
#include "ui/Images.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace vl::ui;

constexpr float kSmallestScale = 0.6f;
constexpr float kFloorPixels = 8.0f;      // font height (ascent plus descent) on the display
constexpr float kClearance = 1.5f;        // units between a text's ink and anything else
constexpr float kLampCaptionGap = 12.0f;  // units from a lamp's rim to its caption's ink, at most

// How far the face artwork's cuts reach past the layout's rectangles: a key's
// hole and chamfer, an LCD window's chamfer, the screen's bezel, a knob well's rim.
constexpr float kKeyHoleRim = 2.5f;
constexpr float kLcdChamfer = 1.2f;
constexpr float kBezelReach = 10.4f;
constexpr float kWellChamfer = 1.2f;

juce::Rectangle<float> toRect (const FaceRect& r) { return { r.x, r.y, r.w, r.h }; }

// The ink of a lettering: its glyph outlines as drawn.
juce::Rectangle<float> inkBox (const Lettering& l)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (l.font, l.text, 0.0f, 0.0f, l.area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), l.area.getX(), l.area.getY(), l.area.getWidth(), l.area.getHeight(),
                          l.justification);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}

// What the artwork of a control covers (alpha above a quarter), in units, for an
// image drawn into `bounds`; several images give their union.
juce::Rectangle<float> drawnArea (std::initializer_list<const char*> images, juce::Rectangle<float> bounds)
{
    juce::Rectangle<float> area;
    for (const auto* name : images)
    {
        const auto image = loadImage (name);
        const float sx = bounds.getWidth() / (float) image.getWidth(), sy = bounds.getHeight() / (float) image.getHeight();
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 64)
                {
                    const juce::Rectangle<float> pixel (bounds.getX() + (float) x * sx, bounds.getY() + (float) y * sy, sx, sy);
                    area = area.isEmpty() ? pixel : area.getUnion (pixel);
                }
    }
    return area;
}

// A control as the eye sees it: boxes (key caps in their holes, LCD windows
// with their chamfers, levers), discs (knobs in their wells, lamps) and the
// knobs' tick lines.
struct Body
{
    enum Shape { box, disc, line };

    juce::String name;
    Shape shape;
    juce::Rectangle<float> area;      // box
    juce::Point<float> centre;        // disc
    float radius = 0.0f;
    juce::Line<float> segment;        // line

    static Body boxOf (const juce::String& name, juce::Rectangle<float> r) { return { name, box, r, {}, 0.0f, {} }; }
    static Body discOf (const juce::String& name, juce::Point<float> c, float r) { return { name, disc, {}, c, r, {} }; }
    static Body lineOf (const juce::String& name, juce::Line<float> l) { return { name, line, {}, {}, 0.0f, l }; }

    // Units from the rectangle to this body; negative when they overlap.
    float distanceTo (juce::Rectangle<float> r) const
    {
        const auto nearestTo = [&r] (juce::Point<float> p) {
            return juce::Point<float> (juce::jlimit (r.getX(), r.getRight(), p.x), juce::jlimit (r.getY(), r.getBottom(), p.y));
        };
        if (shape == disc)
            return centre.getDistanceFrom (nearestTo (centre)) - radius;
        if (shape == line)
        {
            float nearest = 1.0e9f;
            for (int i = 0; i <= 16; ++i)
            {
                const auto p = segment.getPointAlongLineProportionally ((float) i / 16.0f);
                nearest = std::min (nearest, p.getDistanceFrom (nearestTo (p)));
            }
            return nearest;
        }
        const float dx = std::max ({ area.getX() - r.getRight(), r.getX() - area.getRight(), 0.0f });
        const float dy = std::max ({ area.getY() - r.getBottom(), r.getY() - area.getBottom(), 0.0f });
        return dx > 0.0f || dy > 0.0f ? std::hypot (dx, dy) : -1.0f;
    }
};

juce::Point<float> polar (FacePoint centre, float radius, float degrees)
{
    const float a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

std::vector<Body> bodies()
{
    std::vector<Body> list;
    const auto box = [&list] (const juce::String& name, juce::Rectangle<float> r) { list.push_back (Body::boxOf (name, r)); };
    for (const auto& c : kControls)
    {
        const auto bounds = toRect (controlBounds (c));
        if (! isKnob (c.kind))
        {
            box (c.id, drawnArea ({ "toggle_0", "toggle_1", "toggle_2" }, bounds));
            continue;
        }
        const float r = knobSize (c.kind) * 0.5f;
        list.push_back (Body::discOf (c.id, { c.centre.x, c.centre.y }, knobWellRadius (c.kind) + kWellChamfer));
        for (int i = 0; i <= 10; ++i)
        {
            const float degrees = -kKnobSweepDegrees + 30.0f * (float) i;
            const float reach = i == 0 || i == 5 || i == 10 ? kKnobTickReach : 7.0f;
            list.push_back (Body::lineOf (juce::String (c.id) + " tick " + juce::String (i),
                                          { polar (c.centre, r + 4.0f, degrees), polar (c.centre, r + reach, degrees) }));
        }
    }
    for (const auto& l : kLamps)
    {
        const auto drawn = drawnArea ({ "lamp_off", "lamp_on" }, toRect (lampBounds (l)));
        list.push_back (Body::discOf (juce::String ("lamp ") + l.name, drawn.getCentre(), drawn.getWidth() * 0.5f));
    }
    const auto key = [&box] (const juce::String& name, const FaceRect& cap) { box (name, toRect (cap.grown (kKeyHoleRim))); };
    const auto lcd = [&box] (const juce::String& name, const FaceRect& r) { box (name, toRect (r.grown (kLcdChamfer))); };
    for (const auto& k : kSingleKeys)
        key (k.caption, k.face);
    for (const auto& k : kMonitorKeys)
        key (k.caption, k.face);
    for (const auto& k : kSnapshotKeys)
        key (juce::String ("snapshot ") + k.caption, k.face);
    for (int i = 0; i < kBandKeyCount; ++i)
        key ("band key " + juce::String (i), bandKeyCap (i));
    for (int r = 0; r < kChainRows; ++r)
    {
        key ("module key " + juce::String (r), moduleKeyCap (r));
        lcd ("chain strip " + juce::String (r), chainStripBounds (r));
    }
    for (const auto& w : kChoiceWindows)
        lcd (juce::String ("window ") + w.id, w.bounds);
    for (int i = 0; i < kScribbleCount; ++i)
        lcd ("scribble " + juce::String (i), scribbleBounds (i));
    lcd ("help window", kHelpWindow);
    lcd ("status text", kStatusText);
    lcd ("match text", kMatchText);
    box ("screen bezel", toRect (kScreen.grown (kBezelReach)));
    box ("page-name plate", toRect (kPageNamePlate));
    return list;
}

class FaceLettering : public ::testing::TestWithParam<float>
{
protected:
    const juce::ScopedJuceInitialiser_GUI gui;
};

// Every text keeps clear of every control, of the frame lines and of every other text.
TEST_P (FaceLettering, NoTextRunsIntoAControlAFrameOrAnotherText)
{
    const float scale = GetParam();
    const auto letters = faceLettering (scale);
    const auto controls = bodies();
    const juce::Rectangle<float> face (0.0f, 0.0f, kFaceWidth, kFaceHeight);
    for (size_t i = 0; i < letters.size(); ++i)
    {
        const auto& l = letters[i];
        const auto ink = inkBox (l);
        EXPECT_TRUE (face.reduced (4.0f).contains (ink)) << l.text << " leaves the face";
        for (const auto& c : controls)
        {
            const float gap = c.distanceTo (ink);
            EXPECT_GE (gap, kClearance) << '"' << l.text << "\" runs into " << c.name << " (gap " << gap << ")";
        }
        for (size_t j = i + 1; j < letters.size(); ++j)
        {
            const auto other = inkBox (letters[j]);
            EXPECT_FALSE (ink.expanded (kClearance).intersects (other)) << '"' << l.text << "\" runs into \"" << letters[j].text << '"';
        }
        for (const auto& s : kSections)
        {
            if (l.text == s.title)
                continue;
            const auto frame = toRect (s.frame);
            const bool inside = frame.reduced (kClearance + 1.0f).contains (ink);
            const bool outside = ! frame.expanded (kClearance).intersects (ink);
            EXPECT_TRUE (inside || outside) << '"' << l.text << "\" crosses the " << s.title << " frame";
        }
    }
}

// A lamp's caption is its name, printed beside it.
TEST_P (FaceLettering, EveryLampHasItsCaptionBesideIt)
{
    const auto letters = faceLettering (GetParam());
    for (const auto& lamp : kLamps)
    {
        const auto drawn = drawnArea ({ "lamp_off", "lamp_on" }, toRect (lampBounds (lamp)));
        const auto rim = Body::discOf (lamp.name, drawn.getCentre(), drawn.getWidth() * 0.5f);
        float nearest = 1.0e9f;
        for (const auto& l : letters)
            if (l.text == lamp.name)
                nearest = std::min (nearest, rim.distanceTo (inkBox (l)));
        EXPECT_LE (nearest, kLampCaptionGap) << lamp.name << " lamp: its caption is " << nearest << " units away";
    }
}

// 0.8: a scale between, where only the smallest texts are lifted.
INSTANTIATE_TEST_SUITE_P (WindowScales, FaceLettering, ::testing::Values (1.0f, 0.8f, kSmallestScale));

// At the smallest scale every printed text is at least the floor; at full size
// every one keeps its designed height (none is designed under the floor).
TEST (FaceLetteringSizes, NoTextIsUnderEightPixelsAndFullSizeKeepsTheDesign)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto designed = faceLettering (1.0f), smallest = faceLettering (kSmallestScale);
    ASSERT_EQ (designed.size(), smallest.size());
    for (size_t i = 0; i < designed.size(); ++i)
    {
        EXPECT_GE (smallest[i].font.getHeight() * kSmallestScale, kFloorPixels - 1.0e-3f) << smallest[i].text;
        EXPECT_GE (designed[i].font.getHeight(), kFloorPixels) << designed[i].text;
        EXPECT_FLOAT_EQ (designed[i].font.getHorizontalScale(), 1.0f) << designed[i].text;
    }
}

} // namespace
