#include "Artwork.h"
#include "Shading.h"
#include "ui/FaceLayout.h"

// A machined knob seen from above: a black anodised body with a knurled rim and a
// cream index line, and a turned aluminium cap with an engraved pointer. Only the
// pointer, the index line and the knurl turn from frame to frame; the light and
// everything round stay put, as on a real knob.
namespace vl::art
{
namespace
{
struct KnobShape
{
    float radius;   // pixels, to the knurl's crests
    int flutes;     // knurl ridges around the rim
    float halfFrame;
};

// One sample at (dx, dy) pixels from the knob's centre, pointer turned by `turn` radians.
Pixel shadeKnob (const KnobShape& k, float dx, float dy, float turn)
{
    const float R = k.radius;
    const float r = std::sqrt (dx * dx + dy * dy);
    const float phi = std::atan2 (dx, -dy); // 0 straight up, clockwise positive
    const float psi = phi - turn;           // angle in the knob's own frame

    // Contact shadow on the face, faded out before the frame's edge.
    const float sx = dx - kShadowDx * 2.5f, sy = dy - kShadowDy * 2.5f;
    const float shadowDistance = std::sqrt (sx * sx + sy * sy) - R * 0.98f;
    const float shadow = 0.72f * softShadow (shadowDistance, 2.6f) * smoothstep (k.halfFrame, k.halfFrame - 5.0f, r);
    const Pixel below = Pixel::of ({ 0.0f, 0.0f, 0.0f }, shadow);

    const float knurl = 0.5f + 0.5f * std::cos (static_cast<float> (k.flutes) * psi);
    const float edge = R * (1.0f - 0.012f * (1.0f - knurl));
    if (r > edge + 0.5f)
        return below;

    const float rn = r / R;
    const float inv = r > 1e-3f ? 1.0f / r : 0.0f;
    const float ux = dx * inv, uy = dy * inv; // radial unit vector
    const float tx = -uy, ty = ux;            // tangential (clockwise)

    // Height slopes along the radius (dr) and around it (dt), then the normal.
    float dr = 0.0f, dt = 0.0f;
    const float capEdge = 0.70f, groove = 0.745f, rimStart = 0.86f;

    const float pointerWidth = 0.085f * R;
    const float across = r * std::sin (psi);           // distance across the pointer's line
    const bool forward = std::cos (psi) > 0.0f;

    if (rn < capEdge)
    {
        // Turned aluminium: a slight dome, fine concentric rings and the radial
        // streaks that turning marks throw towards and away from the light.
        dr = -0.16f * rn / capEdge;
        if (rn > capEdge - 0.035f)
            dr = -1.1f; // chamfer of the cap's edge
        const float rings = hashSigned (static_cast<std::uint32_t> (r * 3.0f), 7u, 11u) * 0.5f
                            + hashSigned (static_cast<std::uint32_t> (r * 1.1f), 3u, 13u) * 0.5f;
        const float lightAzimuth = std::atan2 (kLight.x, -kLight.y);
        const float c2 = std::cos (phi - lightAzimuth) * std::cos (phi - lightAzimuth);
        const float streak = c2 * c2 * c2 * c2 * c2; // |cos|^10
        const Vec3 n = normalised ({ -(dr * ux), -(dr * uy), 1.0f });
        const float v = 0.18f + 0.55f * environment (n) + 0.20f * streak * smoothstep (0.06f, 0.3f, rn) + 0.025f * rings;
        Rgb colour = Rgb { 0.93f, 0.94f, 0.92f } * v;

        // Engraved pointer, filled black.
        const float dist = std::abs (across);
        if (forward && rn > 0.16f)
        {
            const float inside = coverage (dist - pointerWidth * 0.5f);
            const float tip = coverage ((rn - 0.16f) * R); // the centre, left bare
            const float wall = clamp01 (1.0f - std::abs (dist - pointerWidth * 0.5f) / 1.4f);
            const float s = inside * (1.0f - tip);
            colour = mix (colour, Rgb { 0.05f, 0.05f, 0.05f }, s);
            // The wall facing the light catches a sliver of it.
            colour = colour + Rgb { 0.12f, 0.12f, 0.12f } * (wall * (1.0f - tip) * (across * kLight.x > 0.0f ? 1.0f : 0.0f));
        }
        colour = colour + Rgb { 1.0f, 1.0f, 1.0f } * (0.35f * specular (n, 60.0f));
        return Pixel::opaque (colour).over (below);
    }

    if (rn < groove)
    {
        // The gap between cap and body.
        const float t = (rn - capEdge) / (groove - capEdge);
        return Pixel::opaque (Rgb { 0.02f, 0.02f, 0.02f } * (1.0f + 2.0f * t)).over (below);
    }

    // Black anodised body: a flat shoulder, then the rounded, knurled rim.
    float albedo = 0.055f;
    if (rn > rimStart)
    {
        const float t = (rn - rimStart) / (1.0f - rimStart);
        dr = -0.25f - 2.6f * t * t;
        const float depth = smoothstep (0.0f, 0.6f, t);
        dt = 0.7f * depth * std::sin (static_cast<float> (k.flutes) * psi);
        albedo *= 0.85f + 0.3f * knurl * depth;
    }
    else if (rn < groove + 0.02f)
        dr = 0.9f; // rising out of the gap
    const Vec3 n = normalised ({ -(dr * ux + dt * tx), -(dr * uy + dt * ty), 1.0f });
    float v = albedo * (0.35f + 0.65f * relief (n)) + 0.16f * environment (n) - 0.04f;
    v += 0.30f * specular (n, 24.0f);
    Rgb colour = Rgb { 1.0f, 1.0f, 1.0f } * std::max (0.0f, v);

    // Cream index line across the shoulder and over the rim.
    if (forward && rn > groove + 0.035f)
    {
        const float line = coverage (std::abs (across) - 0.07f * R * 0.5f) * coverage ((rn - 0.985f) * R);
        const Rgb cream = rgb (0xe9e1c8) * (0.55f + 0.45f * relief (n));
        colour = mix (colour, cream, line);
    }

    const float alpha = coverage (r - edge);
    return Pixel::of (colour, 1.0f).scaled (alpha).over (below);
}
} // namespace

juce::Image drawKnobStrip (int framePixels, float knobUnits, int flutes)
{
    const KnobShape shape { knobUnits * static_cast<float> (ui::kArtScale) * 0.5f, flutes,
                            static_cast<float> (framePixels) * 0.5f };
    Canvas strip (framePixels, framePixels * ui::kKnobFrames);
    const float centre = static_cast<float> (framePixels) * 0.5f;
    const float sweep = ui::kKnobSweepDegrees * kPi / 180.0f;

    for (int f = 0; f < ui::kKnobFrames; ++f)
    {
        const float turn = -sweep + 2.0f * sweep * static_cast<float> (f) / static_cast<float> (ui::kKnobFrames - 1);
        Canvas frame (framePixels, framePixels);
        shadeSupersampled (frame, 2, [&] (float x, float y) { return shadeKnob (shape, x - centre, y - centre, turn); });
        for (int y = 0; y < framePixels; ++y)
            for (int x = 0; x < framePixels; ++x)
                strip.at (x, f * framePixels + y) = frame.at (x, y);
    }
    return strip.toImage (false);
}
} // namespace vl::art
