#include "builder/ModulePipeline.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vl::solver
{

namespace
{
constexpr int kPiece = 512;

// Rough cost of each module per sample (default positions 0-8), measured on a
// 20 s render: what the split balances. Only the timing depends on it.
constexpr double kModuleCost[9] = { 10, 20, 43, 12, 35, 27, 71, 22, 31 };

// One module of a run: where its input starts in the buffer (the latencies
// before it) and how far it has got, in samples of its input.
struct Step
{
    dsp::Module* module;
    int latency = 0, offset = 0, length = 0;
    std::atomic<int> done { 0 };
};

class Run
{
public:
    Run (const std::vector<dsp::Module*>& modules, float* l, float* r, int n)
        : steps (modules.size ())
        , left (l)
        , right (r)
        , samples (n)
    {
        int offset = 0;
        for (size_t i = 0; i < modules.size (); ++i)
        {
            auto& s = steps[i];
            s.module = modules[i];
            s.latency = std::max (0, modules[i]->getLatency ());
            s.offset = offset;
            s.length = n + s.latency;
            offset += s.latency;
        }
    }

    // Runs steps [from, to) as far as their inputs allow, one piece at a time in
    // list order, until they are done. With `stop`, asks it before each piece;
    // without, waits for the steps before `from` when it must.
    bool runSteps (size_t from, size_t to, const StopCheck* stop)
    {
        for (;;)
        {
            bool finished = true, moved = false;
            for (size_t i = from; i < to; ++i)
            {
                auto& s = steps[i];
                const int start = s.done.load (std::memory_order_relaxed);
                if (start >= s.length)
                    continue;
                finished = false;
                const int count = std::min (kPiece, s.length - start);
                if (i > 0 && available (i - 1) < needed (i, start + count))
                    continue;
                if (aborted.load (std::memory_order_relaxed) || (stop != nullptr && *stop && (*stop) ()))
                {
                    abort ();
                    return false;
                }
                s.module->process (left + s.offset + start, right + s.offset + start, count);
                publish (i, start + count);
                moved = true;
            }
            if (finished)
                return true;
            // Nothing could move: the first step waits for the other thread (the
            // others follow it on this one). It waits until that thread is a few
            // pieces ahead, not to be woken for every one.
            if (!moved
                && (from == 0
                    || !waitFor (from - 1, needed (from, steps[from].done.load (std::memory_order_relaxed) + kAhead))))
                return false;
        }
    }

    void abort ()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            aborted.store (true, std::memory_order_relaxed);
        }
        progress.notify_all ();
    }

private:
    int available (size_t i) const { return steps[i].done.load (std::memory_order_acquire); }

    // What step i - 1 must have done before step i can have processed `end`
    // samples of its input (the zeros after the audio need nothing).
    int needed (size_t i, int end) const
    {
        const auto& before = steps[i - 1];
        return std::min (before.latency + std::min (end, samples), before.length);
    }

    // Progress is published under the lock, so a waiting thread never misses it;
    // the other thread is woken only once what it waits for is there.
    void publish (size_t i, int done)
    {
        bool wake;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            steps[i].done.store (done, std::memory_order_release);
            wake = waitStep == i && (done >= waitNeeded || done >= steps[i].length);
        }
        if (wake)
            progress.notify_all ();
    }

    // False when the run was aborted meanwhile.
    bool waitFor (size_t i, int count)
    {
        std::unique_lock<std::mutex> lock (mutex);
        waitStep = i;
        waitNeeded = count;
        progress.wait (lock,
            [&]
            {
                const int done = steps[i].done.load (std::memory_order_relaxed);
                return done >= count || done >= steps[i].length || aborted.load (std::memory_order_relaxed);
            });
        waitStep = kNobody;
        return !aborted.load (std::memory_order_relaxed);
    }

    static constexpr size_t kNobody = ~(size_t)0;
    static constexpr int kAhead = 8 * kPiece;

    std::vector<Step> steps;
    float *left, *right;
    int samples;
    std::mutex mutex;
    std::condition_variable progress;
    size_t waitStep = kNobody;
    int waitNeeded = 0;
    std::atomic<bool> aborted { false };
};
} // namespace

bool runModules (
    const std::vector<dsp::Module*>& modules, size_t split, float* left, float* right, int n, const StopCheck& stop)
{
    Run run (modules, left, right, std::max (0, n));
    if (split == 0 || split >= modules.size ())
        return run.runSteps (0, modules.size (), &stop);

    std::thread second (
        [&]
        {
            // The renders' filters and followers decay into denormals in quiet passages.
            juce::ScopedNoDenormals noDenormals;
            run.runSteps (split, modules.size (), nullptr);
        });
    const bool done = run.runSteps (0, split, &stop);
    if (!done)
        run.abort ();
    second.join ();
    return done;
}

size_t balancedSplit (const std::vector<int>& positions)
{
    double total = 0.0;
    for (int p : positions)
        total += kModuleCost[std::clamp (p, 0, 8)];
    size_t best = positions.size ();
    double bestLoad = total, first = 0.0;
    for (size_t i = 0; i + 1 < positions.size (); ++i)
    {
        first += kModuleCost[std::clamp (positions[i], 0, 8)];
        const double load = std::max (first, total - first);
        if (load < bestLoad)
        {
            bestLoad = load;
            best = i + 1;
        }
    }
    return best;
}

} // namespace vl::solver
