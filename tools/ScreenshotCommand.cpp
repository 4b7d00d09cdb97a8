/*
 * Renders one page of the plug-in's face off screen and writes it as a PNG. The command line is
 * parsed first, so a bad page name or scale ends the command before the demo track is made. That
 * track then passes through one processor twice: its audio is analysed by listenTo, and its last
 * seconds are played in short steps with a face refresh after each. The image is rendered once,
 * after the last step.
 */
#include "tools/Commands.h"

#include "plugin/VorlaneProcessor.h"
#include "tools/CommandLine.h"
#include "tools/DemoTrack.h"
#include "tools/Mastering.h"
#include "ui/FaceSnapshot.h"
#include "ui/PageModel.h"

#include <iostream>

namespace vl::cli
{

namespace
{
constexpr double kDemoRate = 48000.0;
constexpr double kDemoSeconds = 24.0;
constexpr double kListenFromSeconds = 2.0;
constexpr double kPlayAfterSeconds = 6.0; // enough for the meters' short-term windows
constexpr double kRefreshSeconds = 0.033;  // the window's refresh, in audio time

// Names match without regard to case, and the error message lists them in this order.
const std::pair<const char*, int> kPages[] = {
    { "overview", ui::kOverviewPage }, { "eq", 0 }, { "dyneq", 1 }, { "resonance", 2 }, { "buscomp", 3 },
    { "multiband", 4 }, { "transient", 5 }, { "saturation", 6 }, { "stereo", 7 }, { "clipper", 8 },
    { "library", ui::kLibraryPage },
};

// There is no return after failWith, so this relies on failWith not coming back.
int pageNamed (const juce::String& name)
{
    juce::StringArray names;
    for (const auto& [pageName, page] : kPages)
    {
        if (name.equalsIgnoreCase (pageName))
            return page;
        names.add (pageName);
    }
    failWith ("--page needs one of " + names.joinIntoString (", ") + ", got '" + name + "'");
}

float parseScale (const juce::String& text)
{
    const auto trimmed = text.trim();
    const float scale = trimmed.getFloatValue();
    // getFloatValue reads only the leading number, so "2x" would pass as 2; the character check
    // rejects that, as well as signs and exponents.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || scale < 0.25f || scale > 4.0f)
        failWith ("--scale needs a number from 0.25 to 4, got '" + text + "'");
    return scale;
}
} // namespace

void screenshotCommand (const CommandLine& cl)
{
    if (cl.positional.size() != 1)
        failWith ("screenshot needs one output file (try vorlane screenshot --help)");
    const int page = pageNamed (cl.last ("--page", "overview"));
    const float scale = parseScale (cl.last ("--scale", "1"));
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (cl.positional[0]);
    checkOutputsOrFail ({}, { file }, true);

    // The demo track heard by LISTEN, then played on with the window open, so the
    // meters and the screen have something to show.
    AudioFile demo;
    demo.sampleRate = kDemoRate;
    demo.audio = makeDemoTrack (kDemoRate, kDemoSeconds);
    BufferInput input (demo);
    VorlaneProcessor processor;
    juce::String error; // a buffer in memory reads without fail
    listenTo (processor, input, kListenFromSeconds, error);
    ui::OffscreenFace face (processor, page);
    const int tick = (int) (kDemoRate * kRefreshSeconds);
    // Starts at sample 864000 (48000 * 18) and moves on by about 1584 samples a step; std::min
    // cuts the last step off at the end of the track.
    for (int from = (int) (kDemoRate * (kDemoSeconds - kPlayAfterSeconds)); from < demo.audio.getNumSamples(); from += tick)
    {
        play (processor, input, from, std::min (from + tick, demo.audio.getNumSamples()), error);
        face.refresh();
    }

    const auto image = face.render (scale);
    writePngOrFail (file, image);
    std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")" << std::endl;
}

} // namespace vl::cli
