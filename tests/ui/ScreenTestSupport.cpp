/*
 * Supplies the screen tests with a processor full of finished material and with images of the
 * screen. The demo track is mastered through the processor first, then the presets are saved, so a
 * later render finds both in place. Rendering builds a short-lived screen on that processor, ticks
 * it and takes a snapshot; the pixel comparison turns two such images into one number.
 */
#include "ui/ScreenTestSupport.h"

#include "tools/DemoTrack.h"
#include "tools/Mastering.h"

#include "support/ToolRuns.h"
#include "ui/Screen.h"

namespace vl::test
{

juce::File freshTempFolder (const juce::String& stem)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (stem + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

std::unique_ptr<VorlaneProcessor> makeMasteredDemoProcessor()
{
    cli::AudioFile demo;
    demo.sampleRate = 48000.0;
    demo.audio = cli::makeDemoTrack (demo.sampleRate, 24.0);
    cli::MasterOptions options;
    options.mode = 1;
    auto processor = std::make_unique<VorlaneProcessor>();
    // The processor is lent as a raw pointer; ownership stays here and goes to the caller.
    masterInMemory (demo, options, processor.get());

    // Eight presets of its own, away from the user's documents; the second one loaded.
    const auto folder = freshTempFolder ("vorlane-screen-presets");
    folder.createDirectory();
    processor->setPresetFolder (folder);
    for (const char* name : { "Club master", "Deep night", "Dub chords", "Loud single", "Minimal loop", "Radio edit",
                              "Soft pads", "Warm draft" })
        processor->savePreset (name);
    processor->loadPreset ("Deep night");
    return processor;
}

juce::Image renderScreen (VorlaneProcessor& processor, int page, int band, float scale, int ticks)
{
    ui::Screen screen (processor);
    screen.setSize (904, 476);
    screen.setVisible (true);
    screen.setPage (page);
    screen.setBand (band);
    screen.tick();
    processor.waitForPresetScan(); // the library page's list comes from the lister's thread
    // Counting starts at 1 because of the tick before the wait: ticks = 3 gives 1 + 2.
    for (int i = 1; i < ticks; ++i)
        screen.tick();
    return screen.createComponentSnapshot (screen.getLocalBounds(), true, scale);
}

double meanPixelDifference (const juce::Image& a, const juce::Image& b)
{
    // The loops below index both images by the bounds of the first, so unequal sizes must leave
    // here.
    if (a.getBounds() != b.getBounds())
        return 255.0;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            sum += std::abs (ca.getRed() - cb.getRed()) + std::abs (ca.getGreen() - cb.getGreen())
                   + std::abs (ca.getBlue() - cb.getBlue()) + std::abs (ca.getAlpha() - cb.getAlpha());
        }
    // Four channels per pixel: in a 2 x 1 image, one channel off by 8 gives 8 / (4 * 2 * 1) = 1.
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

} // namespace vl::test
