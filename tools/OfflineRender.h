#pragma once

#include "core/ChainOrder.h"
#include "tools/AudioFiles.h"
#include "tools/AudioStage.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class VorlaneProcessor;

namespace vl::cli
{

struct RenderOptions
{
    std::vector<std::pair<juce::String, float>> settings; // parameter ID, plain value
    std::optional<ChainOrder> order;
    int blockSize = 512;
    std::optional<double> bpm; // the host's tempo, as a report gives it
};

// Sets the options' parameters and chain order on `processor`.
void applyRenderOptions (VorlaneProcessor& processor, const RenderOptions& options);

// How renderChain plays the file.
struct RenderRun
{
    int blockSize = 512; // the host's blocks
    std::function<void (double fraction)> progress;
    // After each host block. The render then keeps to one thread, so what the
    // processor shows at that moment is what a host's render would show.
    std::function<void()> afterEachBlock;
};

// Plays `input` through `processor` as a host's offline render does (flagged
// non-realtime, prepared for the input's rate, in host blocks) and passes the
// chain's output before OUTPUT to `sink`, which is then finished: two
// channels, the processor's latency compensated, exactly as long as the input.
// On a machine with two cores or more the chain's modules are shared between
// two threads, chunks pipelined from one to the other, at the split that
// balances them best (timed on the first chunks), unless the host blocks are
// tiny: the samples are the same either way. Reading the input runs on the caller's thread, the sink on the
// second. False with a reason (a read, or the sink, failed).
bool renderChain (VorlaneProcessor& processor, AudioInput& input, const RenderRun& run, AudioStage& sink,
                  juce::String& error);

// OUTPUT (dB) as the processor reads it: the final gain of its render.
float outputGainDb (VorlaneProcessor& processor);

} // namespace vl::cli
