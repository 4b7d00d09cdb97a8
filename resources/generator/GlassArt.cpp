#include "Artwork.h"
#include "Shading.h"
#include "ui/FaceLayout.h"

// The screen's glass: a faint sheen across the upper left and a bright hairline
// along the top edge, transparent elsewhere, so graphs underneath stay true.
namespace vl::art
{
juce::Image drawScreenGlass()
{
    const int w = static_cast<int> (ui::kScreen.w) * ui::kArtScale, h = static_cast<int> (ui::kScreen.h) * ui::kArtScale;
    Canvas canvas (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float fx = (static_cast<float> (x) + 0.5f) / static_cast<float> (w);
            const float fy = (static_cast<float> (y) + 0.5f) / static_cast<float> (h);
            // A diagonal band of reflected light from the upper left, ending in a soft edge.
            const float u = fx * 0.55f + fy * 0.45f;
            float sheen = 0.035f * smoothstep (0.42f, 0.18f, u) * smoothstep (0.0f, 0.08f, u);
            sheen += 0.10f * std::exp (-static_cast<float> (y) / 1.5f); // the top edge catches the light
            canvas.at (x, y) = Pixel::of ({ 1.0f, 1.0f, 1.0f }, sheen);
        }
    return canvas.toImage (false);
}
} // namespace vl::art
