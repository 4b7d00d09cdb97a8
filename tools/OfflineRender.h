#pragma once

#include "core/ChainOrder.h"

#include <juce_audio_basics/juce_audio_basics.h>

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
    std::function<void (double fraction)> progress;
};

// Sets the options' parameters and chain order on `processor`.
void applyRenderOptions (VorlaneProcessor& processor, const RenderOptions& options);

// Runs `input` through a real processor flagged non-realtime, in host blocks,
// and compensates the reported latency so the result lines up sample for sample.
juce::AudioBuffer<float> renderOffline (const juce::AudioBuffer<float>& input, double sampleRate,
                                        const RenderOptions& options);

// Same with a processor the caller has set up (parameters, order).
juce::AudioBuffer<float> renderOffline (VorlaneProcessor& processor, const juce::AudioBuffer<float>& input,
                                        double sampleRate, int blockSize,
                                        const std::function<void (double)>& progress = {});

} // namespace vl::cli
