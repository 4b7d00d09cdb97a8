/*
 * Changes the sample rate of a whole multi-channel buffer in a single soxr_oneshot call and passes
 * on the library's error text if it fails. The output gets its size before the call, because the
 * library writes straight into its channels.
 */
#include "tools/Resampler.h"

#include <cmath>
#include <soxr.h>
#include <vector>

namespace vl::cli
{

bool resample (const juce::AudioBuffer<float>& input, double inRate, double outRate,
               juce::AudioBuffer<float>& output, juce::String& error)
{
    const int channels = input.getNumChannels();
    const auto inLength = (size_t) input.getNumSamples();
    // 1000 samples from 44100 to 48000 Hz give 1088.4, so 1088.
    const auto outLength = (size_t) std::llround ((double) inLength * outRate / inRate);
    output.setSize (channels, (int) outLength);

    std::vector<const float*> in ((size_t) channels);
    std::vector<float*> out ((size_t) channels);
    for (int ch = 0; ch < channels; ++ch)
    {
        in[(size_t) ch] = input.getReadPointer (ch);
        out[(size_t) ch] = output.getWritePointer (ch);
    }

    // The _S formats stand for split channels: libsoxr takes an array with one pointer per
    // channel, which is why in and out are filled above.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    const auto runtime = soxr_runtime_spec (1); // one thread: the same result every run
    size_t used = 0, done = 0;
    const soxr_error_t failure = soxr_oneshot (inRate, outRate, (unsigned) channels, in.data(), inLength, &used,
                                               out.data(), outLength, &done, &io, &quality, &runtime);
    if (failure != nullptr)
    {
        error = juce::String ("resampling failed: ") + failure;
        return false;
    }
    // The last samples of the flush, if any fell short, are silence.
    for (int ch = 0; ch < channels; ++ch)
        output.clear (ch, (int) done, (int) (outLength - done));
    return true;
}

} // namespace vl::cli
