#include "Artwork.h"
#include "Shading.h"
#include "ui/FaceLayout.h"

// An indicator lamp: a domed amber jewel in a chrome bezel. The lit image is the
// same lamp glowing, with a halo on the face; the panel blends it over the dark
// one by brightness, so both share every pixel of the bezel.
namespace vl::art
{
namespace
{
constexpr float S = static_cast<float> (ui::kArtScale);
constexpr int kSize = 70;

Pixel shadeLamp (bool lit, float px, float py)
{
    const float c = kSize * 0.5f;
    const float x = px - c, y = py - c;
    const float r = std::sqrt (x * x + y * y);
    const float outer = 13.0f * S, inner = 8.6f * S;
    const float fade = smoothstep (c, c - 2.0f * S, r);

    const float sx = x - kShadowDx * 1.5f * S, sy = y - kShadowDy * 1.5f * S;
    float shadow = 0.55f * softShadow (std::sqrt (sx * sx + sy * sy) - outer, 1.2f * S) * fade;
    Pixel out = Pixel::of ({ 0.0f, 0.0f, 0.0f }, shadow);
    if (lit)
        out = Pixel::of (rgb (0xffb24e), 0.45f * std::exp (-std::max (r - outer, 0.0f) / (1.6f * S)) * fade).over (out);

    // Bezel: a rounded chrome ring.
    if (r < outer + 0.5f)
    {
        const float mid = (outer + inner) * 0.5f, half = (outer - inner) * 0.5f;
        const float q = std::clamp ((r - mid) / half, -1.0f, 1.0f);
        const float ux = r > 0.0f ? x / r : 0.0f, uy = r > 0.0f ? y / r : 0.0f;
        const Vec3 n = normalised ({ 0.9f * q * ux, 0.9f * q * uy, std::sqrt (std::max (0.05f, 1.0f - 0.81f * q * q)) });
        const Rgb bezel = Rgb { 0.88f, 0.89f, 0.90f } * (0.06f + 1.0f * environment (n));
        out = Pixel::opaque (bezel).scaled (coverage (r - outer)).over (out);
    }

    // The jewel: deep amber glass when dark, a hot amber dome when lit.
    if (r < inner + 0.5f)
    {
        const float rr = r / inner;
        Rgb glass;
        if (lit)
            glass = mix (rgb (0xfff0c8), rgb (0xf28a1c), smoothstep (0.0f, 1.0f, rr));
        else
            glass = mix (rgb (0x4a2a0c), rgb (0x1a0d04), smoothstep (0.2f, 1.0f, rr));
        // Glass refracts the light to a bright crescent opposite the light.
        const float crescent = clamp01 ((x * -kLight.x + y * -kLight.y) / inner) * smoothstep (0.45f, 0.9f, rr);
        glass = glass + (lit ? Rgb { 0.2f, 0.12f, 0.0f } : Rgb { 0.22f, 0.11f, 0.02f }) * crescent;
        // Reflection of the light on the dome.
        const float hx = x + 0.32f * inner, hy = y + 0.38f * inner;
        const float highlight = std::exp (-(hx * hx + hy * hy) / (0.07f * inner * inner));
        glass = glass + Rgb { 1.0f, 1.0f, 1.0f } * (0.75f * highlight);
        // Shadow of the bezel's lip on the jewel's edge.
        glass = glass * (1.0f - 0.5f * smoothstep (0.8f, 1.0f, rr));
        out = Pixel::opaque (glass).scaled (coverage (r - inner)).over (out);
    }
    return out;
}
} // namespace

juce::Image drawLamp (bool lit)
{
    Canvas canvas (kSize, kSize);
    shadeSupersampled (canvas, 3, [&] (float x, float y) { return shadeLamp (lit, x, y); });
    return canvas.toImage (false);
}
} // namespace vl::art
