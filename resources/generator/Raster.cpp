/*
 * Holds artwork as premultiplied float pixels, row by row, composites or fades them in place, and
 * converts them to an 8-bit JUCE image as the last step.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>

namespace vl::art
{
// Pixels start as transparent black.
Canvas::Canvas (int width, int height) : w (width), h (height), pixels (static_cast<size_t> (width * height)) {}

void Canvas::drawOver (const Canvas& top)
{
    // Both canvases are walked with one index, so the sizes must match; jassert checks this in
    // debug builds only.
    jassert (top.w == w && top.h == h);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = top.pixels[i].over (pixels[i]);
}

void Canvas::fade (float k)
{
    for (auto& p : pixels)
        p = p.scaled (k);
}

static juce::uint8 toByte (float v)
{
    // Clamping comes first because highlights can exceed 1. A value of 0.5 becomes 128.
    return static_cast<juce::uint8> (std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f));
}

juce::Image Canvas::toImage (bool opaque) const
{
    juce::Image image (opaque ? juce::Image::RGB : juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const Pixel& p = at (x, y);
            if (opaque)
            {
                reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x, y))
                    ->setARGB (255, toByte (p.r), toByte (p.g), toByte (p.b));
                continue;
            }
            // Premultiplied bytes: colour never above alpha.
            const juce::uint8 a = toByte (p.a);
            // With alpha 0.5, stored as 128, a channel of 0.8 is cut from 204 to 128.
            const auto channel = [a] (float v) { return std::min (toByte (v), a); };
            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                ->setARGB (a, channel (p.r), channel (p.g), channel (p.b));
        }
    return image;
}
} // namespace vl::art
