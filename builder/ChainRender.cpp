/*
 * Runs audio offline through freshly made modules and reports what they did to it. The full render
 * chains the switched-on modules in one pipeline, removes their combined latency, then reads the
 * modules' own statistics and meters the finished audio. The narrower functions load a single
 * compressor or clipper and keep only its average, without asking whether that module is switched
 * on. Wherever modules are used, the order is fill settings, prepare, run, read statistics, and
 * each call makes new instances so that no state passes from one trial to the next. The last
 * function needs no audio and estimates reduction from a percentile table.
 */
#include "builder/BuildChain.h"

#include "builder/ModulePipeline.h"
#include "core/LoudnessMeter.h"
#include "core/ModuleSettingsFromParams.h"
#include "core/ParamTable.h"
#include "core/TruePeakMeter.h"
#include "dsp/BusComp.h"
#include "dsp/Clipper.h"
#include "dsp/DynEq.h"
#include "dsp/Eq.h"
#include "dsp/Multiband.h"
#include "dsp/Resonance.h"
#include "dsp/Saturation.h"
#include "dsp/Stereo.h"
#include "dsp/Transient.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace vl
{

namespace
{
// Modules are prepared for this block size, so the loops below must not feed a longer piece;
// runForStatistics also sizes its stack buffers by it.
constexpr int kBlock = 512;

// The module comes back with its settings filled but not prepared; the caller must call prepare
// before using it.
template <typename ModuleType> std::unique_ptr<dsp::Module> loaded (const ParamSet& v)
{
    auto m = std::make_unique<ModuleType> ();
    fillSettings (v, m->settings);
    return m;
}

// Numbers outside 0 to 7 all give a clipper, so the caller has to keep the number in range, as
// renderChain does by limiting its loop to 0 to 8.
std::unique_ptr<dsp::Module> makeModule (int module, const ParamSet& v, double bpm)
{
    switch (module)
    {
        case 0:
            return loaded<dsp::Eq> (v);
        case 1:
            return loaded<dsp::DynEq> (v);
        case 2:
            return loaded<dsp::Resonance> (v);
        case 3:
        {
            auto m = std::make_unique<dsp::BusComp> ();
            fillSettings (v, m->settings);
            // Set after fillSettings, so the host's tempo is the one that stands.
            m->settings.bpm = bpm;
            return m;
        }
        case 4:
            return loaded<dsp::Multiband> (v);
        case 5:
            return loaded<dsp::Transient> (v);
        case 6:
            return loaded<dsp::Saturation> (v);
        case 7:
            return loaded<dsp::Stereo> (v);
        default:
            return loaded<dsp::Clipper> (v);
    }
}

bool stopRequested (const StopCheck& stop)
{
    // Calling an empty std::function throws, so an absent check has to be tested for first and
    // counts as "never stop".
    return stop && stop ();
}

// Feeds a copy of the audio through a module in 512-sample pieces, for its
// statistics only.
void runForStatistics (dsp::Module& m, const float* left, const float* right, int n, const StopCheck& stop)
{
    // process takes writable buffers while the caller's audio is const, hence the copies. The last
    // piece may be short: 1300 samples go through as 512, 512 and 276.
    std::array<float, kBlock> l {}, r {};
    for (int start = 0; start < n && !stopRequested (stop); start += kBlock)
    {
        const int count = std::min (kBlock, n - start);
        std::copy (left + start, left + start + count, l.begin ());
        std::copy (right + start, right + start + count, r.begin ());
        m.process (l.data (), r.data (), count);
    }
}

// The same for a module that measures without an output of its own (no copies).
template <typename Measuring>
void measureInBlocks (Measuring& m, const float* left, const float* right, int n, const StopCheck& stop)
{
    for (int start = 0; start < n && !stopRequested (stop); start += kBlock)
        m.measure (left + start, right + start, std::min (kBlock, n - start));
}
} // namespace

ParamSet clampToRanges (const ParamSet& values) noexcept
{
    ParamSet p = values;
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& row = kParameterTable[(size_t)i];
        // Choices and switches hold no continuous value to limit, so they keep what they had.
        if (row.type == ParamType::Float)
            p.set (i, std::clamp (p.get (i), row.minimum, row.maximum));
    }
    return p;
}

RenderResult renderChain (const ParamSet& unclamped, const float* left, const float* right, int numSamples,
    double sampleRate, float hostBpm, int from, int to, const StopCheck& stop)
{
    RenderResult result;
    if (stopRequested (stop))
        return result;
    const auto values = clampToRanges (unclamped);
    const int n = std::max (0, numSamples);
    result.left.assign (left, left + n);
    result.right.assign (right, right + n);

    // `modules` owns the instances, and `running` points at them; the pointers stay good as the
    // vector grows because only the unique_ptrs move. `positions` runs parallel to `running` and
    // records which module each entry is.
    std::vector<std::unique_ptr<dsp::Module>> modules;
    std::vector<dsp::Module*> running;
    std::vector<int> positions;
    int latency = 0;
    // `to` is exclusive. If nothing in the range is switched on, the audio passes through
    // unchanged and is still metered below.
    for (int module = std::max (0, from); module < std::min (9, to); ++module)
    {
        if (!isModuleOn (values, module))
            continue;
        modules.push_back (makeModule (module, values, hostBpm));
        modules.back ()->prepare (sampleRate, kBlock);
        // Asked after prepare, so that it is the latency at this sample rate and block size.
        latency += std::max (0, modules.back ()->getLatency ());
        running.push_back (modules.back ().get ());
        positions.push_back (module);
    }

    // Each module's latency compensated: its input padded with that many zeros,
    // its first outputs dropped (the run keeps them in place; dropped here).
    result.left.resize ((size_t)(n + latency), 0.0f);
    result.right.resize ((size_t)(n + latency), 0.0f);
    // A run that ends early returns with the padded length, n + latency, and the default
    // statistics.
    if (!solver::runModules (
            running, solver::balancedSplit (positions), result.left.data (), result.right.data (), n, stop))
        return result;
    // Back to n samples: with 48000 samples and latencies of 64 and 100, the buffers hold 48164
    // and lose the first 164.
    result.left.erase (result.left.begin (), result.left.begin () + latency);
    result.right.erase (result.right.begin (), result.right.begin () + latency);

    // The static_casts rely on position numbers meaning the same types as in makeModule; change
    // the two together.
    for (size_t i = 0; i < running.size (); ++i)
    {
        if (positions[i] == 3)
            result.stats.busReduction = static_cast<dsp::BusComp&> (*running[i]).averageReduction ();
        if (positions[i] == 4)
            for (int b = 0; b < 3; ++b)
                result.stats.bandReduction[(size_t)b] = static_cast<dsp::Multiband&> (*running[i]).averageReduction (b);
        if (positions[i] == 8)
            result.stats.clippedFraction = (float)static_cast<dsp::Clipper&> (*running[i]).clippedFraction ();
    }

    if (stopRequested (stop))
        return result;

    // Meters: the first min(N/4, 0.5 s) only primes them.
    auto loudness = std::make_unique<LoudnessMeter> ();
    loudness->prepare (sampleRate);
    TruePeakMeter peak;
    const int prime = std::min (n / 4, (int)(0.5 * sampleRate));
    for (int start = 0; start < n; start += kBlock)
    {
        // True for exactly one piece when `prime` is above zero. At 48 kHz with ten seconds of
        // audio, `prime` is 24000: the piece starting at 23552 splits into a head of 448 and a
        // tail of 64. With fewer than four samples `prime` is 0 and everything counts.
        if (start < prime && start + kBlock >= prime)
        {
            // Split the piece at the end of the priming.
            const int head = prime - start;
            loudness->process (result.left.data () + start, result.right.data () + start, head);
            peak.process (result.left.data () + start, result.right.data () + start, head);
            loudness->clearHistograms ();
            peak.reset ();
            const int tail = std::min (kBlock, n - start) - head;
            loudness->process (result.left.data () + prime, result.right.data () + prime, tail);
            peak.process (result.left.data () + prime, result.right.data () + prime, tail);
            continue;
        }
        const int count = std::min (kBlock, n - start);
        loudness->process (result.left.data () + start, result.right.data () + start, count);
        peak.process (result.left.data () + start, result.right.data () + start, count);
    }
    result.stats.loudness = loudness->integrated ();
    result.stats.truePeakDb = TruePeakMeter::toDb (peak.peak.load ());
    return result;
}

float busReduction (const ParamSet& values, const float* left, const float* right, int numSamples, double sampleRate,
    float hostBpm, const StopCheck& stop)
{
    // Stopping before the start gives 0; stopping midway gives the average of what was measured
    // until then.
    if (stopRequested (stop))
        return 0.0f;
    dsp::BusComp comp;
    fillSettings (clampToRanges (values), comp.settings);
    comp.settings.bpm = hostBpm;
    comp.prepare (sampleRate, kBlock);
    measureInBlocks (comp, left, right, numSamples, stop);
    return comp.averageReduction ();
}

float clippedFraction (const ParamSet& values, const float* left, const float* right, int numSamples, double sampleRate,
    const StopCheck& stop)
{
    if (stopRequested (stop))
        return 0.0f;
    dsp::Clipper clip;
    fillSettings (clampToRanges (values), clip.settings);
    clip.prepare (sampleRate, kBlock);
    runForStatistics (clip, left, right, numSamples, stop);
    return (float)clip.clippedFraction ();
}

namespace
{
// Both ways of measuring the bands load their compressor here, so they work from identically
// clamped settings.
std::unique_ptr<dsp::Multiband> loadedMultiband (const ParamSet& values, double sampleRate)
{
    auto comp = std::make_unique<dsp::Multiband> ();
    fillSettings (clampToRanges (values), comp->settings);
    comp->prepare (sampleRate, kBlock);
    return comp;
}

std::array<float, 3> averageReductions (const dsp::Multiband& comp)
{
    return { comp.averageReduction (0), comp.averageReduction (1), comp.averageReduction (2) };
}
} // namespace

std::array<float, 3> bandReductions (const ParamSet& values, const float* left, const float* right, int numSamples,
    double sampleRate, const StopCheck& stop)
{
    if (stopRequested (stop))
        return {};
    const auto comp = loadedMultiband (values, sampleRate);
    measureInBlocks (*comp, left, right, numSamples, stop);
    return averageReductions (*comp);
}

dsp::Multiband::Levels bandLevels (const ParamSet& values, const float* left, const float* right, int numSamples,
    double sampleRate)
{
    // Takes no stop check: once begun, it runs over the whole audio.
    return loadedMultiband (values, sampleRate)->detectLevels (left, right, numSamples);
}

std::array<float, 3> bandReductions (const ParamSet& values, const dsp::Multiband::Levels& levels, double sampleRate)
{
    const auto comp = loadedMultiband (values, sampleRate);
    comp->measureLevels (levels);
    return averageReductions (*comp);
}

float bandReduction (
    const ParamSet& values, int band, const float* left, const float* right, int numSamples, double sampleRate)
{
    // Costs a run of all three bands, so call bandReductions when more than one is wanted. A band
    // outside 0 to 2 is taken as the nearest valid one.
    return bandReductions (values, left, right, numSamples, sampleRate)[(size_t)std::clamp (band, 0, 2)];
}

// Averages the static gain law over the percentiles 0 to 100, each weighing the same; attack and
// release play no part. A ratio of 4 gives a slope of 0.75, and ratios below 1 count as 1, which
// reduces nothing.
float estimatedReduction (const float* envelope, double thresholdDb, double ratio, double kneeDb) noexcept
{
    const double c = 1.0 - 1.0 / std::max (ratio, 1.0);
    double sum = 0.0;
    for (int q = 0; q <= 100; ++q)
    {
        // Capped at 19 so that q = 100 interpolates fully to entry 20 instead of reading past the
        // table's end.
        const int index = std::min (q / 5, 19);
        const double frac = q / 5.0 - index;
        const double x = envelope[index] + (envelope[index + 1] - envelope[index]) * frac;
        const double o = x - thresholdDb;
        // Inside the knee a parabola joins the two straight parts: it is 0 at half a knee below
        // the threshold and c * kneeDb / 2 at half a knee above. With slope 0.75, a 6 dB knee and
        // a level 2 dB over, it gives 0.75 * 25 / 12 = 1.56 dB, against 1.5 dB without a knee.
        if (kneeDb > 0.0 && -kneeDb < 2.0 * o && 2.0 * o < kneeDb)
            sum += c * (o + kneeDb / 2.0) * (o + kneeDb / 2.0) / (2.0 * kneeDb);
        else
            sum += c * std::max (o, 0.0);
    }
    return (float)(sum / 101.0);
}

} // namespace vl
