#include "analysis/MatchAnalysis.h"
#include "analysis/SpectralMatch.h"
#include "dsp/Filters.h"
#include "dsp/MatchFilter.h"
#include "tools/DemoTrack.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{

constexpr double kRate = 48000.0;
constexpr double kSeconds = 30.0;
constexpr int kChunk = 4096; // as a file is read

// The demo track as the input, and through a darker balance as the reference.
struct Pair
{
    juce::AudioBuffer<float> input, reference;
};

const Pair& pair()
{
    static const Pair p = [] {
        Pair made { vl::cli::makeDemoTrack (kRate, kSeconds), vl::cli::makeDemoTrack (kRate, kSeconds) };
        const auto shelf = vl::dsp::highShelfMatched (3000.0, -6.0, 0.7, kRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            vl::dsp::BiquadState state;
            float* x = made.reference.getWritePointer (ch);
            for (int i = 0; i < made.reference.getNumSamples(); ++i)
                x[i] = (float) state.process (shelf, x[i]);
        }
        return made;
    }();
    return p;
}

vl::MatchAnalysis analyse (const juce::AudioBuffer<float>& audio)
{
    vl::MatchAnalyser analyser (kRate, 2);
    for (int start = 0; start < audio.getNumSamples(); start += kChunk)
    {
        const float* channels[2] = { audio.getReadPointer (0, start), audio.getReadPointer (1, start) };
        analyser.process (channels, std::min (kChunk, audio.getNumSamples() - start));
    }
    return analyser.finish();
}

void runFilter (const vl::dsp::MatchCurve& curve, const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out)
{
    vl::dsp::MatchFilter filter (curve, kRate, 2);
    int written = 0;
    const auto sink = [&] (const float* const* channels, int n) {
        out.copyFrom (0, written, channels[0], n);
        out.copyFrom (1, written, channels[1], n);
        written += n;
    };
    for (int start = 0; start < in.getNumSamples(); start += kChunk)
    {
        const float* channels[2] = { in.getReadPointer (0, start), in.getReadPointer (1, start) };
        filter.push (channels, std::min (kChunk, in.getNumSamples() - start), sink);
    }
    filter.finish (sink);
}

// Seconds of CPU per second of audio, shown beside the time.
void perAudioSecond (benchmark::State& state, double audioSeconds)
{
    state.counters["cpu_per_audio_s"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One file's analysis: loudest-passage spectra and the 31-band balance.
void BM_MatchAnalysis48k (benchmark::State& state)
{
    const auto& input = pair().input;
    for (auto _ : state)
        benchmark::DoNotOptimize (analyse (input));
    perAudioSecond (state, kSeconds);
}
BENCHMARK (BM_MatchAnalysis48k)->Unit (benchmark::kMillisecond);

// The design and the filters: building both FIRs and running the file through them.
void BM_MatchFilter48k (benchmark::State& state)
{
    const auto design = vl::designMatch (analyse (pair().input).passages, analyse (pair().reference).passages);
    juce::AudioBuffer<float> out (2, pair().input.getNumSamples());
    for (auto _ : state)
        runFilter (design.curve, pair().input, out);
    perAudioSecond (state, kSeconds);
}
BENCHMARK (BM_MatchFilter48k)->Unit (benchmark::kMillisecond);

// The whole match stage on a 30 s stereo input and a 30 s reference: both
// analyses, the design, the filters.
void BM_MatchStage48k (benchmark::State& state)
{
    juce::AudioBuffer<float> out (2, pair().input.getNumSamples());
    for (auto _ : state)
    {
        const auto design = vl::designMatch (analyse (pair().input).passages, analyse (pair().reference).passages);
        runFilter (design.curve, pair().input, out);
    }
    perAudioSecond (state, kSeconds);
}
BENCHMARK (BM_MatchStage48k)->Unit (benchmark::kMillisecond);

} // namespace
