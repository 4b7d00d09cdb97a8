#include "dsp/ComplexFft.h"
#include "dsp/Resonance.h"

#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kTwoPi = 6.283185307179586476925;

// One second of a music-like stereo test signal: noise with a few ringing tones.
struct TestSignal
{
    std::vector<float> left, right;

    TestSignal()
    {
        const int n = (int) kRate;
        left.resize ((size_t) n);
        right.resize ((size_t) n);
        std::mt19937 rng (7);
        std::normal_distribution<double> noise (0.0, 0.05);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / kRate;
            const double tones = 0.2 * std::sin (kTwoPi * 310.0 * t) + 0.1 * std::sin (kTwoPi * 2650.0 * t)
                                 + 0.05 * std::sin (kTwoPi * 7100.0 * t);
            left[(size_t) i] = (float) (tones + noise (rng));
            right[(size_t) i] = (float) (0.8 * tones + noise (rng));
        }
    }
};

void setNsPerSample (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * kBlock);
    state.counters["ns/sample"] = benchmark::Counter ((double) kBlock,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The module at typical settings (depth 6 dB, sharpness, selectivity and speed 50 %,
// 200 Hz - 12 kHz); argument 0 Linked, 1 Mid / Side.
void BM_Resonance (benchmark::State& state)
{
    static const TestSignal signal;
    vl::dsp::Resonance rs;
    rs.settings.rs_depth = 6.0f;
    rs.settings.rs_ms = (int) state.range (0);
    rs.prepare (kRate, kBlock);

    std::vector<float> l ((size_t) kBlock), r ((size_t) kBlock);
    size_t pos = 0;
    for (auto _ : state)
    {
        std::copy_n (signal.left.data() + pos, kBlock, l.data());
        std::copy_n (signal.right.data() + pos, kBlock, r.data());
        rs.process (l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
        pos = pos + 2 * kBlock <= signal.left.size() ? pos + kBlock : 0;
    }
    setNsPerSample (state);
}
BENCHMARK (BM_Resonance)->Arg (0)->Arg (1);

// The FFT share of the module, per hop of 256 samples at 1024 points: argument 0 is
// two forward and two inverse real-only transforms of the framework (one per
// channel), argument 1 the module's own (one complex transform each way for both
// channels, planned for aligned buffers).
void BM_ResonanceFftShare (benchmark::State& state)
{
    static const TestSignal signal;
    juce::dsp::FFT fft (10);
    vl::dsp::ComplexFft packed;
    packed.prepare (10);
    const bool own = state.range (0) == 1;
    std::vector<float> buf (2048);
    for (auto _ : state)
    {
        for (int hop = 0; hop < kBlock / 256; ++hop)
        {
            if (own)
            {
                auto* time = packed.time();
                for (size_t i = 0; i < 1024; ++i)
                    time[i] = { signal.left[i], signal.right[i] };
                packed.forward();
                packed.inverse();
            }
            else
                for (int c = 0; c < 2; ++c)
                {
                    std::copy_n ((c == 0 ? signal.left : signal.right).data(), 1024, buf.data());
                    fft.performRealOnlyForwardTransform (buf.data(), true);
                    fft.performRealOnlyInverseTransform (buf.data());
                }
        }
        benchmark::DoNotOptimize (buf.data());
        benchmark::DoNotOptimize (packed.time());
    }
    setNsPerSample (state);
}
BENCHMARK (BM_ResonanceFftShare)->Arg (0)->Arg (1);

} // namespace
