/*
 * Measures the pixels of the editor's bitmaps and holds them against the numbers in the face
 * layout, so that a redrawn image or a moved control shows up as a failure. Images are fetched by
 * name through loadImage, and lengths in face units become pixels through kArtScale. Where a shape
 * has to be found, the tests look for it by alpha or by the brightness that luminance gives, then
 * compare its position or angle with the layout. Each test loads what it needs, so they can run in
 * any order.
 */
#include "ui/FaceLayout.h"
#include "ui/Images.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using vl::ui::loadImage;

constexpr double kPi = 3.14159265358979;

// Brightness of a pixel as drawn over black.
double luminance (juce::Colour c)
{
    return c.getFloatAlpha() * (0.2126 * c.getFloatRed() + 0.7152 * c.getFloatGreen() + 0.0722 * c.getFloatBlue());
}

// An image name as loadImage takes it, without the "_png" ending, and its size in pixels. The knob
// strips are square frames stacked downwards: 7808 / 128 and 6100 / 100 both give 61 frames.
struct Resource
{
    const char* name;
    int width, height;
};

// Every image the editor draws, at its exact pixel size.
const Resource kResources[] = {
    { "face", 2560, 1600 },        { "knobM", 128, 7808 },        { "knobS", 100, 6100 },
    { "toggle_0", 112, 112 },      { "toggle_1", 112, 112 },      { "toggle_2", 112, 112 },
    { "lamp_off", 70, 70 },        { "lamp_on", 70, 70 },         { "screen_glass", 1808, 952 },
    { "bigkey_up", 232, 116 },     { "bigkey_down", 232, 116 },   { "bigkey_lit", 232, 116 },
    { "refkey_up", 232, 84 },      { "refkey_down", 232, 84 },    { "refkey_lit", 232, 84 },
    { "cmpkey_up", 264, 116 },     { "cmpkey_down", 264, 116 },   { "cmpkey_lit", 264, 116 },
    { "trimkey_up", 152, 84 },     { "trimkey_down", 152, 84 },   { "widekey_up", 272, 84 },
    { "widekey_down", 272, 84 },   { "widekey_lit", 272, 84 },    { "storekey_up", 124, 76 },
    { "storekey_down", 124, 76 },  { "storekey_lit", 124, 76 },   { "snapkey_up", 84, 76 },
    { "snapkey_down", 84, 76 },    { "snapkey_lit", 84, 76 },     { "monkey_up", 148, 84 },
    { "monkey_down", 148, 84 },    { "monkey_lit", 148, 84 },     { "bandkey_up", 136, 80 },
    { "bandkey_down", 136, 80 },   { "bandkey_lit", 136, 80 },    { "modkey_up", 92, 80 },
    { "modkey_down", 92, 80 },     { "modkey_lit", 92, 80 },
};

TEST (Artwork, EveryResourceHasItsExactSize)
{
    for (const auto& r : kResources)
    {
        SCOPED_TRACE (r.name);
        const auto image = loadImage (r.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), r.width);
        EXPECT_EQ (image.getHeight(), r.height);
    }
    // The trim key has no lit state. Unlike loadImage, hasResource wants the full name with its
    // "_png" ending.
    EXPECT_FALSE (vl::ui::hasResource ("trimkey_lit_png"));
}

// Circular mean (degrees, 0 straight up, clockwise positive) of the pixels of one
// film-strip frame that lie in an annulus and pass `select`.
template <typename Select>
double pointerAngle (const juce::Image& strip, int frame, double r0, double r1, Select select)
{
    // Frames are square, so the strip's width is also the height of a frame, and frame n starts at
    // row n * side.
    const int side = strip.getWidth();
    const double c = side * 0.5;
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            // Offsets are taken from the pixel's centre; without the 0.5 the result would lean
            // towards one side.
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const double r = std::hypot (dx, dy);
            if (r < r0 || r > r1 || ! select (luminance (strip.getPixelAt (x, frame * side + y))))
                continue;
            // With y growing downwards, passing dx first and -dy second puts 0 at the top and
            // turns clockwise: a pixel straight to the right (dx = 1, dy = 0) gives 90 degrees.
            const double a = std::atan2 (dx, -dy);
            // Unit vectors are summed rather than angles, because angles wrap: 179 and -179
            // degrees should average to 180, not to 0.
            sx += std::sin (a);
            sy += std::cos (a);
        }
    // With no matching pixels, or with pixels spread evenly round the ring, the sum is near zero
    // and its angle means nothing; atan2 (0, 0) would even pass for a pointer straight up. The
    // check records a failure, but the function still returns an angle.
    EXPECT_GT (std::hypot (sx, sy), 5.0) << "no pointer found in frame " << frame;
    return std::atan2 (sx, sy) * 180.0 / kPi;
}

TEST (Artwork, FilmStripsPointWhereTheirFramesSay)
{
    const struct
    {
        const char* name;
        // Knob diameter in face units. It is smaller than the frame, so the search rings below are
        // set from this and not from the image width.
        float knobUnits;
    } strips[] = { { "knobS", 46.0f }, { "knobM", 60.0f } };

    for (const auto& s : strips)
    {
        SCOPED_TRACE (s.name);
        const auto strip = loadImage (s.name);
        ASSERT_TRUE (strip.isValid());
        ASSERT_EQ (strip.getHeight(), strip.getWidth() * vl::ui::kKnobFrames);
        const double radius = s.knobUnits * vl::ui::kArtScale * 0.5; // knob radius in pixels

        for (int frame : { 0, 15, 30, 45, 60 })
        {
            // The 61 frames sweep 300 degrees: frame 0 points to -150, frame 15 to -75, frame 30
            // straight up and frame 60 to 150.
            const double expected = -150.0 + 300.0 * frame / 60.0;
            // The cream index line on the black rim, and the engraved line on the cap.
            const double index = pointerAngle (strip, frame, 0.79 * radius, 0.85 * radius, [] (double l) { return l > 0.4; });
            // The two marks are told apart by ring and brightness: the index line is the bright
            // part of the outer ring, the engraved line the dark part of the cap.
            const double engraved = pointerAngle (strip, frame, 0.3 * radius, 0.6 * radius, [] (double l) { return l < 0.12; });
            // Neighbouring frames are 300 / 60 = 5 degrees apart, so a tolerance of 3 still
            // catches a strip that is one frame off.
            EXPECT_NEAR (index, expected, 3.0) << "frame " << frame;
            EXPECT_NEAR (engraved, expected, 3.0) << "frame " << frame;
        }
    }
}

// What the layout expects of one key's images. The name is the stem to which "_up" and "_lit" are
// added.
struct KeySet
{
    const char* name;
    float insetX, insetY; // units from the image edge to the cap
    bool hasLit;
};

TEST (Artwork, KeyCapsFillTheirFaceRectanglesAndGlowWhenLit)
{
    const float margin = vl::ui::kKeyShadowMargin;
    // Band and module keys take their inset from the layout, as the distance between the key's
    // bounds and its cap. The other keys share one shadow margin on all sides.
    const auto band = vl::ui::bandKeyCap (0), bandBounds = vl::ui::bandKeyBounds (0);
    const auto mod = vl::ui::moduleKeyCap (0), modBounds = vl::ui::moduleKeyBounds (0);
    const KeySet sets[] = {
        { "bigkey", margin, margin, true },   { "refkey", margin, margin, true },
        { "cmpkey", margin, margin, true },   { "trimkey", margin, margin, false },
        { "widekey", margin, margin, true },  { "storekey", margin, margin, true },
        { "snapkey", margin, margin, true },  { "monkey", margin, margin, true },
        { "bandkey", band.x - bandBounds.x, band.y - bandBounds.y, true },
        { "modkey", mod.x - modBounds.x, mod.y - modBounds.y, true },
    };

    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.name);
        const auto up = loadImage (juce::String (set.name) + "_up");
        ASSERT_TRUE (up.isValid());
        EXPECT_EQ (vl::ui::hasResource (juce::String (set.name) + "_lit_png"), set.hasLit);

        // The opaque cap spans the image less the inset on each side (the
        // caption is centred on the whole image, so the cap must be too).
        int x0 = up.getWidth(), y0 = up.getHeight(), x1 = -1, y1 = -1;
        // The box starts inside out, so the first opaque pixel sets all four edges, and an image
        // without one fails the checks below. The alpha limit of 250 keeps the translucent shadow
        // out of the box. x1 and y1 are one past the last opaque pixel, so they compare directly
        // with width or height less the inset.
        for (int y = 0; y < up.getHeight(); ++y)
            for (int x = 0; x < up.getWidth(); ++x)
                if (up.getPixelAt (x, y).getAlpha() >= 250)
                {
                    x0 = std::min (x0, x);
                    y0 = std::min (y0, y);
                    x1 = std::max (x1, x + 1);
                    y1 = std::max (y1, y + 1);
                }
        const float s = static_cast<float> (vl::ui::kArtScale);
        EXPECT_NEAR (x0, set.insetX * s, 1.0);
        EXPECT_NEAR (y0, set.insetY * s, 1.0);
        EXPECT_NEAR (x1, up.getWidth() - set.insetX * s, 1.0);
        EXPECT_NEAR (y1, up.getHeight() - set.insetY * s, 1.0);

        // Keys without a lit image stop here; the comparison below would otherwise read from an
        // empty image.
        if (! set.hasLit)
            continue;
        // Lit is warmer (red over blue) than up over the middle of the cap.
        const auto lit = loadImage (juce::String (set.name) + "_lit");
        double warmthUp = 0.0, warmthLit = 0.0;
        const int cx = up.getWidth() / 2, cy = up.getHeight() / 2;
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
            {
                warmthUp += up.getPixelAt (x, y).getFloatRed() - up.getPixelAt (x, y).getFloatBlue();
                warmthLit += lit.getPixelAt (x, y).getFloatRed() - lit.getPixelAt (x, y).getFloatBlue();
            }
        // The sums run over 7 x 7 = 49 pixels, so this asks for red over blue to grow by more than
        // 0.25 per pixel on average.
        EXPECT_GT (warmthLit, warmthUp + 49 * 0.25);
    }
}

TEST (Artwork, LitLampSharesTheDarkLampsBezel)
{
    // The panel blends the lit lamp over the dark one by brightness: only the
    // jewel and its halo may differ.
    const auto off = loadImage ("lamp_off"), on = loadImage ("lamp_on");
    ASSERT_TRUE (off.isValid() && on.isValid());
    const float s = static_cast<float> (vl::ui::kArtScale);
    // Samples 24 points, one every 15 degrees, on a circle 11 units from the centre of the 70 x 70
    // image. That circle lies on the bezel, where both images must match to within 0.02; if they
    // did not, the bezel would change as the lamp fades.
    for (int degrees = 0; degrees < 360; degrees += 15)
    {
        const double a = degrees * kPi / 180.0;
        const int x = juce::roundToInt (35.0 + 11.0 * s * std::sin (a)), y = juce::roundToInt (35.0 - 11.0 * s * std::cos (a));
        EXPECT_NEAR (luminance (off.getPixelAt (x, y)), luminance (on.getPixelAt (x, y)), 0.02) << degrees;
    }
    // At the jewel's centre the images must differ clearly, or a lit lamp could not be told from a
    // dark one.
    EXPECT_GT (luminance (on.getPixelAt (35, 35)), luminance (off.getPixelAt (35, 35)) + 0.4);
}

TEST (Artwork, ToggleLeverMovesFromTopToBottom)
{
    // The lever is what changes between the three images: its mass moves down.
    double previous = -1.0;
    for (const char* name : { "toggle_0", "toggle_1", "toggle_2" })
    {
        const auto image = loadImage (name);
        ASSERT_TRUE (image.isValid());
        const auto centre = loadImage ("toggle_1");
        double sum = 0.0, weight = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // The difference from the middle position marks the lever's pixels. For toggle_1
                // that difference is zero everywhere, so the small alpha term keeps the weight
                // above zero and avoids 0 / 0; its mean row is then simply that of the opaque
                // pixels.
                const double change = std::abs (luminance (image.getPixelAt (x, y)) - luminance (centre.getPixelAt (x, y)))
                                      + image.getPixelAt (x, y).getFloatAlpha() * 0.01;
                sum += change * y;
                weight += change;
            }
        const double meanY = sum / weight;
        // Rows count downwards, so a larger mean is a lower lever, and each step must be more than
        // 5 pixels. Starting from -1, the first image only has to lie below row 4.
        EXPECT_GT (meanY, previous + 5.0) << name;
        previous = meanY;
    }
}

TEST (Artwork, ScreenGlassIsASubtleOverlay)
{
    const auto glass = loadImage ("screen_glass");
    ASSERT_TRUE (glass.isValid());
    int clear = 0, total = 0, maxAlpha = 0;
    // Starts at row 2 to leave out the bright line along the top edge. Steps of 3 both ways read
    // about one pixel in nine, which is enough for a share and a maximum.
    for (int y = 2; y < glass.getHeight(); y += 3)
        for (int x = 0; x < glass.getWidth(); x += 3)
        {
            const int alpha = glass.getPixelAt (x, y).getAlpha();
            clear += alpha == 0 ? 1 : 0;
            maxAlpha = std::max (maxAlpha, alpha);
            ++total;
        }
    EXPECT_GT (clear, total / 2);
    // An alpha of 19 out of 255 is about 7 percent cover.
    EXPECT_LT (maxAlpha, 20); // below the top edge's hairline, at most a faint sheen
}

TEST (Artwork, FaceHasAWellCentredUnderEveryKnob)
{
    const auto face = loadImage ("face");
    ASSERT_TRUE (face.isValid());
    const double s = vl::ui::kArtScale;
    for (const auto& control : vl::ui::kControls)
    {
        if (! vl::ui::isKnob (control.kind))
            continue;
        SCOPED_TRACE (control.id);
        const double cx = control.centre.x * s, cy = control.centre.y * s;
        const double knob = vl::ui::knobSize (control.kind) * 0.5 * s;
        const double well = vl::ui::knobWellRadius (control.kind) * s;
        // Brightness at radius r and angle a from the knob's centre, with 0 straight up and
        // clockwise positive. The 0.5 turns a position into a pixel index, since pixel n has its
        // centre at n + 0.5.
        const auto at = [&] (double r, double a) {
            return luminance (face.getPixelAt (juce::roundToInt (cx + r * std::sin (a) - 0.5),
                                               juce::roundToInt (cy - r * std::cos (a) - 0.5)));
        };
        // In every direction: a dark floor between the knob's edge and the well's
        // rim, plate beyond it, and the rim itself at the well's radius.
        for (int degrees = 0; degrees < 360; degrees += 30)
        {
            const double a = degrees * kPi / 180.0;
            const double floor = (at (knob + 0.5, a) + at (well - 1.5, a)) * 0.5;
            const double plate = (at (well + 6.0, a) + at (well + 9.0, a)) * 0.5;
            // The floor must be clearly darker first, because the search below needs a real step
            // in brightness to find.
            EXPECT_LT (floor, plate * 0.75) << degrees;
            // Walks outwards in half-pixel steps until the brightness is halfway from floor to
            // plate: with 0.1 and 0.3 it stops at the first sample of 0.2 or more. If it finds no
            // rim, it ends at well + 8 or beyond and misses the 3-pixel tolerance.
            double edge = knob;
            while (edge < well + 8.0 && at (edge, a) < (floor + plate) * 0.5)
                edge += 0.5;
            EXPECT_NEAR (edge, well, 3.0) << degrees;
        }
    }
}
} // namespace
