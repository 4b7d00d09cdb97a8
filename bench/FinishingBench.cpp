#include "core/LoudnessPlan.h"
#include "core/ProgrammeMeter.h"
#include "dsp/FinishingLimiter.h"
#include "tools/DemoTrack.h"
#include "tools/Finishing.h"
#include "tools/Mastering.h"
#include "tools/Measurement.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The demo track as SELF-MASTER leaves it: true peak at -3 dBTP.
juce::AudioBuffer<float> selfMastered (double seconds)
{
    auto track = vl::cli::makeDemoTrack (kRate, seconds);
    vl::ProgrammeMeter meter (kRate, 2);
    meter.process (track.getArrayOfReadPointers(), track.getNumSamples());
    track.applyGain ((float) std::pow (10.0, (-3.0 - meter.measurement().truePeakDb) / 20.0));
    return track;
}

// Decorrelated noise 12 dB over the ceiling on every peak: the detector and
// the gain work on every sample.
juce::AudioBuffer<float> loudNoise (double seconds)
{
    juce::AudioBuffer<float> noise (2, (int) (seconds * kRate));
    std::mt19937 rng (9);
    std::normal_distribution<float> normal (0.0f, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, normal (rng));
    return noise;
}

// CPU per second of 48 kHz stereo audio in 512-sample calls, the limiter at a
// -1 dBTP ceiling. Arg 0: the self-mastered demo raised 2.6 dB (-14 LUFS,
// light limiting); 1: raised 7.6 dB (-9 LUFS, heavy); 2: loud noise.
void BM_FinishingLimiter (benchmark::State& state)
{
    static const auto demo = selfMastered (16.0);
    static const auto noise = loudNoise (4.0);
    const double gains[] = { 2.6, 7.6, 0.0 };
    const auto& source = state.range (0) == 2 ? noise : demo;

    vl::dsp::FinishingLimiter limiter;
    limiter.settings = { gains[state.range (0)], -1.0 };
    limiter.prepare (kRate, kBlock);
    juce::AudioBuffer<float> block (2, kBlock);
    int pos = 0;
    for (auto _ : state)
    {
        if (pos + kBlock > source.getNumSamples())
            pos = 0;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, source, ch, pos, kBlock);
        limiter.process (block.getWritePointer (0), block.getWritePointer (1), kBlock);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        pos += kBlock;
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
    // Seconds of processing per second of audio (shown with an SI prefix: 2m is 2 ms).
    state.counters["per_audio_s"] = benchmark::Counter ((double) state.iterations() * kBlock / kRate,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_FinishingLimiter)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

// The whole loudness plan of a 5-minute self-mastered programme to -14 and to
// -9 LUFS at -1 dBTP, from its own loudness unmeasured: every pass it makes
// over the programme, the finished one kept in a buffer as the tool would.
void BM_LoudnessPlan (benchmark::State& state)
{
    static const auto programme = selfMastered (300.0);
    const double target = state.range (0) == 0 ? -14.0 : -9.0;
    juce::AudioBuffer<float> finished (2, programme.getNumSamples());
    int renders = 0;
    for (auto _ : state)
    {
        vl::BufferSource source (programme.getArrayOfReadPointers(), 2, programme.getNumSamples(), kRate);
        const auto plan = vl::planLoudness (source, { target, -1.0 }, {},
                                            [&finished] (const float* const* channels, int numChannels, int64_t position, int frames) {
                                                for (int ch = 0; ch < numChannels; ++ch)
                                                    finished.copyFrom (ch, (int) position, channels[ch], frames);
                                            });
        renders = plan.renders;
        benchmark::DoNotOptimize (finished.getReadPointer (0));
    }
    state.counters["renders"] = renders;
}
BENCHMARK (BM_LoudnessPlan)->DenseRange (0, 1)->Unit (benchmark::kMillisecond)->Iterations (2);

// What finishing adds to a master's delivery of a 5-minute programme, as 16-bit
// 44.1 kHz written to a file: arg 0 delivers and measures it as master does
// without finishing; 1 and 2 finish it to -14 and -9 LUFS at -1 dBTP instead
// (conversion, the spool, plan, grid, measurement). Wall time: the
// measurement and the writer run beside the limiter.
void BM_Delivery (benchmark::State& state)
{
    static const auto programme = selfMastered (300.0);
    vl::cli::Delivery delivery;
    delivery.bits = vl::cli::SampleBits::int16;
    delivery.sampleRate = 44100.0;
    vl::cli::FinishingRequest request;
    if (state.range (0) != 0)
        request.target = vl::cli::FinishingTarget { {}, { state.range (0) == 1 ? -14.0 : -9.0, -1.0 } };
    const auto target = juce::File::createTempFile (".wav");
    const auto render = [] (vl::cli::AudioStage& into, juce::String&) {
        for (int start = 0; start < programme.getNumSamples(); start += 8192)
        {
            const float* channels[] = { programme.getReadPointer (0, start), programme.getReadPointer (1, start) };
            if (! into.push (channels, std::min (8192, programme.getNumSamples() - start)))
                return false;
        }
        return into.finish();
    };
    for (auto _ : state)
    {
        vl::cli::OutputTries tries (target, delivery, delivery.sampleRate, 2);
        vl::cli::ChainPasses chain (render, target, kRate, false, false);
        vl::cli::DeliveryRecords records;
        juce::String error;
        if (! vl::cli::deliverRender (chain, { kRate, 2, programme.getNumSamples() }, 0.0f, {}, request, tries, records, {}, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (tries.measured);
    }
}
BENCHMARK (BM_Delivery)->DenseRange (0, 2)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();

} // namespace

namespace
{

// A whole `master` of a 5-minute track in SELF-MASTER, as the tool runs it
// (LISTEN, the build, the render, the delivery as 24-bit WAV): arg 0 as it was
// before finishing (the whole-file peak check included, which renders again
// when the file peaks over what LISTEN heard), 1 and 2 finished to -14 and -9
// LUFS at -1 dBTP, 3 with one render and no finishing (--as-plugin): what
// finishing adds to the rest of the work. Wall time: the build runs on the worker thread.
void BM_MasterFinishing (benchmark::State& state)
{
    static const vl::cli::AudioFile track = [] {
        vl::cli::AudioFile file;
        file.sampleRate = kRate;
        file.audio = vl::cli::makeDemoTrack (kRate, 300.0);
        return file;
    }();
    vl::cli::BufferInput input (track);
    const auto output = juce::File::createTempFile (".wav");
    vl::cli::MasterOptions options;
    options.mode = 1;
    options.asPlugin = state.range (0) == 3;
    if (state.range (0) == 1 || state.range (0) == 2)
        options.finishing = vl::cli::FinishingTarget { {}, { state.range (0) == 1 ? -14.0 : -9.0, -1.0 } };
    for (auto _ : state)
        benchmark::DoNotOptimize (vl::cli::masterTrack (input, options, output).measured);
}
BENCHMARK (BM_MasterFinishing)->DenseRange (0, 3)->Unit (benchmark::kMillisecond)->Iterations (1)->UseRealTime();

} // namespace
