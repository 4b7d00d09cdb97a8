/*
 * Measures what saturation, clipping and oversampling cost per stereo sample. The two modules are
 * set up, prepared and then driven through one shared loop that hands them successive blocks of a
 * synthetic one-second signal. The two oversampler runs skip that loop and convert a single block
 * up and down in place, so their figures can be set against each other and against the modules.
 * Signals are built before timing starts.
 */
#include "dsp/Clipper.h"
#include "dsp/Oversampler.h"
#include "dsp/Saturation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// ns per stereo sample at 48 kHz, 512-sample blocks, typical settings.
namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Music-like program: a bass line, a mid tone and noise, peaking near full scale.
struct Program
{
    std::vector<float> left, right;

    explicit Program (double level)
    {
        const int n = (int) kRate;
        left.resize ((size_t) n);
        right.resize ((size_t) n);
        // A fixed seed gives every run the same samples, so timings stay comparable.
        std::mt19937 rng (1);
        std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / kRate;
            // The tones reach at most 0.8 and the noise 0.2, so `level` bounds the peak: 0.7 keeps
            // every sample within 0.7.
            const double s = 0.5 * std::sin (2.0 * 3.14159265 * 55.0 * t) + 0.3 * std::sin (2.0 * 3.14159265 * 880.0 * t);
            left[(size_t) i] = (float) (level * (s + noise (rng)));
            right[(size_t) i] = (float) (level * (s + noise (rng)));
        }
    }
};

template <typename ModuleType>
void runBlocks (benchmark::State& state, ModuleType& module, const Program& program)
{
    std::vector<float> l (kBlock), r (kBlock);
    size_t pos = 0;
    for (auto _ : state)
    {
        // Only whole blocks are used: 93 fit into 48000 samples, and at pos 47616 the next would
        // end at 48128, so reading restarts at 0.
        if (pos + kBlock > program.left.size())
            pos = 0;
        // process works in place, so each iteration needs fresh input; the copy is part of the
        // measured time.
        std::copy_n (program.left.begin() + (long) pos, kBlock, l.begin());
        std::copy_n (program.right.begin() + (long) pos, kBlock, r.begin());
        module.process (l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize (l.data());
        pos += kBlock;
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}

void BM_Saturation (benchmark::State& state)
{
    vl::dsp::Saturation sat;
    sat.settings.sa_type = (int) state.range (0);
    sat.settings.sa_drive = 6.0f;
    sat.settings.sa_tone = 20.0f;
    sat.settings.sa_x = 60.0f;
    sat.settings.sa_mix = 100.0f;
    sat.prepare (kRate, kBlock);
    const Program program (0.7);
    runBlocks (state, sat, program);
}
BENCHMARK (BM_Saturation)->ArgName ("type")->Arg (vl::dsp::tape)->Arg (vl::dsp::tube)->Arg (vl::dsp::transformer);

void BM_Clipper (benchmark::State& state)
{
    vl::dsp::Clipper clipper;
    // Positional values, so their order must match the settings type.
    clipper.settings = { -1.0f, 50.0f, 3.0f }; // shaves the loudest peaks
    clipper.prepare (kRate, kBlock);
    const Program program (0.6);
    runBlocks (state, clipper, program);
    // Read after the loop, outside the timing; shows how much the clipper really had to do.
    state.counters["clipped"] = clipper.clippedFraction();
}
BENCHMARK (BM_Clipper);

} // namespace

namespace
{

// The shared oversampler alone, up and down, both channels.
void BM_Oversampler (benchmark::State& state)
{
    vl::dsp::Oversampler os;
    os.prepare (kRate, kBlock);
    const Program program (0.7);
    std::vector<float> l (program.left.begin(), program.left.begin() + kBlock), r (program.right.begin(), program.right.begin() + kBlock);
    for (auto _ : state)
    {
        // No copy from the program here: l and r carry over between iterations, and the time is
        // the two conversions alone.
        os.processUp (l.data(), r.data(), kBlock);
        os.processDown (l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize (l.data());
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}
BENCHMARK (BM_Oversampler);

} // namespace

namespace
{

// For comparison: the framework's juce::dsp::Oversampling with the same stages.
void BM_OversamplerFramework (benchmark::State& state)
{
    auto os = vl::dsp::makeOversampler (kRate, kBlock);
    const Program program (0.7);
    std::vector<float> l (program.left.begin(), program.left.begin() + kBlock), r (program.right.begin(), program.right.begin() + kBlock);
    // The block only points at l and r, which must neither be resized nor go away while it is
    // used.
    float* channels[2] = { l.data(), r.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, (size_t) kBlock);
    for (auto _ : state)
    {
        os->processSamplesUp (block);
        os->processSamplesDown (block);
        benchmark::DoNotOptimize (l.data());
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}
BENCHMARK (BM_OversamplerFramework);

} // namespace
