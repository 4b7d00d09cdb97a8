#include "plugin/VorlaneProcessor.h"
#include "tools/ChainOutputSpool.h"
#include "tools/Delivery.h"
#include "tools/DemoTrack.h"
#include "tools/Mastering.h"
#include "tools/OfflineRender.h"

#include <benchmark/benchmark.h>

// The tool's stages: the chain's render on one thread and on two, the
// delivery of its output, the spool's replay and whole masters, in wall time
// (the work spans threads).
namespace
{

using namespace vl::cli;

// The end of a pass that keeps nothing.
struct Discard : AudioStage
{
    bool push (const float* const*, int) override { return true; }
};

const AudioFile& demo (double seconds)
{
    static std::map<double, AudioFile> made;
    auto& file = made[seconds];
    if (file.sampleRate == 0.0)
        file = { makeDemoTrack (48000.0, seconds), 48000.0 };
    return file;
}

void everyModuleOn (VorlaneProcessor& processor)
{
    for (const char* id : { "eq_on", "de_on", "de_1_on", "rs_on", "bc_on", "mb_on", "tr_on", "sa_on", "st_on", "cl_on" })
        processor.setParameterPlain (id, 1.0f);
    processor.setParameterPlain ("mode", 1.0f);
}

// 30 s through the whole chain; Arg: threads (1: a watched render, 2: the split).
void BM_RenderChain30s48k (benchmark::State& state)
{
    BufferInput input (demo (30.0));
    VorlaneProcessor processor;
    everyModuleOn (processor);
    RenderRun run;
    if (state.range (0) == 1)
        run.afterEachBlock = [] {};
    for (auto _ : state)
    {
        Discard sink;
        juce::String error;
        if (! renderChain (processor, input, run, sink, error))
            state.SkipWithError (error.toRawUTF8());
    }
    state.SetItemsProcessed (state.iterations() * input.getLength());
}
BENCHMARK (BM_RenderChain30s48k)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime();

// 5 minutes of chain output delivered into a file as a lower OUTPUT's second
// pass delivers it (the measurement and the writer on a thread of their own);
// Arg 0: 24-bit WAV at 48 kHz, 1: 16-bit FLAC at 44.1 kHz (resampled, dithered).
void BM_DeliveryPass5min48k (benchmark::State& state)
{
    const auto& audio = demo (300.0).audio;
    Delivery delivery;
    if (state.range (0) == 1)
    {
        delivery.format = FileFormat::flac;
        delivery.bits = SampleBits::int16;
        delivery.sampleRate = 44100.0;
    }
    const auto target = juce::File::createTempFile (delivery.extension());
    for (auto _ : state)
    {
        OutputTries tries (target, delivery, delivery.rateFor (48000.0), 2);
        juce::String error;
        const bool delivered = tries.deliver (
            [&audio, &delivery] (AudioStage& file, juce::String&) {
                ProgrammeStages programme (delivery, { 48000.0, 2, audio.getNumSamples() }, -1.0f, nullptr, file);
                for (int start = 0; start < audio.getNumSamples(); start += 8192)
                {
                    const float* channels[] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
                    if (! programme.input().push (channels, std::min (8192, audio.getNumSamples() - start)))
                        return false;
                }
                return programme.input().finish();
            },
            true, error);
        if (! delivered)
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (tries.measured);
    }
    state.SetItemsProcessed (state.iterations() * audio.getNumSamples());
}
BENCHMARK (BM_DeliveryPass5min48k)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime();

// Reading 5 minutes of chain output back from the spool.
void BM_SpoolReplay5min48k (benchmark::State& state)
{
    const auto& audio = demo (300.0).audio;
    Discard first, again;
    ChainOutputSpool spool (juce::File::createTempFile (".wav"), 2, 48000.0, &first);
    for (int start = 0; start < audio.getNumSamples(); start += 8192)
    {
        const float* channels[] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
        spool.push (channels, std::min (8192, audio.getNumSamples() - start));
    }
    spool.finish();
    for (auto _ : state)
    {
        juce::String error;
        if (! spool.replay (again, {}, error))
            state.SkipWithError (error.toRawUTF8());
    }
    state.SetItemsProcessed (state.iterations() * audio.getNumSamples());
}
BENCHMARK (BM_SpoolReplay5min48k)->Unit (benchmark::kMillisecond)->UseRealTime();

// A whole master of the demo loop, Arg seconds long, delivered as 24-bit WAV.
void BM_MasterTrack (benchmark::State& state)
{
    BufferInput input (demo ((double) state.range (0)));
    const auto target = juce::File::createTempFile (".wav");
    for (auto _ : state)
    {
        const auto outcome = masterTrack (input, MasterOptions {}, target);
        if (! outcome.built)
            state.SkipWithError ("not built");
    }
    state.SetItemsProcessed (state.iterations() * input.getLength());
}
BENCHMARK (BM_MasterTrack)->Arg (30)->Arg (300)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);

} // namespace
