#include "plugin/VorlaneProcessor.h"
#include "tools/DemoTrack.h"
#include "ui/Screen.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// A processor with every module on that has played 4 s of the demo track, so
// the rings, meters and readouts hold music.
std::unique_ptr<VorlaneProcessor> playedProcessor()
{
    auto processor = std::make_unique<VorlaneProcessor>();
    for (const char* id : { "mode", "eq_on", "de_on", "rs_on", "bc_on", "mb_on", "tr_on", "sa_on", "st_on", "cl_on",
                            "de_1_on", "de_2_on", "eq_hp_on" })
        processor->setParameterPlain (id, 1.0f);
    processor->setParameterPlain ("eq_b2_g", -2.0f);
    processor->setPlayConfigDetails (2, 2, kRate, kBlock);
    processor->prepareToPlay (kRate, kBlock);
    auto track = vl::cli::makeDemoTrack (kRate, 4.0);
    juce::MidiBuffer midi;
    for (int start = 0; start + kBlock <= track.getNumSamples(); start += kBlock)
    {
        juce::AudioBuffer<float> block (track.getArrayOfWritePointers(), 2, start, kBlock);
        processor->processBlock (block, midi);
    }
    return processor;
}

// One 33 ms tick of the screen on page state.range(0) (-1 overview, 0-8 the
// modules): parameter copy, the analyser (two FFT pairs on the overview, one
// elsewhere), nodes. Arg 1 = 0 hides the screen: the tick then analyses nothing.
void BM_ScreenTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto processor = playedProcessor();
    vl::ui::Screen screen (*processor);
    screen.setSize (904, 476);
    screen.setVisible (state.range (1) != 0);
    screen.setPage ((int) state.range (0));
    for (auto _ : state)
        screen.tick();
}

// Drawing the page (what the repaint after a tick costs), at scale 1.
void BM_ScreenPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto processor = playedProcessor();
    vl::ui::Screen screen (*processor);
    screen.setSize (904, 476);
    screen.setVisible (true);
    screen.setPage ((int) state.range (0));
    screen.tick();
    juce::Image image (juce::Image::ARGB, 904, 476, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        screen.paintEntireComponent (g, true);
    }
}

void pages (benchmark::internal::Benchmark* b, bool withHidden)
{
    for (int page = -1; page <= 8; ++page)
        b->Args ({ page, 1 });
    if (withHidden)
        b->Args ({ -1, 0 });
}

BENCHMARK (BM_ScreenTick)->Apply ([] (auto* b) { pages (b, true); })->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ScreenPaint)->Apply ([] (auto* b) { pages (b, false); })->Unit (benchmark::kMicrosecond);

} // namespace
