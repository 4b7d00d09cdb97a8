/*
 * Keeps an off-screen Screen in step with a processor while it renders, then turns it into an
 * image. afterBlock() ticks the screen whenever enough new samples have gone by, and draw() comes
 * last, once the audio is through.
 */
#include "tools/OverviewPicture.h"

#include "plugin/VorlaneProcessor.h"
#include "ui/Screen.h"
#include "ui/ScreenAnalyser.h"

namespace vl::cli
{

OverviewPicture::OverviewPicture (VorlaneProcessor& p) : processor (p), screen (std::make_unique<ui::Screen> (p))
{
    screen->setSize (904, 476);
    screen->setVisible (true);
    screen->averageWholeRun();
}

OverviewPicture::~OverviewPicture() = default;

void OverviewPicture::afterBlock()
{
    const int64_t processed = processor.getSamplesProcessed();
    // The first call only records where counting starts; an analysis takes a later call.
    if (lastAnalysedAt < 0)
        lastAnalysedAt = processed;
    // Back-to-back windows of the analyser's length cover every sample once.
    if (processed - lastAnalysedAt >= ui::ScreenAnalyser::kSize)
    {
        screen->tick();
        lastAnalysedAt = processed;
        analysed = true;
    }
}

juce::Image OverviewPicture::draw()
{
    if (! analysed) // a file shorter than one window
        screen->tick();
    return screen->createComponentSnapshot (screen->getLocalBounds(), true, 2.0f);
}

} // namespace vl::cli
