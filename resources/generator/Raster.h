#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// Float pixels the artwork is shaded in, before it becomes an 8-bit juce::Image.
namespace vl::art
{
struct Rgb
{
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

constexpr Rgb rgb (std::uint32_t hex)
{
    return { static_cast<float> ((hex >> 16) & 0xff) / 255.0f, static_cast<float> ((hex >> 8) & 0xff) / 255.0f,
             static_cast<float> (hex & 0xff) / 255.0f };
}

inline Rgb operator* (Rgb c, float k) { return { c.r * k, c.g * k, c.b * k }; }
inline Rgb operator* (Rgb a, Rgb b) { return { a.r * b.r, a.g * b.g, a.b * b.b }; }
inline Rgb operator+ (Rgb a, Rgb b) { return { a.r + b.r, a.g + b.g, a.b + b.b }; }
inline Rgb mix (Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }

// Premultiplied colour.
struct Pixel
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    static Pixel opaque (Rgb c) { return { c.r, c.g, c.b, 1.0f }; }
    static Pixel of (Rgb c, float alpha) { return { c.r * alpha, c.g * alpha, c.b * alpha, alpha }; }
    Pixel scaled (float k) const { return { r * k, g * k, b * k, a * k }; }
    Pixel over (Pixel below) const
    {
        const float k = 1.0f - a;
        return { r + below.r * k, g + below.g * k, b + below.b * k, a + below.a * k };
    }
};

class Canvas
{
public:
    Canvas (int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    Pixel& at (int x, int y) { return pixels[static_cast<size_t> (y * w + x)]; }
    const Pixel& at (int x, int y) const { return pixels[static_cast<size_t> (y * w + x)]; }

    // Source-over of a canvas of the same size.
    void drawOver (const Canvas& top);
    // Every pixel's colour and alpha times k.
    void fade (float k);

    // 8-bit image; `opaque` makes an RGB image (no alpha channel, smaller PNG).
    juce::Image toImage (bool opaque) const;

private:
    int w, h;
    std::vector<Pixel> pixels;
};

// Shades every pixel of `canvas` from `shader (x, y)` in pixel coordinates,
// averaging n x n samples per pixel (anti-aliasing for shapes with hard edges).
template <typename Shader>
void shadeSupersampled (Canvas& canvas, int n, Shader&& shader)
{
    const float step = 1.0f / static_cast<float> (n);
    const float weight = step * step;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
        {
            Pixel sum;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                {
                    const Pixel p = shader (static_cast<float> (x) + (static_cast<float> (i) + 0.5f) * step,
                                            static_cast<float> (y) + (static_cast<float> (j) + 0.5f) * step);
                    sum = { sum.r + p.r, sum.g + p.g, sum.b + p.b, sum.a + p.a };
                }
            canvas.at (x, y) = sum.scaled (weight);
        }
}
} // namespace vl::art
