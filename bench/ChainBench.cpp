/*
 * Measures the cost of the complete plug-in processor, driven the way a host drives it: set
 * parameters, declare the layout and rate, prepare, then process consecutive blocks. The demo
 * track is made once and shared by both arguments, and the loop replays it from the start when it
 * runs out. One processor lives through all iterations of a run, so its state carries on from
 * block to block.
 */
#include "plugin/VorlaneProcessor.h"
#include "tools/DemoTrack.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The whole processor in host blocks of 512 on the demo track; arg 1 switches
// all nine modules on (Self-master, typical settings), arg 0 leaves them off.
void BM_FullChain (benchmark::State& state)
{
    static const auto track = vl::cli::makeDemoTrack (kRate, 8.0);
    const bool allOn = state.range (0) != 0;

    VorlaneProcessor processor;
    if (allOn)
    {
        // Values are in each parameter's own units, not normalised to 0...1, hence entries such as
        // -22 and 115.
        const std::pair<const char*, float> settings[] = {
            { "mode", 1.0f },     { "eq_on", 1.0f },     { "de_on", 1.0f },    { "rs_on", 1.0f },    { "bc_on", 1.0f },
            { "mb_on", 1.0f },    { "tr_on", 1.0f },     { "sa_on", 1.0f },    { "st_on", 1.0f },    { "cl_on", 1.0f },
            { "eq_hp_on", 1.0f }, { "eq_ls_g", 1.5f },   { "eq_b2_g", -2.0f }, { "eq_hs_g", 2.0f },  { "de_1_on", 1.0f },
            { "de_2_on", 1.0f },  { "rs_depth", 5.0f },  { "bc_thr", -22.0f }, { "mb_lo_thr", -26.0f },
            { "mb_mi_thr", -28.0f }, { "mb_hi_thr", -30.0f }, { "tr_la", 20.0f }, { "tr_ha", 10.0f },
            { "sa_drive", 4.0f }, { "sa_mix", 40.0f },   { "st_wh", 115.0f },  { "cl_drive", 3.0f },
        };
        for (const auto& [id, value] : settings)
            processor.setParameterPlain (id, value);
    }
    processor.setPlayConfigDetails (2, 2, kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);

    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    int pos = 0;
    for (auto _ : state)
    {
        // Wraps before copying, so a block never reads past the end. A track of 384000 samples
        // gives exactly 750 blocks.
        if (pos + kBlock > track.getNumSamples())
            pos = 0;
        // processBlock works in place, so the input is copied in afresh each time; the copy is
        // included in the timing.
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, track, ch, pos, kBlock);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        pos += kBlock;
    }
    // A block lasts 512 / 48000 s, about 10.67 ms. If it takes 0.1067 ms to process, the counter
    // below reads 100.
    state.SetItemsProcessed (state.iterations() * kBlock);
    // Seconds of audio per second of processing on this one core.
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations() * kBlock / kRate,
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK (BM_FullChain)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

} // namespace
