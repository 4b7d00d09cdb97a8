/*
 * Feeds an input through a chain of stages in blocks, and lets part of that chain run on a second
 * thread. The caller's thread copies blocks into a ring, and a worker takes them out in order and
 * pushes them into the next stage. A failure further on stops the ring, which the caller meets as
 * a null block in a later push().
 */
#include "tools/AudioStage.h"

namespace vl::cli
{

namespace
{
// Enough to ride out a moment in which one side waits for a core.
constexpr int kRingBlocks = 8;
constexpr int kReadBlock = 65536;
} // namespace

ThreadedStage::ThreadedStage (int channels, AudioStage& after)
    : AudioStage (&after), numChannels (channels), ring (kRingBlocks), worker ([this] { run(); })
{
}

ThreadedStage::~ThreadedStage()
{
    ring.stop();
    join();
}

bool ThreadedStage::push (const float* const* channels, int n)
{
    auto* block = ring.acquire();
    if (block == nullptr) // the stages after this one failed
    {
        // Once joined, the worker can no longer be writing its reason when the caller asks for
        // error().
        join();
        return false;
    }
    block->audio.setSize (numChannels, n, false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        block->audio.copyFrom (ch, 0, channels[ch], n);
    block->length = n;
    ring.publish();
    return true;
}

bool ThreadedStage::finish()
{
    ring.close();
    join();
    // The join above orders the worker's write to `failed` before this read, so a plain bool is
    // enough. After a failure the next stage is not finished.
    return ! failed && next->finish();
}

void ThreadedStage::run()
{
    while (auto* block = ring.next())
    {
        const bool pushed = next->push (block->audio.getArrayOfReadPointers(), block->length);
        ring.release();
        if (! pushed)
        {
            failed = true;
            ring.stop();
        }
    }
}

void ThreadedStage::join()
{
    if (worker.joinable())
        worker.join();
}

bool streamInto (AudioInput& input, AudioStage& stage, juce::String& error, const std::function<void (double)>& progress)
{
    juce::AudioBuffer<float> block (input.getNumChannels(), kReadBlock);
    for (int start = 0; start < input.getLength(); start += kReadBlock)
    {
        // The last block may be short: 100000 samples go as 65536 and then 34464.
        const int n = std::min (kReadBlock, input.getLength() - start);
        if (! input.read (block, start, n, error))
            return false;
        if (! stage.push (block.getArrayOfReadPointers(), n))
        {
            error = stage.error();
            return false;
        }
        if (progress)
            progress ((double) (start + n) / (double) input.getLength());
    }
    if (stage.finish())
        return true;
    error = stage.error();
    return false;
}

} // namespace vl::cli
