#pragma once

#include "core/ChainOrder.h"
#include "dsp/DelayLine.h"
#include "dsp/Module.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vl
{

// Runs the nine modules in the current order with latency-aligned bypass:
// a module that is off still delays by its latency, so the chain's timing never
// changes. Switch-on warms a module up for latency + 64 samples, then every
// switch crossfades over 15 ms; a new order is installed behind a 6 ms fade
// and faded in once the old order's audio has left the chain.
class ChainRunner
{
public:
    static constexpr int kChunkSize = 512;

    explicit ChainRunner (const std::array<dsp::Module*, kNumModules>& modulesInIndexOrder);

    // Message thread, audio stopped: prepares every module for 512-sample chunks
    // and reads their latencies. With no audio running there is nothing to fade
    // from, so a valid requested order is installed at once and the modules that
    // are `enabled` start running straight away (a bounce from the first sample
    // is processed). Allocates.
    void prepare (double sampleRate, uint64_t requestedOrder, const std::array<bool, kNumModules>& enabled);

    int getTotalLatency() const noexcept { return totalLatency; }
    int getModuleLatency (int module) const noexcept { return moduleLatency[(size_t) module]; }
    const ChainOrder& getOrder() const noexcept { return order; }
    // Any thread (the editor's lamps): is the module being processed?
    bool isModuleActive (int module) const noexcept { return slots[(size_t) module].active.load (std::memory_order_relaxed); }

    // Audio thread: n <= 512 samples of L and R in place. `enabled` is indexed by
    // module; `requestedOrder` is the packed order wanted by the message thread,
    // read when a switch starts and again when the fade-out reaches zero.
    void process (float* left, float* right, int n, const std::array<bool, kNumModules>& enabled,
                  const std::atomic<uint64_t>& requestedOrder) noexcept;

    // process() in two halves, for offline renders that pipeline chunks over
    // two threads: startChunk checks for a new order and runs chain positions
    // [0, split); finishChunk runs the rest and the order fade. Each half has
    // scratch of its own and touches only its own modules, so one chunk's
    // startChunk may run beside the previous chunk's finishChunk as long as
    // the requested order stays the installed one.
    void startChunk (float* left, float* right, int n, const std::array<bool, kNumModules>& enabled,
                     const std::atomic<uint64_t>& requestedOrder, int split) noexcept;
    void finishChunk (float* left, float* right, int n, const std::array<bool, kNumModules>& enabled,
                      const std::atomic<uint64_t>& requestedOrder, int split) noexcept;

private:
    struct Slot
    {
        std::atomic<bool> active { false }; // written by prepare and the audio thread; the editor reads it
        int warmUp = 0;   // samples whose output is still discarded
        float fade = 0.0f; // 0 = aligned bypass, 1 = module output
        dsp::DelayLine left, right;
    };

    // The signal entering a module, delayed by its latency: one per half of a chunk.
    struct Aligned
    {
        std::vector<float> left, right;
    };

    void runModule (int module, float* left, float* right, int n, bool enabled, Aligned& aligned) noexcept;
    void applyOrderFade (float* left, float* right, int n, const std::atomic<uint64_t>& requestedOrder) noexcept;

    std::array<dsp::Module*, kNumModules> modules;
    std::array<int, kNumModules> moduleLatency {};
    std::array<Slot, kNumModules> slots;
    int totalLatency = 0;

    ChainOrder order = defaultChainOrder();
    float orderFade = 1.0f;
    bool orderSwapPending = false;
    int orderSilence = 0; // samples still muted after a swap

    double sampleRate = 48000.0;
    float switchFadeStep = 0.0f, orderFadeStep = 0.0f;
    std::array<Aligned, 2> aligned; // startChunk's, finishChunk's
};

} // namespace vl
