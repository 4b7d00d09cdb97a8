#include "tools/OfflineRender.h"

#include "plugin/VorlaneProcessor.h"
#include "tools/Tempo.h"

namespace vl::cli
{

void applyRenderOptions (VorlaneProcessor& processor, const RenderOptions& options)
{
    for (const auto& [id, value] : options.settings)
        processor.setParameterPlain (id, value);
    if (options.order)
        processor.requestChainOrder (*options.order);
}

juce::AudioBuffer<float> renderOffline (const juce::AudioBuffer<float>& input, double sampleRate,
                                        const RenderOptions& options)
{
    VorlaneProcessor processor;
    applyRenderOptions (processor, options);
    const ScopedTempo tempo (processor, options.bpm.value_or (kFallbackBpm));
    return renderOffline (processor, input, sampleRate, options.blockSize, options.progress);
}

juce::AudioBuffer<float> renderOffline (VorlaneProcessor& processor, const juce::AudioBuffer<float>& input,
                                        double sampleRate, int blockSize, const std::function<void (double)>& progress)
{
    const int channels = input.getNumChannels();
    const int length = input.getNumSamples();

    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (channels, channels, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    const int latency = processor.getLatencySamples();

    // Feed the input and `latency` samples of silence; drop the first `latency` outputs.
    juce::AudioBuffer<float> output (channels, length);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    const int total = length + latency;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        block.setSize (channels, n, false, false, true);
        block.clear();
        const int fromInput = juce::jlimit (0, n, length - start);
        for (int ch = 0; ch < channels; ++ch)
            if (fromInput > 0)
                block.copyFrom (ch, 0, input, ch, start, fromInput);

        processor.processBlock (block, midi);

        // Output sample s of the block belongs to input position start + s - latency.
        const int firstKept = std::max (0, latency - start);
        if (firstKept < n)
            for (int ch = 0; ch < channels; ++ch)
                output.copyFrom (ch, start + firstKept - latency, block, ch, firstKept, n - firstKept);

        if (progress)
            progress ((double) std::min (total, start + n) / (double) total);
    }

    processor.releaseResources();
    return output;
}

} // namespace vl::cli
