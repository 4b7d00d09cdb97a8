/*
 * Streams audio through a libsoxr resampler and on to the next stage, holding the output to a
 * length worked out beforehand. Pushing feeds samples in and passes on whatever comes out;
 * finishing flushes the resampler, fills any shortfall with silence and then finishes the next
 * stage. A failure leaves its reason behind, and later calls stop at it.
 */
#include "tools/Resampler.h"

#include <cmath>
#include <soxr.h>

namespace vl::cli
{

namespace
{
constexpr int kOutputBlock = 8192;
} // namespace

ResampleStage::ResampleStage (double inRate, double outRate, int channels, int inputLength, AudioStage& after)
    : AudioStage (&after),
      numChannels (channels),
      outputLength (std::llround ((double) inputLength * outRate / inRate)),
      output (channels, kOutputBlock),
      inputAt ((size_t) channels)
{
    // The _S formats are split: one pointer per channel, as the stages pass audio, rather than
    // interleaved.
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    const auto runtime = soxr_runtime_spec (1); // one thread: the same result every run
    soxr_error_t failure = nullptr;
    resampler = soxr_create (inRate, outRate, (unsigned) channels, &failure, &io, &quality, &runtime);
    // A constructor can't return false, so the reason is kept and the first push or finish fails
    // on it.
    if (failure != nullptr)
        fail (juce::String ("resampling failed: ") + failure);
}

ResampleStage::~ResampleStage()
{
    soxr_delete (resampler);
}

bool ResampleStage::push (const float* const* channels, int n)
{
    return reason.isEmpty() && feed (channels, n);
}

bool ResampleStage::finish()
{
    if (reason.isNotEmpty() || ! feed (nullptr, 0))
        return false;
    // The last samples of the flush, if any fell short, are silence.
    output.clear();
    while (written < outputLength)
        if (! passOnAtMost ((int) std::min<juce::int64> (kOutputBlock, outputLength - written)))
            return false;
    return AudioStage::finish();
}

bool ResampleStage::feed (const float* const* channels, int n)
{
    const bool flushing = channels == nullptr;
    int used = 0;
    for (;;)
    {
        // The resampler may take just part of the input in one call, so the pointers move on by
        // what it has used so far.
        for (int ch = 0; ch < numChannels && ! flushing; ++ch)
            inputAt[(size_t) ch] = channels[ch] + used;
        size_t taken = 0, produced = 0;
        const soxr_error_t failure = soxr_process (resampler, flushing ? nullptr : (soxr_in_t) inputAt.data(), (size_t) (n - used),
                                                   &taken, (soxr_out_t) output.getArrayOfWritePointers(), kOutputBlock, &produced);
        if (failure != nullptr)
            return fail (juce::String ("resampling failed: ") + failure);
        used += (int) taken;
        if (! passOnAtMost ((int) produced))
            return false;
        // Done once the input is taken and the output no longer fills the block
        // (a flush: until nothing more comes).
        if (flushing ? produced == 0 : used >= n && produced < (size_t) kOutputBlock)
            return true;
    }
}

bool ResampleStage::passOnAtMost (int produced)
{
    // Cuts off what the flush gives beyond the promised length: 1000 samples from 44100 to 48000
    // Hz make 1088. After that nothing is kept, which counts as success so that the flush can run
    // to its end.
    const int kept = (int) std::min<juce::int64> (produced, outputLength - written);
    written += kept;
    return kept <= 0 || passOn (output.getArrayOfReadPointers(), kept);
}

} // namespace vl::cli
