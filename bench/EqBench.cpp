#include "dsp/DynEq.h"
#include "dsp/Eq.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct NoiseBlock
{
    std::vector<float> left, right;

    NoiseBlock ()
        : left (kBlock)
        , right (kBlock)
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        for (int i = 0; i < kBlock; ++i)
        {
            left[(size_t)i] = dist (rng);
            right[(size_t)i] = dist (rng);
        }
    }
};

// Runs the module on the same noise block per iteration; `beforeBlock (n)` may
// move its settings first (n counts blocks). Items are stereo samples.
template <typename Module, typename BeforeBlock>
void runOnNoise (benchmark::State& state, Module& module, BeforeBlock&& beforeBlock)
{
    module.prepare (kRate, kBlock);
    NoiseBlock input;
    std::vector<float> left (kBlock), right (kBlock);
    int blockCount = 0;
    for (auto _ : state)
    {
        beforeBlock (blockCount++);
        left = input.left;
        right = input.right;
        module.process (left.data (), right.data (), kBlock);
        benchmark::DoNotOptimize (left.data ());
    }
    state.SetItemsProcessed (state.iterations () * kBlock);
}

// Where a 200-block sweep stands at block n, 0 to 1.
float sweep (int n)
{
    return (float)(n % 200) / 200.0f;
}

// A typical mastering EQ: 24 dB/oct high-pass, both shelves, three bells (one
// on the mid), 12 dB/oct low-pass; settled, so no redesigns.
vl::dsp::EqSettings typicalEq ()
{
    vl::dsp::EqSettings s;
    s.eq_hp_on = true;
    s.eq_hp_f = 28.0f;
    s.eq_hp_sl = 2;
    s.eq_ls_g = 1.5f;
    s.eq_b1_g = -2.0f;
    s.eq_b1_f = 280.0f;
    s.eq_b2_g = 1.0f;
    s.eq_b2_ms = 1;
    s.eq_b3_g = -1.5f;
    s.eq_hs_g = 2.0f;
    s.eq_lp_on = true;
    s.eq_lp_sl = 1;
    return s;
}

// ns per stereo sample: items are samples.
void BM_Eq (benchmark::State& state)
{
    vl::dsp::Eq eq;
    eq.settings = typicalEq ();
    runOnNoise (state, eq, [] (int) {});
}
BENCHMARK (BM_Eq);

// The same EQ while its settings move every block (glides and redesigns).
void BM_EqAutomated (benchmark::State& state)
{
    vl::dsp::Eq eq;
    eq.settings = typicalEq ();
    runOnNoise (state, eq,
        [&] (int n)
        {
            const float phase = sweep (n);
            eq.settings.eq_b1_f = 200.0f + 600.0f * phase;
            eq.settings.eq_hs_g = -3.0f + 6.0f * phase;
            eq.settings.eq_hp_f = 20.0f + 60.0f * phase;
        });
}
BENCHMARK (BM_EqAutomated);

// Four active bands as LISTEN builds them: a low shelf on boomy bass, a mid
// bell on low mids, a bell on harshness and a high shelf.
vl::dsp::DynEqSettings typicalDynEq (float thresholdDb)
{
    vl::dsp::DynEqSettings s;
    auto& b = s.bands;
    for (auto& band : b)
    {
        band.on = true;
        band.thr = thresholdDb;
    }
    b[0].type = vl::dsp::dynLowShelf;
    b[0].f = 90.0f;
    b[1].f = 320.0f;
    b[1].ms = 1;
    b[2].f = 3500.0f;
    b[3].type = vl::dsp::dynHighShelf;
    b[3].f = 9000.0f;
    return s;
}

// Argument: threshold in dB; -40 keeps every band acting, -5 keeps them all
// below their knees.
void BM_DynEq (benchmark::State& state)
{
    vl::dsp::DynEq eq;
    eq.settings = typicalDynEq ((float)state.range (0));
    runOnNoise (state, eq, [] (int) {});
}
BENCHMARK (BM_DynEq)->Arg (-40)->Arg (-5);

// The same bands acting while both bells' frequency and Q move every block.
void BM_DynEqAutomated (benchmark::State& state)
{
    vl::dsp::DynEq eq;
    eq.settings = typicalDynEq (-40.0f);
    runOnNoise (state, eq,
        [&] (int n)
        {
            const float phase = sweep (n);
            eq.settings.bands[1].f = 200.0f + 600.0f * phase;
            eq.settings.bands[2].f = 2000.0f + 4000.0f * phase;
            eq.settings.bands[2].q = 0.7f + 3.0f * phase;
        });
}
BENCHMARK (BM_DynEqAutomated);

} // namespace
