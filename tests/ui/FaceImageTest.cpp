// The face drawn offscreen against committed reference images.
//
// When the face changes on purpose, look at the new renders, then regenerate:
//     VORLANE_UPDATE_REFERENCES=1 build/tests/vorlane_tests --gtest_filter='FaceImage*'
// which rewrites tests/ui/references/*.png (commit them with the change).
#include "plugin/VorlaneProcessor.h"
#include "ui/FaceLayout.h"
#include "ui/FaceSnapshot.h"

#include <gtest/gtest.h>

namespace
{
// Mean absolute difference per channel (0-255), taken over 32 x 32-pixel tiles:
// the worst tile must stay under this. Re-rendering the same face gives 0; a key
// moved by 4 units or a text that changes gives several times this.
constexpr double kMaxTileDifference = 1.5;
constexpr int kTile = 32;

juce::File referenceFile (const juce::String& name)
{
    return juce::File (VORLANE_UI_REFERENCES).getChildFile (name + ".png");
}

struct TileDifference
{
    double mean = 0.0;
    juce::Point<int> at;
};

// The screen's own pages are checked by their own tests; here it is left out,
// so this compares the face, its controls and their texts.
TileDifference worstTileOutsideScreen (const juce::Image& a, const juce::Image& b, float scale)
{
    const auto screen = juce::Rectangle<float> (vl::ui::kScreen.x, vl::ui::kScreen.y, vl::ui::kScreen.w, vl::ui::kScreen.h)
                            .transformedBy (juce::AffineTransform::scale (scale))
                            .getSmallestIntegerContainer();
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    TileDifference worst;
    for (int ty = 0; ty < a.getHeight(); ty += kTile)
        for (int tx = 0; tx < a.getWidth(); tx += kTile)
        {
            double sum = 0.0;
            int count = 0;
            for (int y = ty; y < std::min (ty + kTile, a.getHeight()); ++y)
                for (int x = tx; x < std::min (tx + kTile, a.getWidth()); ++x)
                {
                    if (screen.contains (x, y))
                        continue;
                    const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
                    sum += std::abs (ca.getRed() - cb.getRed()) + std::abs (ca.getGreen() - cb.getGreen())
                         + std::abs (ca.getBlue() - cb.getBlue());
                    count += 3;
                }
            if (count > 0 && sum / count > worst.mean)
                worst = { sum / count, { tx, ty } };
        }
    return worst;
}

void checkAgainstReference (const juce::Image& render, const juce::String& name, float scale)
{
    const auto file = referenceFile (name);
    if (juce::SystemStats::getEnvironmentVariable ("VORLANE_UPDATE_REFERENCES", {}).isNotEmpty())
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (render, out)) << file.getFullPathName();
        return;
    }
    const auto reference = juce::ImageFileFormat::loadFrom (file);
    ASSERT_TRUE (reference.isValid()) << "no reference " << file.getFullPathName();
    ASSERT_EQ (reference.getBounds(), render.getBounds());
    const auto worst = worstTileOutsideScreen (render, reference, scale);
    EXPECT_LT (worst.mean, kMaxTileDifference) << name << ": the tile at pixel " << worst.at.toString() << " differs";
}

TEST (FaceImage, OverviewAtFullSize)
{
    VorlaneProcessor processor;
    checkAgainstReference (vl::ui::OffscreenFace (processor, -1).render (1.0f), "face-overview-1.0", 1.0f);
}

TEST (FaceImage, OverviewAtTheSmallestScale)
{
    VorlaneProcessor processor;
    checkAgainstReference (vl::ui::OffscreenFace (processor, -1).render (0.6f), "face-overview-0.6", 0.6f);
}

// A module page: assigned knobs and their labels, a page window, band keys, lit keys and strips.
TEST (FaceImage, EqPageWithSettings)
{
    VorlaneProcessor processor;
    for (const auto& [id, value] : { std::pair { "eq_on", 1.0f }, { "eq_hp_on", 1.0f }, { "eq_ls_g", 3.0f }, { "eq_b2_g", -4.5f },
                                     { "sa_on", 1.0f }, { "cl_on", 1.0f }, { "out", -6.0f }, { "mode", 1.0f } })
        processor.setParameterPlain (id, value);
    processor.requestChainOrder ({ 0, 6, 1, 2, 3, 4, 5, 7, 8 });
    checkAgainstReference (vl::ui::OffscreenFace (processor, 0).render (1.0f), "face-eq-1.0", 1.0f);
}
} // namespace
