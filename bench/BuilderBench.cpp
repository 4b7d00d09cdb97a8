#include "analysis/AnalyseTrack.h"
#include "builder/BuildChain.h"
#include "tools/DemoTrack.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace
{

// The demo club loop as a 20 s capture at 48 kHz, analysed once.
struct Capture
{
    vl::ListenRequest request;
    vl::TrackAnalysis analysis;
    vl::BuildResult fresh;
};

const Capture& capture ()
{
    static const Capture c = []
    {
        Capture x;
        const auto audio = vl::cli::makeDemoTrack (48000.0, 20.0);
        x.request.sampleRate = 48000.0;
        x.request.hostBpm = 124.0f;
        x.request.left.assign (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples ());
        x.request.right.assign (audio.getReadPointer (1), audio.getReadPointer (1) + audio.getNumSamples ());
        x.analysis = vl::analyseTrack (x.request, false);
        x.fresh = vl::buildChain (x.analysis, &x.request, vl::ChainSettings {});
        return x;
    }();
    return c;
}

// A full fresh build (House / Warm / Normal, HAND-OFF) from the capture.
void BM_BuildChainFresh20s48k (benchmark::State& state)
{
    const auto& c = capture ();
    for (auto _ : state)
    {
        auto r = vl::buildChain (c.analysis, &c.request, vl::ChainSettings {});
        benchmark::DoNotOptimize (r);
    }
    state.SetItemsProcessed (state.iterations () * (int64_t)c.request.left.size ());
}
BENCHMARK (BM_BuildChainFresh20s48k)->Unit (benchmark::kMillisecond)->Iterations (3);

// The same build as the worker runs it: a stop check asked at every render block.
void BM_BuildChainFresh20s48kStoppable (benchmark::State& state)
{
    const auto& c = capture ();
    std::atomic<bool> stop { false };
    for (auto _ : state)
    {
        auto r = vl::buildChain (c.analysis, &c.request, vl::ChainSettings {}, [&] { return stop.load (); });
        benchmark::DoNotOptimize (r);
    }
    state.SetItemsProcessed (state.iterations () * (int64_t)c.request.left.size ());
}
BENCHMARK (BM_BuildChainFresh20s48kStoppable)->Unit (benchmark::kMillisecond)->Iterations (3);

// The same build without the capture: thresholds estimated from the analysis.
void BM_BuildChainEstimated (benchmark::State& state)
{
    const auto& c = capture ();
    for (auto _ : state)
    {
        auto r = vl::buildChain (c.analysis, nullptr, vl::ChainSettings {});
        benchmark::DoNotOptimize (r);
    }
}
BENCHMARK (BM_BuildChainEstimated)->Unit (benchmark::kMicrosecond);

// Where a build's time goes: one render of each kind it runs over the 20 s.
void BM_BuildPiece (benchmark::State& state)
{
    const auto& c = capture ();
    const auto& v = c.fresh.values;
    const float* l = c.request.left.data ();
    const float* r = c.request.right.data ();
    const int n = (int)c.request.left.size ();
    for (auto _ : state)
    {
        switch (state.range (0))
        {
            case 0:
                benchmark::DoNotOptimize (vl::renderChain (v, l, r, n, 48000.0, 124.0f, 0, 3));
                break;
            case 1:
                benchmark::DoNotOptimize (vl::busReduction (v, l, r, n, 48000.0, 124.0f));
                break;
            case 2:
                benchmark::DoNotOptimize (vl::bandReduction (v, 0, l, r, n, 48000.0));
                break;
            case 3:
                benchmark::DoNotOptimize (vl::renderChain (v, l, r, n, 48000.0, 124.0f, 3, 9));
                break;
            default:
                benchmark::DoNotOptimize (vl::analyseTrack (c.request, false));
                break;
        }
    }
    state.SetItemsProcessed (state.iterations () * n);
}
// 0: EQ + dynamic EQ + resonance render, 1: one bus-threshold trial, 2: one
// multiband-band trial, 3: positions 3-8 render, 4: the analysis (for scale).
BENCHMARK (BM_BuildPiece)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);

} // namespace
