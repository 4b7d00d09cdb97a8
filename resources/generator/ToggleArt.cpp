#include "Artwork.h"
#include "Shading.h"
#include "ui/FaceLayout.h"

// A bat-handle toggle seen from above: a keyed washer, a nickel hex nut, the
// threaded bushing and the chrome lever tilted up, standing straight out, or down.
namespace vl::art
{
namespace
{
constexpr float S = static_cast<float> (ui::kArtScale);
constexpr int kSize = 112;

struct Lever
{
    float tilt;        // radians from straight out; positive leans up the face
    float length = 28.0f * S;
    float baseRadius = 2.5f * S, tipRadius = 4.7f * S;

    float tipY() const { return -length * std::sin (tilt); }
    float tipHeight() const { return length * std::cos (tilt); }
};

// Distance to a capsule from (0, 0) to (bx, by) whose radius goes from r0 to r1,
// and the position t (0 at the base, 1 at the tip) of the nearest axis point.
float taperedCapsule (float px, float py, float bx, float by, float r0, float r1, float& t)
{
    const float len2 = bx * bx + by * by;
    t = len2 > 0.0f ? clamp01 ((px * bx + py * by) / len2) : 0.0f;
    const float dx = px - bx * t, dy = py - by * t;
    return std::sqrt (dx * dx + dy * dy) - lerp (r0, r1, t);
}

// Chrome: the environment's reflection, tinted a little warm by the room.
Rgb chrome (Vec3 n) { return Rgb { 0.92f, 0.93f, 0.95f } * (0.05f + 1.05f * environment (n)); }

Pixel shadeToggle (const Lever& lever, float px, float py)
{
    const float c = kSize * 0.5f;
    const float x = px - c, y = py - c;
    const float r = std::sqrt (x * x + y * y);
    const float fade = smoothstep (c, c - 3.0f * S, std::max (std::abs (x), std::abs (y)));

    // Shadows on the face: the hardware as a disc, the lever from its base to its tip.
    float shadow = 0.55f * softShadow (r - 15.0f * S - 0.5f * S, 1.4f * S);
    {
        // The lever's shadow runs from its base to where the tip's shadow lands
        // (the light is shortened a little so it stays inside the frame).
        const float reach = lever.tipHeight() * 0.6f;
        float t = 0.0f;
        const float d = taperedCapsule (x, y, kShadowDx * reach, lever.tipY() + kShadowDy * reach,
                                        lever.baseRadius, lever.tipRadius, t);
        shadow = std::max (shadow, 0.42f * softShadow (d, 2.2f * S));
    }
    Pixel out = Pixel::of ({ 0.0f, 0.0f, 0.0f }, shadow * fade);

    // Keyed washer.
    if (r < 15.0f * S + 0.5f)
    {
        const Vec3 n = normalFromSlope (x / r * 0.15f, y / r * 0.15f);
        const float ring = hashSigned (static_cast<std::uint32_t> (r * 1.5f), 2u, 41u);
        const Rgb washer = Rgb { 0.62f, 0.64f, 0.63f } * (0.35f * relief (n) + 0.55f * environment (n) + 0.02f * ring);
        out = Pixel::opaque (washer).scaled (coverage (r - 15.0f * S)).over (out);
    }

    // Hex nut: flats top and bottom, its corners turned off by a chamfer circle.
    const float angle = std::atan2 (y, x);
    const float sector = std::fmod (angle + 7.0f * kPi, kPi / 3.0f) - kPi / 6.0f;
    const float flat = 12.0f * S;
    const float hexDistance = r * std::cos (sector) - flat;
    if (hexDistance < 0.5f)
    {
        // Edge shadow where the nut stands on the washer.
        const float chamferRadius = 11.6f * S;
        Vec3 n { 0.0f, 0.0f, 1.0f };
        if (r > chamferRadius)
            n = normalFromSlope (0.8f * x / r, 0.8f * y / r);
        // Faces of the hexagon's side walls show as a thin bright or dark rim.
        const float rim = clamp01 (1.0f + hexDistance / (0.8f * S));
        const float wallLight = relief (normalFromSlope (1.5f * std::cos (angle - sector), 1.5f * std::sin (angle - sector)));
        Rgb nut = Rgb { 0.80f, 0.81f, 0.80f } * (0.45f * relief (n) + 0.6f * environment (n));
        nut = mix (nut, Rgb { 0.75f, 0.76f, 0.75f } * (0.15f + 0.55f * wallLight), rim * 0.6f);
        out = Pixel::opaque (nut).scaled (coverage (hexDistance)).over (out);
    }

    // Threaded bushing end: fine thread rings around the lever's hole.
    const float bushing = 6.6f * S, hole = 3.4f * S;
    if (r < bushing + 0.5f)
    {
        const float thread = std::sin (r / (0.45f * S) * kPi);
        const Vec3 n = normalFromSlope (0.35f * thread * x / std::max (r, 1.0f), 0.35f * thread * y / std::max (r, 1.0f));
        Rgb b = Rgb { 0.72f, 0.73f, 0.72f } * (0.35f * relief (n) + 0.6f * environment (n));
        b = mix (b, Rgb { 0.03f, 0.03f, 0.03f }, coverage (r - hole));
        const float edgeShade = 1.0f - 0.5f * smoothstep (bushing - 1.2f * S, bushing, r);
        out = Pixel::opaque (b * edgeShade).scaled (coverage (r - bushing)).over (out);
    }

    // The lever: a chrome shaft widening into the bat, rounded at the end.
    if (lever.tilt == 0.0f)
    {
        // Seen end-on: only the domed end of the bat.
        const float rr = r / lever.tipRadius;
        if (rr < 1.0f + 1.0f / lever.tipRadius)
        {
            const Vec3 n = normalised ({ 0.85f * x / lever.tipRadius, 0.85f * y / lever.tipRadius, std::sqrt (std::max (0.05f, 1.0f - 0.72f * rr * rr)) });
            out = Pixel::opaque (chrome (n)).scaled (coverage (r - lever.tipRadius)).over (out);
        }
        return out;
    }

    float t = 0.0f;
    const float d = taperedCapsule (x, y, 0.0f, lever.tipY(), lever.baseRadius, lever.tipRadius, t);
    if (d < 0.5f)
    {
        const float radius = lerp (lever.baseRadius, lever.tipRadius, t);
        const float axisY = lever.tipY() * t;
        const float q = std::clamp (x / radius, -1.0f, 1.0f);
        const float front = std::sqrt (std::max (0.0f, 1.0f - q * q));
        const float up = lever.tilt > 0.0f ? 1.0f : -1.0f;
        Vec3 n { q, front * std::cos (lever.tilt) * up, front * std::abs (std::sin (lever.tilt)) };
        if (t >= 1.0f)
        {
            // The rounded end of the bat.
            const float ex = x / radius, ey = (y - axisY) / radius;
            n = normalised ({ ex, ey, std::sqrt (std::max (0.05f, 1.0f - ex * ex - ey * ey)) });
        }
        out = Pixel::opaque (chrome (normalised (n))).scaled (coverage (d)).over (out);
    }
    return out;
}
} // namespace

juce::Image drawToggle (int position)
{
    const float tilt = position == 0 ? 0.61f : (position == 2 ? -0.61f : 0.0f);
    const Lever lever { tilt };
    Canvas canvas (kSize, kSize);
    shadeSupersampled (canvas, 3, [&] (float x, float y) { return shadeToggle (lever, x, y); });
    return canvas.toImage (false);
}
} // namespace vl::art
