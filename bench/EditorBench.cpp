#include "ArtworkData.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/DemoTrack.h"
#include "ui/FaceLayout.h"
#include "ui/Images.h"
#include "ui/Panel.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kTickSamples = 1584; // 33 ms of audio at 48 kHz

// The message thread's share of an open editor: the 33 ms refresh (the screen's
// analyser and meters included), then the paint of what it marked dirty, as a
// window would paint it (into a bitmap, clipped to the dirty area), at the
// display scale `scale`.
struct OpenEditor
{
    explicit OpenEditor (float scale)
        : canvas (juce::Image::RGB, juce::roundToInt (1280.0f * scale), juce::roundToInt (800.0f * scale), true),
          pixelScale (scale)
    {
        processor.setPlayConfigDetails (2, 2, kRate, 512);
        processor.prepareToPlay (kRate, 512);
        panel.setVisible (true); // shown: the screen analyses every tick
        paint (panel.getLocalBounds()); // composes the face plate, as the first paint does
    }

    void paint (juce::Rectangle<int> area)
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (pixelScale));
        g.reduceClipRegion (area);
        panel.paintEntireComponent (g, false);
    }

    juce::Rectangle<int> childBounds (const char* id) { return panel.findChildWithID (id)->getBounds(); }

    juce::ScopedJuceInitialiser_GUI gui;
    VorlaneProcessor processor;
    vl::ui::Panel panel { processor };
    juce::Image canvas;
    float pixelScale;
};

void BM_EditorTickIdle (benchmark::State& state)
{
    OpenEditor editor (1.0f);
    for (auto _ : state)
        editor.panel.refresh();
}
BENCHMARK (BM_EditorTickIdle)->Unit (benchmark::kMicrosecond);

// While LISTEN records, every tick changes the status text, may blink the LISTEN
// key and the HEARD lamp, and the screen redraws: the refresh and those repaints.
void BM_EditorTickCapturing (benchmark::State& state)
{
    static const auto track = vl::cli::makeDemoTrack (kRate, 8.0);
    OpenEditor editor ((float) state.range (0) / 10.0f);
    const auto dirty = { editor.childBounds ("status"), editor.childBounds ("listen"), editor.childBounds ("lampHEARD"),
                         editor.childBounds ("screen") };
    editor.processor.startListen (false);
    juce::AudioBuffer<float> block (2, kTickSamples);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, track, ch, position, kTickSamples);
        position = (position + kTickSamples) % (track.getNumSamples() - kTickSamples);
        editor.processor.processBlock (block, midi);
        if (editor.processor.getCaptureState() != VorlaneProcessor::kCapturing)
            editor.processor.startListen (false);
        state.ResumeTiming();

        editor.panel.refresh();
        for (const auto& area : dirty)
            editor.paint (area);
    }
}
BENCHMARK (BM_EditorTickCapturing)->Arg (10)->Arg (6)->Unit (benchmark::kMicrosecond);

// The refresh with PRESETS open on a folder of 40 presets. Counter: the slowest
// tick, the one that rescans the folder when the message thread does the scan.
void BM_EditorTickPresets (benchmark::State& state)
{
    OpenEditor editor (1.0f);
    const auto folder = juce::File::createTempFile ("vorlane-bench-presets");
    folder.createDirectory();
    editor.processor.setPresetFolder (folder);
    for (int i = 0; i < 40; ++i)
        editor.processor.savePreset ("Preset " + juce::String (i + 1));
    editor.panel.setPage (vl::ui::kLibraryPage);

    double slowestUs = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        editor.panel.refresh();
        slowestUs = std::max (slowestUs, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6);
    }
    state.counters["slowestUs"] = slowestUs;
    folder.deleteRecursively();
}
BENCHMARK (BM_EditorTickPresets)->Unit (benchmark::kMicrosecond);

// A paint of the whole face (the window uncovered or first shown).
void BM_EditorFullPaint (benchmark::State& state)
{
    OpenEditor editor ((float) state.range (0) / 10.0f);
    for (auto _ : state)
        editor.paint (editor.panel.getLocalBounds());
}
BENCHMARK (BM_EditorFullPaint)->Arg (10)->Arg (6)->Unit (benchmark::kMicrosecond);

size_t bytesOf (const juce::Image& image)
{
    if (! image.isValid())
        return 0;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return (size_t) pixels.lineStride * (size_t) pixels.height;
}

// Opening the editor with the artwork already decoded (a second window, or one
// reopened within a few seconds), with its first full paint. Counters: the
// decoded artwork (shared by every open window through the image cache) and
// the face plate each window composes at its display scale.
void BM_EditorOpen (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VorlaneProcessor processor;
    const float scale = (float) state.range (0) / 10.0f;
    juce::Image canvas (juce::Image::RGB, juce::roundToInt (1280.0f * scale), juce::roundToInt (800.0f * scale), true);

    juce::Array<juce::Image> artwork;
    size_t artworkBytes = 0;
    for (int i = 0; i < ArtworkData::namedResourceListSize; ++i)
    {
        const auto image = vl::ui::loadImage (juce::String (ArtworkData::namedResourceList[i]).dropLastCharacters (4));
        artworkBytes += bytesOf (image);
        artwork.add (image); // held, so the cache keeps them decoded
    }

    for (auto _ : state)
    {
        vl::ui::Panel panel (processor);
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, false);
    }
    state.counters["artworkMB"] = (double) artworkBytes / (1024.0 * 1024.0);
    state.counters["plateMB"] = (double) bytesOf (canvas) / (1024.0 * 1024.0);
}
BENCHMARK (BM_EditorOpen)->Arg (10)->Arg (6)->Unit (benchmark::kMillisecond);

} // namespace
