#include "Artwork.h"
#include "Shading.h"
#include "ui/FaceLayout.h"

#include <algorithm>

// The face plate: brushed grey-green aluminium with a chamfered edge, six screws,
// the screen's bezel, LCD windows cut where the panel draws text, wells under the
// knobs and holes the keys sit in. Nothing is lettered here: the panel draws its
// labels at run time.
namespace vl::art
{
namespace
{
constexpr float S = static_cast<float> (ui::kArtScale);
const Rgb kPlate = rgb (0x56625a);
const Rgb kBareMetal = rgb (0xc4cbc4); // what a chamfer cut through the anodising shows
const Rgb kGlassTop = rgb (0x171c1a);
const Rgb kGlassBottom = rgb (0x0c0f0e);
const Rgb kBezel = rgb (0x1d201f);

class Face
{
public:
    Face() : canvas (static_cast<int> (ui::kFaceWidth * S), static_cast<int> (ui::kFaceHeight * S)) {}

    void brushedPlate();
    void panelEdge();
    void screenBezel (ui::FaceRect screen);
    void lcdWindow (ui::FaceRect rect);
    void keyHole (ui::FaceRect cap);
    void knobWell (ui::FacePoint centre, float radius);
    void screw (float cx, float cy, std::uint32_t seed);

    Canvas canvas;

private:
    // Calls f (x, y, pixel) for every pixel of a unit rectangle grown by `margin` units.
    template <typename F>
    void forEachPixel (ui::FaceRect r, float margin, F&& f)
    {
        const auto g = r.grown (margin);
        const int x0 = std::max (0, static_cast<int> (g.x * S)), y0 = std::max (0, static_cast<int> (g.y * S));
        const int x1 = std::min (canvas.width(), static_cast<int> (g.right() * S) + 1);
        const int y1 = std::min (canvas.height(), static_cast<int> (g.bottom() * S) + 1);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                f (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f, canvas.at (x, y));
    }

    // A hole with a chamfered rim: the rim is lit by its slope, the floor from
    // `floor (x, y, depthShadow)` where depthShadow is the wall's cast shadow.
    template <typename Floor>
    void cutHole (ui::FaceRect r, float cornerUnits, float chamferUnits, float depthUnits, Floor&& floor);
};

Rgb plateAt (const Pixel& p) { return { p.r, p.g, p.b }; }

void Face::brushedPlate()
{
    const int w = canvas.width(), h = canvas.height();
    // Brushing runs along the rows: each row has its own shade (the fine lines)
    // and slow streaks along it, so rows compress well and look like real grain.
    const auto rowShade = smoothNoise (h, 101u, 1, 1);
    for (int y = 0; y < h; ++y)
    {
        const auto longStreak = smoothNoise (w, 1000u + static_cast<std::uint32_t> (y), 140);
        const auto shortStreak = smoothNoise (w, 50000u + static_cast<std::uint32_t> (y), 18);
        const float fy = static_cast<float> (y) / static_cast<float> (h);
        const float fine = 0.55f * rowShade[static_cast<size_t> (y)] + 0.45f * hashSigned (static_cast<std::uint32_t> (y), 5u, 77u);
        for (int x = 0; x < w; ++x)
        {
            const float fx = static_cast<float> (x) / static_cast<float> (w);
            // Broad light: brighter towards the top left, a soft sheen band across the upper third.
            const float broad = 1.0f + 0.07f * (0.5f - fy) + 0.035f * (0.5f - fx)
                                + 0.035f * std::exp (-std::pow ((fy - 0.30f - 0.10f * fx) / 0.16f, 2.0f));
            const float grain = 1.0f + 0.020f * fine + 0.016f * longStreak[static_cast<size_t> (x)]
                                + 0.008f * shortStreak[static_cast<size_t> (x)];
            canvas.at (x, y) = Pixel::opaque (kPlate * (broad * grain));
        }
    }
}

void Face::panelEdge()
{
    const float w = static_cast<float> (canvas.width()), h = static_cast<float> (canvas.height());
    const float bevel = 2.5f * S;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
        {
            const float px = static_cast<float> (x) + 0.5f, py = static_cast<float> (y) + 0.5f;
            const auto d = roundedRect (px, py, 0.0f, 0.0f, w, h, 4.0f * S);
            const float inside = -d.d;
            if (inside > bevel + 1.0f)
                continue;
            Pixel& p = canvas.at (x, y);
            // A rounded edge falling away outwards, then a dark line where the plate ends.
            const float t = clamp01 (1.0f - inside / bevel);
            const Vec3 n = normalFromSlope (1.6f * t * d.gx, 1.6f * t * d.gy);
            Rgb c = mix (plateAt (p), kBareMetal * 0.8f, 0.25f * t) * relief (n);
            c = c * (1.0f - 0.75f * coverage (inside - 1.0f));
            p = Pixel::opaque (c);
        }
}

template <typename Floor>
void Face::cutHole (ui::FaceRect r, float cornerUnits, float chamferUnits, float depthUnits, Floor&& floor)
{
    const float x0 = r.x * S, y0 = r.y * S, x1 = r.right() * S, y1 = r.bottom() * S;
    const float chamfer = chamferUnits * S, depth = depthUnits * S;
    forEachPixel (r, chamferUnits + 1.0f, [&] (float px, float py, Pixel& p) {
        const auto d = roundedRect (px, py, x0, y0, x1, y1, cornerUnits * S);
        if (d.d > chamfer + 1.0f)
            return;
        // Chamfer: slopes down into the hole at 45 degrees, bare metal showing.
        const Vec3 n = normalFromSlope (d.gx, d.gy);
        const Rgb rim = mix (plateAt (p), kBareMetal, 0.45f) * (0.25f + 0.75f * relief (n));
        const Rgb outside = mix (rim, plateAt (p), coverage (chamfer - d.d));
        // The wall's shadow: the point a wall-height towards the light lies outside the hole.
        const auto q = roundedRect (px + kShadowDx * -depth, py + kShadowDy * -depth, x0, y0, x1, y1, cornerUnits * S);
        const float shadow = softShadow (-q.d, 0.9f * S);
        const float occlusion = 1.0f - 0.35f * std::exp (d.d / (1.5f * S));
        const Rgb inside = floor (px, py, shadow) * occlusion;
        p = Pixel::opaque (mix (outside, inside, coverage (d.d)));
    });
}

void Face::lcdWindow (ui::FaceRect rect)
{
    const float top = rect.y * S, height = rect.h * S;
    cutHole (rect, 2.0f, 1.2f, 1.5f, [&] (float, float py, float shadow) {
        const float t = clamp01 ((py - top) / height);
        Rgb glass = mix (kGlassTop, kGlassBottom, t);
        // Glass catches a faint reflection of the room in its upper part.
        glass = glass + Rgb { 0.018f, 0.02f, 0.02f } * smoothstep (0.55f, 0.0f, t);
        return glass * (1.0f - 0.55f * shadow);
    });
}

void Face::keyHole (ui::FaceRect cap)
{
    cutHole (cap.grown (1.5f), 4.0f, 1.0f, 3.0f, [] (float, float, float shadow) {
        return Rgb { 0.055f, 0.06f, 0.058f } * (1.0f - 0.6f * shadow);
    });
}

void Face::screenBezel (ui::FaceRect screen)
{
    // A black anodised frame set into the plate, the glass recessed behind it.
    const ui::FaceRect frame = screen.grown (9.0f);
    const float sx0 = screen.x * S, sy0 = screen.y * S, sx1 = screen.right() * S, sy1 = screen.bottom() * S;
    const float innerChamfer = 2.2f * S;
    cutHole (frame, 6.0f, 1.4f, 1.0f, [&] (float px, float py, float shadow) {
        const auto d = roundedRect (px, py, sx0, sy0, sx1, sy1, 1.5f * S);
        const float fy = (py - frame.y * S) / (frame.h * S);
        Rgb bezel = kBezel * (1.08f - 0.16f * fy) * (1.0f - 0.45f * shadow);
        if (d.d < innerChamfer)
        {
            // Inner chamfer down to the glass, then the glass itself.
            const Vec3 n = normalFromSlope (-d.gx, -d.gy);
            const Rgb slope = kBezel * (0.3f + 1.4f * relief (n) * relief (n));
            bezel = mix (bezel, slope, coverage (-d.d) * coverage (d.d - innerChamfer));
            const auto q = roundedRect (px + kShadowDx * -3.0f * S, py + kShadowDy * -3.0f * S, sx0, sy0, sx1, sy1, 1.5f * S);
            const Rgb glass = rgb (0x0e1110) * (1.0f - 0.6f * softShadow (-q.d, 1.5f * S));
            bezel = mix (bezel, glass, coverage (d.d));
        }
        return bezel;
    });
}

void Face::knobWell (ui::FacePoint centre, float radius)
{
    const float cx = centre.x * S, cy = centre.y * S, r = radius * S;
    const float chamfer = 1.2f * S;
    const float lightAzimuth = std::atan2 (kLight.x, -kLight.y);
    forEachPixel ({ centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius }, 2.5f, [&] (float px, float py, Pixel& p) {
        const auto d = circle (px, py, cx, cy, r);
        if (d.d > chamfer + 1.0f)
            return;
        const Vec3 n = normalFromSlope (d.gx, d.gy);
        const Rgb rim = mix (plateAt (p), kBareMetal, 0.45f) * (0.25f + 0.75f * relief (n));
        const Rgb outside = mix (rim, plateAt (p), coverage (chamfer - d.d));
        // The floor is a turned spot face, darker than the plate, its turning marks
        // throwing a faint streak towards the light.
        const float dist = d.d + r;
        const float phi = std::atan2 (px - cx, -(py - cy));
        const float streak = std::pow (std::abs (std::cos (phi - lightAzimuth)), 8.0f);
        const float rings = hashSigned (static_cast<std::uint32_t> (dist * 2.0f), 9u, 21u);
        const auto q = circle (px + kShadowDx * -1.5f * S, py + kShadowDy * -1.5f * S, cx, cy, r);
        const float shadow = softShadow (-q.d, 0.8f * S);
        const Rgb floor = kPlate * (0.52f + 0.10f * streak + 0.02f * rings) * (1.0f - 0.4f * shadow);
        p = Pixel::opaque (mix (outside, floor, coverage (d.d)));
    });
}

void Face::screw (float cxUnits, float cyUnits, std::uint32_t seed)
{
    const float cx = cxUnits * S, cy = cyUnits * S;
    const float head = 5.0f * S, countersink = 5.7f * S, socket = 1.7f * S;
    const float turn = hashSigned (seed, 1u, 3u) * kPi;
    forEachPixel ({ cxUnits - 5.7f, cyUnits - 5.7f, 11.4f, 11.4f }, 2.0f, [&] (float px, float py, Pixel& p) {
        const float dx = px - cx, dy = py - cy;
        const float r = std::sqrt (dx * dx + dy * dy);
        Rgb c = plateAt (p);
        // Countersink: a dark gap and a bright cut ring.
        const Vec3 sinkNormal = normalFromSlope (dx / std::max (r, 1.0f), dy / std::max (r, 1.0f));
        const Rgb sink = mix (c, kBareMetal, 0.5f) * (0.2f + 0.8f * relief (sinkNormal));
        c = mix (c, sink, coverage (r - countersink));
        // Domed stainless head.
        const float rn = std::min (r / head, 1.0f);
        const Vec3 n = normalised ({ dx / head * 0.8f, dy / head * 0.8f, std::sqrt (std::max (0.05f, 1.0f - 0.64f * rn * rn)) });
        Rgb steel = Rgb { 0.80f, 0.82f, 0.80f } * (0.20f + 0.75f * environment (n));
        // Hex socket.
        const float a = std::atan2 (dy, dx) - turn;
        const float sector = std::fmod (a + 7.0f * kPi, kPi / 3.0f) - kPi / 6.0f;
        const float hexRadius = socket * std::cos (kPi / 6.0f) / std::cos (sector);
        const float inHex = coverage (r - hexRadius);
        const float wallLit = clamp01 (-(dx * kLight.x + dy * kLight.y) / std::max (r, 1.0f));
        steel = mix (steel, Rgb { 0.05f, 0.05f, 0.05f } + Rgb { 0.25f, 0.25f, 0.25f } * (wallLit * smoothstep (hexRadius - 2.0f, hexRadius, r)), inHex);
        // Contact shadow on the sink's floor.
        const float shadowR = std::sqrt ((dx - kShadowDx * 1.2f * S) * (dx - kShadowDx * 1.2f * S) + (dy - kShadowDy * 1.2f * S) * (dy - kShadowDy * 1.2f * S));
        c = c * (1.0f - 0.6f * softShadow (shadowR - head, 0.6f * S) * coverage (r - countersink));
        p = Pixel::opaque (mix (c, steel, coverage (r - head)));
    });
}
} // namespace

juce::Image drawFace()
{
    Face face;
    face.brushedPlate();
    face.panelEdge();

    face.screenBezel (ui::kScreen);
    face.lcdWindow (ui::kHelpWindow);
    face.lcdWindow (ui::kStatusText);
    face.lcdWindow (ui::kMatchText);
    for (const auto& window : ui::kChoiceWindows)
        face.lcdWindow (window.bounds);
    for (int i = 0; i < ui::kScribbleCount; ++i)
        face.lcdWindow (ui::scribbleBounds (i));
    for (int row = 0; row < ui::kChainRows; ++row)
        face.lcdWindow (ui::chainStripBounds (row));

    // The four snapshot keys share one slot; every other key has its own hole.
    const auto& firstSnap = ui::kSnapshotKeys[0].face;
    const auto& lastSnap = ui::kSnapshotKeys[std::size (ui::kSnapshotKeys) - 1].face;
    face.keyHole ({ firstSnap.x, firstSnap.y, lastSnap.right() - firstSnap.x, firstSnap.h });
    for (const auto& key : ui::kSingleKeys)
        face.keyHole (key.face);
    for (const auto& key : ui::kMonitorKeys)
        face.keyHole (key.face);
    for (int i = 0; i < ui::kBandKeyCount; ++i)
        face.keyHole (ui::bandKeyCap (i));
    for (int row = 0; row < ui::kChainRows; ++row)
        face.keyHole (ui::moduleKeyCap (row));

    for (const auto& control : ui::kControls)
        if (ui::isKnob (control.kind))
            face.knobWell (control.centre, ui::knobWellRadius (control.kind));

    const float left = 11.5f, right = ui::kFaceWidth - 11.5f, top = 11.5f, bottom = ui::kFaceHeight - 11.5f;
    const ui::FacePoint screws[] = { { left, top }, { right, top }, { left, ui::kFaceHeight * 0.5f },
                                     { right, ui::kFaceHeight * 0.5f }, { left, bottom }, { right, bottom } };
    std::uint32_t seed = 1;
    for (const auto& s : screws)
        face.screw (s.x, s.y, seed++);

    return face.canvas.toImage (true);
}
} // namespace vl::art
