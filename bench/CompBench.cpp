/*
 * Times the bus compressor and the multiband compressor on the same kind of pulsing noise. Each
 * benchmark sets its thresholds, prepares its module and hands it to runBlocks, which feeds the
 * programme through in 512-sample blocks. The module keeps its state across iterations, and
 * afterwards its average gain reduction is reported beside the speed, showing how hard it was
 * working.
 */
#include "dsp/BusComp.h"
#include "dsp/Multiband.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Two seconds of stereo noise in 125 ms bursts, peaks near -6 dBFS, with a
// louder low end, so every compressor is pumping, not idling.
struct Programme
{
    std::vector<float> left, right;

    Programme()
    {
        const int n = (int) (2.0 * kRate);
        std::mt19937 rng (11);
        std::uniform_real_distribution<double> dist (-0.5, 0.5);
        double lowL = 0.0, lowR = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // Full level for the first half of each 250 ms, then a tenth of it, 20 dB lower, so
            // gain reduction has to start and recover four times a second.
            const double gate = std::fmod (i / kRate, 0.25) < 0.125 ? 1.0 : 0.1;
            // One-pole low-pass with its corner near 76 Hz (0.01 * 48000 / 2 pi). It leaves little
            // level, which the factor 8 below makes up.
            lowL += 0.01 * (dist (rng) - lowL);
            lowR += 0.01 * (dist (rng) - lowR);
            left.push_back ((float) (0.5 * gate * (dist (rng) + 8.0 * lowL)));
            right.push_back ((float) (0.5 * gate * (dist (rng) + 8.0 * lowR)));
        }
    }
};

// Module needs a process (left, right, count) that takes writable buffers. The programme is
// static, so it is built once for each module type, ahead of the timed loop.
template <typename Module>
void runBlocks (benchmark::State& state, Module& module)
{
    static const Programme source;
    std::vector<float> left ((size_t) kBlock), right ((size_t) kBlock);
    size_t pos = 0;
    for (auto _ : state)
    {
        // 96000 samples hold 187 whole blocks; the remaining 256 samples are skipped and the
        // programme starts over.
        if (pos + kBlock > source.left.size())
            pos = 0;
        std::copy_n (source.left.begin() + (long) pos, kBlock, left.begin());
        std::copy_n (source.right.begin() + (long) pos, kBlock, right.begin());
        module.process (left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize (left.data());
        pos += kBlock;
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}

// Defaults (Auto release, medium knee, 90 Hz side-chain high-pass, 2:1) at -20 dB.
void BM_BusComp (benchmark::State& state)
{
    vl::dsp::BusComp comp;
    comp.settings.bc_thr = -20.0f;
    comp.settings.bc_mk = 3.0f;
    comp.prepare (kRate, kBlock);
    runBlocks (state, comp);
    state.counters["avgReductionDb"] = comp.averageReduction();
}
BENCHMARK (BM_BusComp);

// Default crossovers and times, every band 2-3:1 around -26 dB.
void BM_Multiband (benchmark::State& state)
{
    vl::dsp::Multiband mb;
    mb.settings.low.thr = -24.0f;
    mb.settings.mid.thr = -28.0f;
    mb.settings.high.thr = -30.0f;
    mb.settings.high.rat = 3.0f;
    mb.settings.mid.g = 1.0f;
    mb.prepare (kRate, kBlock);
    runBlocks (state, mb);
    // Index 1 is the band reported as mid.
    state.counters["midReductionDb"] = mb.averageReduction (1);
}
BENCHMARK (BM_Multiband);

} // namespace
