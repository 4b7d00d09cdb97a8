#include "tools/ChainOutputSpool.h"

namespace vl::cli
{

namespace
{
constexpr int kReplayBlock = 8192;
constexpr size_t kStreamBuffer = 1 << 20;
} // namespace

ChainOutputSpool::ChainOutputSpool (const juce::File& output, AudioStage& after)
    : AudioStage (&after),
      file (output.withFileExtension ("spool"), juce::TemporaryFile::useHiddenFile),
      stream (std::make_unique<juce::FileOutputStream> (file.getFile(), kStreamBuffer))
{
    if (! stream->openedOk())
        fail ("cannot write a temporary file beside " + output.getFullPathName());
}

ChainOutputSpool::~ChainOutputSpool()
{
    stream.reset(); // closed before the temporary file is deleted
}

bool ChainOutputSpool::push (const float* const* channels, int n)
{
    if (reason.isNotEmpty())
        return false;
    interleaved.resize (2 * (size_t) n);
    for (int i = 0; i < n; ++i)
    {
        interleaved[2 * (size_t) i] = channels[0][i];
        interleaved[2 * (size_t) i + 1] = channels[1][i];
    }
    if (! stream->write (interleaved.data(), interleaved.size() * sizeof (float)))
        return fail ("cannot write a temporary file beside the output (disk full?)");
    length += n;
    return passOn (channels, n);
}

bool ChainOutputSpool::finish()
{
    stream->flush();
    if (stream->getStatus().failed())
        return fail ("cannot write a temporary file beside the output (disk full?)");
    return AudioStage::finish();
}

bool ChainOutputSpool::replay (AudioStage& into, const std::function<void (double)>& progress, juce::String& error) const
{
    juce::FileInputStream in (file.getFile());
    juce::AudioBuffer<float> block (2, kReplayBlock);
    std::vector<float> frames (2 * (size_t) kReplayBlock);
    for (juce::int64 done = 0; done < length;)
    {
        const int n = (int) std::min<juce::int64> (kReplayBlock, length - done);
        const auto bytes = (int) (2 * (size_t) n * sizeof (float));
        if (! in.openedOk() || in.read (frames.data(), bytes) != bytes)
        {
            error = "cannot read back the temporary file " + file.getFile().getFullPathName();
            return false;
        }
        float* left = block.getWritePointer (0);
        float* right = block.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            left[i] = frames[2 * (size_t) i];
            right[i] = frames[2 * (size_t) i + 1];
        }
        if (! into.push (block.getArrayOfReadPointers(), n))
        {
            error = into.error();
            return false;
        }
        done += n;
        if (progress)
            progress ((double) done / (double) length);
    }
    if (into.finish())
        return true;
    error = into.error();
    return false;
}

} // namespace vl::cli
