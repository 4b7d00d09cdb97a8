/*
 * Takes stereo audio in place through the nine modules, position by position, then applies the
 * gain that hides a change of order. prepare comes first, because it sizes the delay lines and
 * scratch that processing writes into. Each chunk then goes through startChunk and finishChunk,
 * and runModule does the work for one position. Slots carry each module's bypass, warm-up and fade
 * state from chunk to chunk, while the order fade belongs to the whole chain.
 */
#include "core/ChainRunner.h"

#include "core/Crossfade.h"

#include <algorithm>

namespace vl
{

namespace
{
// Extra warm-up beyond the latency, so filters have settled before the fade-in.
constexpr int kWarmUpMargin = 64;
constexpr double kSwitchFadeSeconds = 0.015;
constexpr double kOrderFadeSeconds = 0.006;
} // namespace

ChainRunner::ChainRunner (const std::array<dsp::Module*, kNumModules>& modulesInIndexOrder)
    : modules (modulesInIndexOrder)
{
}

void ChainRunner::prepare (double newSampleRate, uint64_t requestedOrder, const std::array<bool, kNumModules>& enabled)
{
    sampleRate = newSampleRate;
    totalLatency = 0;

    for (size_t m = 0; m < modules.size(); ++m)
    {
        modules[m]->prepare (sampleRate, kChunkSize);
        // A negative latency counts as zero, so the delay lengths and the total never go below
        // zero.
        moduleLatency[m] = std::max (0, modules[m]->getLatency());
        totalLatency += moduleLatency[m];

        auto& slot = slots[m];
        slot.left.prepare (moduleLatency[m]);
        slot.right.prepare (moduleLatency[m]);
        slot.active.store (enabled[m], std::memory_order_relaxed);
        slot.warmUp = 0;
        slot.fade = enabled[m] ? 1.0f : 0.0f;
    }

    for (auto& a : aligned)
    {
        a.left.assign (kChunkSize, 0.0f);
        a.right.assign (kChunkSize, 0.0f);
    }
    // Fades move by a fixed amount per sample: at 48 kHz the switch fade takes 0.015 * 48000 = 720
    // samples, a step of 1/720, and the order fade 288.
    switchFadeStep = (float) (1.0 / (kSwitchFadeSeconds * sampleRate));
    orderFadeStep = (float) (1.0 / (kOrderFadeSeconds * sampleRate));
    orderFade = 1.0f;
    orderSwapPending = false;
    orderSilence = 0;
    if (const auto wanted = unpackOrder (requestedOrder); isValidOrder (wanted))
        order = wanted;
}

void ChainRunner::process (float* left, float* right, int n, const std::array<bool, kNumModules>& enabled,
                           const std::atomic<uint64_t>& requestedOrder) noexcept
{
    // With the split at nine, startChunk runs every position and finishChunk is left with just the
    // order fade.
    startChunk (left, right, n, enabled, requestedOrder, kNumModules);
    finishChunk (left, right, n, enabled, requestedOrder, kNumModules);
}

void ChainRunner::startChunk (float* left, float* right, int n, const std::array<bool, kNumModules>& enabled,
                              const std::atomic<uint64_t>& requestedOrder, int split) noexcept
{
    if (n <= 0)
        return;

    // Only an order that can be installed starts a fade: a damaged value must not
    // fade the chain out again and again.
    if (! orderSwapPending)
        if (const auto wanted = requestedOrder.load (std::memory_order_relaxed); wanted != packOrder (order))
            orderSwapPending = isValidOrder (unpackOrder (wanted));

    for (int k = 0; k < std::min (split, (int) kNumModules); ++k)
        runModule (order[(size_t) k], left, right, n, enabled[(size_t) order[(size_t) k]], aligned[0]);
}

void ChainRunner::finishChunk (float* left, float* right, int n, const std::array<bool, kNumModules>& enabled,
                               const std::atomic<uint64_t>& requestedOrder, int split) noexcept
{
    if (n <= 0)
        return;

    // Both halves need the same split; a different value here would skip positions or run them
    // twice.
    for (int k = std::max (0, split); k < kNumModules; ++k)
        runModule (order[(size_t) k], left, right, n, enabled[(size_t) order[(size_t) k]], aligned[1]);

    // The swap clears orderSwapPending while the gain is still zero, so the second test keeps the
    // fade running until it is back at 1.
    if (orderSwapPending || orderFade < 1.0f)
        applyOrderFade (left, right, n, requestedOrder);
}

void ChainRunner::runModule (int m, float* left, float* right, int n, bool en, Aligned& scratch) noexcept
{
    auto& slot = slots[(size_t) m];
    const int latency = moduleLatency[(size_t) m];
    float* const alignedL = scratch.left.data();
    float* const alignedR = scratch.right.data();

    // The delay lines run whether the module is on or off, so they stay current.
    if (latency >= 1)
    {
        // Must run before the module, which overwrites left and right.
        slot.left.process (left, alignedL, n);
        slot.right.process (right, alignedR, n);
    }

    if (! slot.active.load (std::memory_order_relaxed))
    {
        if (! en)
        {
            if (latency >= 1)
            {
                std::copy (alignedL, alignedL + n, left);
                std::copy (alignedR, alignedR + n, right);
            }
            return;
        }

        modules[(size_t) m]->reset();
        slot.active.store (true, std::memory_order_relaxed);
        // A latency of 100 gives 164 samples of warm-up; a module without latency goes straight to
        // the fade.
        slot.warmUp = latency > 0 ? latency + kWarmUpMargin : 0;
        slot.fade = 0.0f;
    }

    const bool crossfading = slot.warmUp > 0 || ! en || slot.fade < 1.0f;
    // Without latency the delay lines did not run, so the dry side of the fade is saved before the
    // module overwrites it.
    if (latency == 0 && crossfading)
    {
        std::copy (left, left + n, alignedL);
        std::copy (right, right + n, alignedR);
    }

    modules[(size_t) m]->process (left, right, n);

    if (slot.warmUp > 0)
    {
        // Warm-up ends on a chunk boundary: with 164 samples left and n = 512 the whole chunk
        // stays dry, and the fade starts with the next one.
        slot.warmUp = std::max (0, slot.warmUp - n);
        std::copy (alignedL, alignedL + n, left);
        std::copy (alignedR, alignedR + n, right);
        return;
    }

    if (! crossfading)
        return;

    // The fade continues from its present position, so a switch flipped midway reverses without a
    // jump.
    slot.fade = crossfade (slot.fade, en ? switchFadeStep : -switchFadeStep, left, right, alignedL, alignedR, n);
    if (! en && slot.fade <= 0.0f)
        slot.active.store (false, std::memory_order_relaxed);
}

// Fade out; at zero install the new order and stay silent while the old order's
// audio leaves the chain (the rest of this chunk, then the chain's latency: the
// modules' delays still hold what they took in before the switch); fade in.
void ChainRunner::applyOrderFade (float* left, float* right, int n, const std::atomic<uint64_t>& requestedOrder) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        if (orderSwapPending)
        {
            // A request that arrives during the silence finds the gain already at zero, so it is
            // installed at once and the silence starts afresh.
            orderFade = std::max (orderFade - orderFadeStep, 0.0f);
            if (orderFade <= 0.0f)
            {
                // The request may have changed during the fade-out; if it is now invalid, the old
                // order stays and fades back in.
                const auto wanted = unpackOrder (requestedOrder.load (std::memory_order_relaxed));
                if (isValidOrder (wanted))
                    order = wanted;
                orderSwapPending = false;
                // With n = 512, i = 99 and a latency of 200, this gives 412 + 200 = 612 muted
                // samples.
                orderSilence = n - 1 - i + totalLatency;
            }
        }
        else if (orderSilence > 0)
            --orderSilence;
        else
            orderFade = std::min (orderFade + orderFadeStep, 1.0f);

        left[i] *= orderFade;
        right[i] *= orderFade;
    }
}

} // namespace vl
