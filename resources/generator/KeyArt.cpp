#include "Artwork.h"
#include "Shading.h"
#include "ui/FaceLayout.h"

// Push-button caps seen from above, in a transparent frame that holds their shadow:
// ivory caps that glow amber when lit, a charcoal cap for TRIM, and charcoal module
// keys with an amber lens. The caption area stays blank (captions are drawn live).
namespace vl::art
{
namespace
{
constexpr float S = static_cast<float> (ui::kArtScale);

enum class CapStyle
{
    ivory,
    charcoal,
    lens // charcoal with an amber lens in the middle
};

struct KeySet
{
    const char* name;
    int width, height;  // image pixels
    float insetX, insetY; // units from the image edge to the cap
    CapStyle style;
};

constexpr float kMargin = ui::kKeyShadowMargin;
const float kBandInsetX = ui::bandKeyCap (0).x - ui::bandKeyBounds (0).x;
const float kBandInsetY = ui::bandKeyCap (0).y - ui::bandKeyBounds (0).y;
const float kModInsetX = ui::moduleKeyCap (0).x - ui::moduleKeyBounds (0).x;
const float kModInsetY = ui::moduleKeyCap (0).y - ui::moduleKeyBounds (0).y;

const KeySet kKeySets[] = {
    { "bigkey", 232, 116, kMargin, kMargin, CapStyle::ivory },
    { "refkey", 232, 84, kMargin, kMargin, CapStyle::ivory },
    { "cmpkey", 264, 116, kMargin, kMargin, CapStyle::ivory },
    { "trimkey", 152, 84, kMargin, kMargin, CapStyle::charcoal },
    { "widekey", 272, 84, kMargin, kMargin, CapStyle::ivory },
    { "storekey", 124, 76, kMargin, kMargin, CapStyle::ivory },
    { "snapkey", 84, 76, kMargin, kMargin, CapStyle::ivory },
    { "monkey", 148, 84, kMargin, kMargin, CapStyle::ivory },
    { "bandkey", 136, 80, kBandInsetX, kBandInsetY, CapStyle::ivory },
    { "modkey", 92, 80, kModInsetX, kModInsetY, CapStyle::lens },
};

enum class KeyState
{
    up,
    down,
    lit
};

const Rgb kIvory = rgb (0xd3cfc2);
const Rgb kCharcoal = rgb (0x2a2e2c);
const Rgb kAmber = rgb (0xffb24e);
const Rgb kAmberHot = rgb (0xffdc9a);
const Rgb kAmberDeep = rgb (0xf0962c);

Pixel shadeKey (const KeySet& set, KeyState state, float px, float py)
{
    const bool pressed = state == KeyState::down;
    const bool lit = state == KeyState::lit;
    // A pressed cap sits lower: it moves down a unit with its caption and casts almost no shadow.
    const float drop = pressed ? 1.0f * S : 0.0f;
    const float x0 = set.insetX * S, y0 = set.insetY * S + drop;
    const float x1 = static_cast<float> (set.width) - set.insetX * S, y1 = static_cast<float> (set.height) - set.insetY * S + drop;
    const float corner = std::min (3.0f * S, (y1 - y0) * 0.2f);
    const auto d = roundedRect (px, py, x0, y0, x1, y1, corner);

    // Shadow on the face (and into the hole the key sits in), faded to nothing at the image's edge.
    const float lift = pressed ? 0.5f * S : 2.0f * S;
    const auto sd = roundedRect (px - kShadowDx * lift, py - kShadowDy * lift, x0, y0, x1, y1, corner);
    const auto edgeDistance = roundedRect (px, py, 0.0f, 0.0f, static_cast<float> (set.width), static_cast<float> (set.height), 0.0f);
    const float fade = smoothstep (0.0f, 2.5f * S, -edgeDistance.d);
    float shadowAlpha = (0.45f * softShadow (sd.d, (pressed ? 0.7f : 1.5f) * S) + 0.35f * softShadow (d.d, 0.5f * S)) * fade;
    Pixel below = Pixel::of ({ 0.0f, 0.0f, 0.0f }, std::min (shadowAlpha, 0.85f));
    if (lit && set.style != CapStyle::lens)
        below = Pixel::of (kAmber, 0.30f * std::exp (-std::max (d.d, 0.0f) / (1.2f * S)) * fade).over (below);
    if (d.d > 0.5f)
        return below;

    // Rounded edge (quarter-round profile) and a faintly dished top.
    const float inside = std::max (-d.d, 0.0f);
    const float bevel = std::min (2.4f * S, (y1 - y0) * 0.3f);
    const float u = clamp01 (inside / bevel);
    const float one = 1.0f - u;
    const float slope = 1.1f * one / std::sqrt (std::max (0.02f, 1.0f - one * one));
    const float cy = (y0 + y1) * 0.5f, halfHeight = (y1 - y0) * 0.5f;
    const float dish = 0.05f * (py - cy) / halfHeight;
    const Vec3 n = normalised ({ slope * d.gx, slope * d.gy + dish, 1.0f });
    const float light = (0.30f + 0.70f * relief (n)) * (pressed ? 0.92f : 1.0f);

    Rgb colour;
    switch (set.style)
    {
        case CapStyle::ivory:
            if (lit)
            {
                // Lit from inside: the glow is strongest in the middle of the cap.
                const float cx = (x0 + x1) * 0.5f, halfWidth = (x1 - x0) * 0.5f;
                const float ex = (px - cx) / halfWidth, ey = (py - cy) / halfHeight;
                const float centre = clamp01 (1.0f - 0.35f * (ex * ex + ey * ey));
                colour = mix (kAmberDeep, kAmberHot, 0.6f * centre * u) * (0.62f + 0.38f * light);
            }
            else
                colour = kIvory * light;
            colour = colour + Rgb { 1.0f, 1.0f, 1.0f } * (0.10f * specular (n, 30.0f));
            break;
        case CapStyle::charcoal:
        case CapStyle::lens:
            colour = kCharcoal * light + Rgb { 1.0f, 1.0f, 1.0f } * (0.12f * specular (n, 30.0f) + 0.06f * (1.0f - u) * relief (n));
            break;
    }

    if (set.style == CapStyle::lens)
    {
        // A small amber lens, dark when off, bright with a halo when lit.
        const float cx = (x0 + x1) * 0.5f;
        const float lw = 6.5f * S, lh = 2.2f * S;
        const auto ld = roundedRect (px, py, cx - lw, cy - lh, cx + lw, cy + lh, lh);
        const float ly = (py - (cy - lh)) / (2.0f * lh);
        const Rgb off = rgb (0x3a2410) * (1.0f - 0.4f * ly) + Rgb { 0.25f, 0.2f, 0.15f } * smoothstep (0.45f, 0.0f, ly) * 0.5f;
        const Rgb on = mix (kAmberHot, kAmber, clamp01 (std::abs (ly - 0.45f) * 2.0f));
        const Rgb lens = lit ? on : off;
        if (lit)
            colour = mix (colour, kAmber * 0.9f, 0.5f * std::exp (-std::max (ld.d, 0.0f) / (1.5f * S)));
        // A dark rim around the lens where it is set into the cap.
        colour = colour * (1.0f - 0.6f * clamp01 (1.0f - std::abs (ld.d) / (0.6f * S)) * (1.0f - coverage (ld.d)));
        colour = mix (colour, lens, coverage (ld.d));
    }

    return Pixel::opaque (colour).scaled (coverage (d.d)).over (below);
}

juce::Image drawKey (const KeySet& set, KeyState state)
{
    Canvas canvas (set.width, set.height);
    shadeSupersampled (canvas, 2, [&] (float x, float y) { return shadeKey (set, state, x, y); });
    return canvas.toImage (false);
}
} // namespace

std::vector<NamedImage> drawKeySet (const juce::String& name, bool withLit)
{
    for (const auto& set : kKeySets)
        if (name == set.name)
        {
            std::vector<NamedImage> images { { name + "_up", drawKey (set, KeyState::up) },
                                             { name + "_down", drawKey (set, KeyState::down) } };
            if (withLit)
                images.push_back ({ name + "_lit", drawKey (set, KeyState::lit) });
            return images;
        }
    jassertfalse;
    return {};
}
} // namespace vl::art
