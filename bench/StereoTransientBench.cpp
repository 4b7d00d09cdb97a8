#include "dsp/Stereo.h"
#include "dsp/Transient.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Two seconds of decorrelated stereo noise with a decaying 55 Hz hit every 250 ms,
// so envelopes and gains keep moving.
struct Material
{
    std::vector<float> left, right;

    Material()
    {
        const int n = (int) (2.0 * kRate), period = (int) (0.25 * kRate);
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
        left.resize ((size_t) n);
        right.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            const double t = (i % period) / kRate;
            const float hit = (float) (0.6 * std::exp (-t / 0.06) * std::sin (2.0 * 3.14159265358979 * 55.0 * t));
            left[(size_t) i] = hit + noise (rng);
            right[(size_t) i] = hit + noise (rng);
        }
    }
};

// Runs 512-sample blocks through the module, cycling through the material.
template <typename M>
void runBlocks (benchmark::State& state, M& module)
{
    static const Material material;
    std::vector<float> l ((size_t) kBlock), r ((size_t) kBlock);
    const size_t len = material.left.size();
    size_t pos = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            l[(size_t) i] = material.left[(pos + (size_t) i) % len];
            r[(size_t) i] = material.right[(pos + (size_t) i) % len];
        }
        pos = (pos + kBlock) % len;
        module.process (l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * kBlock);
}

// Mono bass below 120 Hz, a narrower low band, wider top, slight balance.
void BM_Stereo (benchmark::State& state)
{
    vl::dsp::Stereo m;
    m.settings.st_mono = 120.0f;
    m.settings.st_x1 = 250.0f;
    m.settings.st_x2 = 3000.0f;
    m.settings.st_wl = 80.0f;
    m.settings.st_wm = 100.0f;
    m.settings.st_wh = 120.0f;
    m.settings.st_bal = 5.0f;
    m.prepare (kRate, kBlock);
    runBlocks (state, m);
}
BENCHMARK (BM_Stereo);

// More kick punch, a little less low tail, some snap on top.
void BM_Transient (benchmark::State& state)
{
    vl::dsp::Transient m;
    m.settings.tr_x = 150.0f;
    m.settings.tr_la = 30.0f;
    m.settings.tr_ls = -15.0f;
    m.settings.tr_ha = 20.0f;
    m.settings.tr_hs = 0.0f;
    m.prepare (kRate, kBlock);
    runBlocks (state, m);
}
BENCHMARK (BM_Transient);

} // namespace
