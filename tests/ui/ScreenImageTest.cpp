#include "ui/Screen.h"
#include "ui/ScreenLayout.h"
#include "ui/ScreenTestSupport.h"

#include <gtest/gtest.h>

// The screen's pages drawn from a processor that has mastered the demo track,
// compared with committed pictures by mean pixel difference. To look at every
// page at scale 1 and 0.6, set VORLANE_SCREEN_PICTURES to a folder; to accept a
// deliberate change of look, set VORLANE_UPDATE_SCREEN_REFERENCES=1 and commit
// the rewritten files in tests/ui/references.
namespace
{
const juce::File kReferences { VORLANE_SCREEN_REFERENCES };
constexpr double kMaxMeanDifference = 1.5; // of 255: text antialiasing and meter digits may move a little

class ScreenImages : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = vl::test::makeMasteredDemoProcessor().release(); }
    static void TearDownTestSuite()
    {
        processor->presetFolder().deleteRecursively();
        delete processor;
        processor = nullptr;
    }

    static void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    static VorlaneProcessor* processor;
};

VorlaneProcessor* ScreenImages::processor = nullptr;

const struct
{
    int page, band;
    const char* name;
    bool compared; // a reference is committed for it
} kPages[] = { { -1, 0, "overview", true }, { 0, 3, "eq", true }, { 1, 0, "dynamic-eq", true },
               { 2, 0, "resonance", false }, { 3, 0, "bus-comp", true }, { 4, 1, "multiband", false },
               { 5, 0, "transient", false }, { 6, 0, "saturation", true }, { 7, 0, "stereo", false },
               { 8, 0, "clipper", false }, { 99, 0, "library", true } };

TEST_F (ScreenImages, PagesMatchTheirReferences)
{
    const bool update = juce::SystemStats::getEnvironmentVariable ("VORLANE_UPDATE_SCREEN_REFERENCES", {}) == "1";
    const auto pictures = juce::SystemStats::getEnvironmentVariable ("VORLANE_SCREEN_PICTURES", {});
    for (const auto& p : kPages)
    {
        const auto image = vl::test::renderScreen (*processor, p.page, p.band, 1.0f);
        if (pictures.isNotEmpty())
        {
            const juce::File folder (pictures);
            folder.createDirectory();
            writePng (image, folder.getChildFile (juce::String (p.name) + ".png"));
            writePng (vl::test::renderScreen (*processor, p.page, p.band, 0.6f), folder.getChildFile (juce::String (p.name) + "-0.6.png"));
        }
        if (! p.compared)
            continue;
        const auto reference = kReferences.getChildFile (juce::String (p.name) + ".png");
        if (update)
        {
            writePng (image, reference);
            continue;
        }
        const auto expected = juce::ImageFileFormat::loadFrom (reference);
        EXPECT_TRUE (expected.isValid()) << "missing " << reference.getFullPathName();
        if (expected.isValid())
        {
            EXPECT_LT (vl::test::meanPixelDifference (image, expected), kMaxMeanDifference) << p.name;
        }
    }
}

// The demo's kicks drive the vector scope past its edge; those samples sit on
// the outline's inside, not in the margin around it (nor on the "M").
TEST_F (ScreenImages, VectorScopeStaysInsideItsOutline)
{
    const auto image = vl::test::renderScreen (*processor, 7, 0, 1.0f);
    const auto graph = vl::ui::ScreenLayout {}.graph;
    const auto square = graph.withWidth (graph.getHeight()).toNearestInt();
    // A pixel of the 2-px margin outside the outline, against the glass 4 px
    // further out (the glass has a gradient, nothing is drawn there).
    int marked = 0;
    const auto check = [&] (int x, int y, int dx, int dy)
    {
        const float lift = image.getPixelAt (x, y).getBrightness() - image.getPixelAt (x + 4 * dx, y + 4 * dy).getBrightness();
        marked += lift > 0.04f ? 1 : 0;
    };
    for (int i = 0; i < 2; ++i)
    {
        for (int x = square.getX(); x < square.getRight(); ++x)
        {
            check (x, square.getY() + i, 0, -1);
            check (x, square.getBottom() - 1 - i, 0, 1);
        }
        for (int y = square.getY(); y < square.getBottom(); ++y)
        {
            check (square.getX() + i, y, -1, 0);
            check (square.getRight() - 1 - i, y, 1, 0);
        }
    }
    EXPECT_EQ (marked, 0);
}
} // namespace
