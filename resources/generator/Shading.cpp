/*
 * Supplies the reflection model, shape distances and repeatable noise that artwork is shaded with.
 * Each function depends only on its arguments and the fixed light direction, so equal inputs give
 * equal images.
 */
#include "Shading.h"

#include <algorithm>

namespace vl::art
{
float environment (Vec3 n)
{
    // Reflect the view vector (0, 0, 1) about the normal.
    const Vec3 r { 2.0f * n.z * n.x, 2.0f * n.z * n.y, 2.0f * n.z * n.z - 1.0f };
    // y runs down the face, so up is its negative. A flat normal reflects straight back and ends
    // near 0.24; one that mirrors the light reaches about 1.6.
    const float up = -r.y;
    float v = 0.34f;
    v += 0.42f * smoothstep (-0.05f, 0.75f, up);  // ceiling
    // Edges given from high to low make this step grow as the reflection turns downwards.
    v -= 0.16f * smoothstep (0.05f, -0.70f, up);  // desk and shadowed room below
    v -= 0.10f * smoothstep (0.2f, 0.9f, r.z) * (1.0f - smoothstep (0.0f, 0.5f, up)); // the viewer's dark room
    v += 0.9f * std::pow (std::max (0.0f, dot (r, kLight)), 40.0f); // the light itself
    return v;
}

Distance roundedRect (float px, float py, float x0, float y0, float x1, float y1, float radius)
{
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // Half sizes of the box left after taking the radius off each side.
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::abs (px - cx) - hx, qy = std::abs (py - cy) - hy;
    const float sx = px < cx ? -1.0f : 1.0f, sy = py < cy ? -1.0f : 1.0f;
    if (qx > 0.0f && qy > 0.0f)
    {
        const float len = std::sqrt (qx * qx + qy * qy);
        return { len - radius, sx * qx / len, sy * qy / len };
    }
    // Beside a straight edge or inside, the nearer side decides. In a 10 by 10 box with radius 2,
    // a point at (9, 5) has qx = 1 and distance -1.
    if (qx > qy)
        return { qx - radius, sx, 0.0f };
    return { qy - radius, 0.0f, sy };
}

Distance circle (float px, float py, float cx, float cy, float radius)
{
    const float dx = px - cx, dy = py - cy;
    const float len = std::sqrt (dx * dx + dy * dy);
    // The centre has no outward direction, so a fixed one avoids dividing by zero.
    if (len <= 0.0f)
        return { -radius, 0.0f, -1.0f };
    return { len - radius, dx / len, dy / len };
}

std::uint32_t hash (std::uint32_t a, std::uint32_t b, std::uint32_t seed)
{
    // A few rounds of a 32-bit integer finaliser over the combined inputs.
    std::uint32_t h = seed * 0x9e3779b9u ^ a * 0x85ebca6bu ^ b * 0xc2b2ae35u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

std::vector<float> smoothNoise (int n, std::uint32_t seed, int radius, int passes)
{
    std::vector<float> v (static_cast<size_t> (n)), tmp (v.size());
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t> (i)] = hashSigned (static_cast<std::uint32_t> (i), 0u, seed);

    for (int pass = 0; pass < passes; ++pass)
    {
        // Running-sum box blur with wrap-around.
        float sum = 0.0f;
        // Adding n before the modulo keeps the index non-negative, which needs n > 0 and radius <=
        // n.
        for (int k = -radius; k <= radius; ++k)
            sum += v[static_cast<size_t> ((k + n) % n)];
        for (int i = 0; i < n; ++i)
        {
            tmp[static_cast<size_t> (i)] = sum / static_cast<float> (2 * radius + 1);
            // Slides the window one step: with radius 2 at i = 0, value 3 enters and value -2,
            // wrapped, leaves.
            sum += v[static_cast<size_t> ((i + radius + 1) % n)] - v[static_cast<size_t> ((i - radius + n) % n)];
        }
        v.swap (tmp);
    }

    double mean = 0.0, square = 0.0;
    for (float x : v)
        mean += x;
    mean /= n;
    for (float x : v)
        square += (x - mean) * (x - mean);
    // A row without variation gets scale 0 and becomes all zeros instead of dividing by zero.
    const float scale = square > 0.0 ? static_cast<float> (1.0 / std::sqrt (square / n)) : 0.0f;
    for (auto& x : v)
        x = (x - static_cast<float> (mean)) * scale;
    return v;
}
} // namespace vl::art
