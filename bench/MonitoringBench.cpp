#include "core/Monitoring.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The monitoring stage on 512-sample chunks of loud, decorrelated stereo noise
// (the limiter works on every peak) with its dry twin, as the processor feeds it
// at the end of each chunk. Items are stereo samples.
void runStage (benchmark::State& state, const vl::ListeningAids& aids, float trimDb)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> source (2 * kBlock), dry (2 * kBlock), left (kBlock), right (kBlock);
    for (auto* v : { &source, &dry })
        for (auto& s : *v)
            s = noise (rng);

    vl::Monitoring monitoring;
    monitoring.prepare (kRate, trimDb);
    for (auto _ : state)
    {
        std::copy_n (source.begin(), kBlock, left.begin());
        std::copy_n (source.begin() + kBlock, kBlock, right.begin());
        monitoring.processCompare (left.data(), right.data(), dry.data(), dry.data() + kBlock, kBlock, aids.compare,
                                   true, -14.0f, -12.0f);
        monitoring.processMonitoring (left.data(), right.data(), kBlock, aids, -12.0f, trimDb);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
}

void BM_MonitoringOff (benchmark::State& state)
{
    runStage (state, {}, 0.0f);
}
BENCHMARK (BM_MonitoringOff);

void BM_MonitoringCompareLoud (benchmark::State& state)
{
    vl::ListeningAids aids;
    aids.compare = true;
    aids.loud = true;
    runStage (state, aids, 0.0f);
}
BENCHMARK (BM_MonitoringCompareLoud);

// COMPARE, MID solo, SIDE through SMALL, LOUD and a snapshot trim at once.
void BM_MonitoringEveryAid (benchmark::State& state)
{
    vl::ListeningAids aids;
    aids.compare = aids.side = aids.smallSpeaker = aids.loud = true;
    aids.bandSolo = 3;
    runStage (state, aids, -2.5f);
}
BENCHMARK (BM_MonitoringEveryAid);

} // namespace
