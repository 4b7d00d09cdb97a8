#pragma once

#include "Raster.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Geometry and light shared by every piece of artwork: one light over the upper
// left of the face, so shadows, bevels and reflections agree across images.
namespace vl::art
{
constexpr float kPi = 3.14159265358979f;

struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline float dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 normalised (Vec3 v)
{
    const float len = std::sqrt (dot (v, v));
    return len > 0.0f ? Vec3 { v.x / len, v.y / len, v.z / len } : Vec3 { 0.0f, 0.0f, 1.0f };
}

inline float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float smoothstep (float e0, float e1, float x)
{
    const float t = clamp01 ((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
inline float lerp (float a, float b, float t) { return a + (b - a) * t; }

// Towards the light (x right, y down, z out of the face).
inline const Vec3 kLight = normalised ({ -0.36f, -0.62f, 0.70f });
// Where shadows fall, per unit of height above the face.
inline const float kShadowDx = -kLight.x / kLight.z;
inline const float kShadowDy = -kLight.y / kLight.z;

// Surface normal of a height field with slopes dh/dx, dh/dy.
inline Vec3 normalFromSlope (float sx, float sy) { return normalised ({ -sx, -sy, 1.0f }); }

// Diffuse light relative to a flat surface (1 on the face plane).
inline float relief (Vec3 n) { return std::max (0.0f, dot (n, kLight)) / kLight.z; }

// Blinn-Phong highlight for a viewer straight in front.
inline float specular (Vec3 n, float shininess)
{
    const Vec3 h = normalised ({ kLight.x, kLight.y, kLight.z + 1.0f });
    return std::pow (std::max (0.0f, dot (n, h)), shininess);
}

// Brightness that polished metal reflects along normal n: the bright ceiling
// and the light above, the dark room behind the viewer, the desk below.
float environment (Vec3 n);

// Signed distance to a rounded rectangle in pixels (negative inside) and its
// outward gradient.
struct Distance
{
    float d = 0.0f, gx = 0.0f, gy = 0.0f;
};
Distance roundedRect (float px, float py, float x0, float y0, float x1, float y1, float radius);
Distance circle (float px, float py, float cx, float cy, float radius);

// Area of a pixel covered by a shape at signed distance d (in pixels).
inline float coverage (float d) { return clamp01 (0.5f - d); }

// Fraction of a soft shadow under a straight edge at signed distance d, blur sigma.
inline float softShadow (float d, float sigma) { return 0.5f * std::erfc (d / (sigma * 1.41421356f)); }

// Deterministic noise.
std::uint32_t hash (std::uint32_t a, std::uint32_t b, std::uint32_t seed);
inline float hashSigned (std::uint32_t a, std::uint32_t b, std::uint32_t seed)
{
    return static_cast<float> (hash (a, b, seed) & 0xffffffu) / 8388607.5f - 1.0f;
}

// n values of white noise smoothed by `passes` box blurs of the given radius
// (wrapping), scaled to unit standard deviation: streaks along a row.
std::vector<float> smoothNoise (int n, std::uint32_t seed, int radius, int passes = 3);
} // namespace vl::art
