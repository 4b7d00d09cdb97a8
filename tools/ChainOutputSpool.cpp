/*
 * Keeps a stream of audio in a temporary file as interleaved floats, so that later passes can read
 * it instead of rendering again. Blocks are written and passed on in the same call; finish() then
 * closes the writing side, and only after that can replay() or a Reader count on finding
 * everything on disk. `length`, in frames, is the limit that readers go by, not the size of the
 * file. The class at the end picks, for each pass, between rendering and replaying.
 */
#include "tools/ChainOutputSpool.h"

namespace vl::cli
{

namespace
{
constexpr int kReplayBlock = 8192;
constexpr size_t kStreamBuffer = 1 << 20;

juce::String unwritable (const juce::File& spool)
{
    return "cannot write the temporary file " + spool.getFullPathName() + " (disk full?)";
}
} // namespace

ChainOutputSpool::ChainOutputSpool (const juce::File& output, int channels, double rate, AudioStage* after)
    : AudioStage (after),
      file (output.withFileExtension ("spool"), juce::TemporaryFile::useHiddenFile),
      stream (std::make_unique<juce::FileOutputStream> (file.getFile(), kStreamBuffer)),
      numChannels (channels),
      sampleRate (rate)
{
    if (! stream->openedOk())
        fail (unwritable (file.getFile()));
}

ChainOutputSpool::~ChainOutputSpool()
{
    stream.reset(); // closed before the temporary file is deleted
}

bool ChainOutputSpool::push (const float* const* channels, int n)
{
    // Refuses blocks after a failure, and also after finish(), which drops the stream.
    if (reason.isNotEmpty() || stream == nullptr)
        return false;
    interleaved.resize ((size_t) (n * numChannels));
    // Frame by frame: with two channels, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
    // Reader::read() undoes the same layout.
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            interleaved[(size_t) (i * numChannels + ch)] = channels[ch][i];
    if (! stream->write (interleaved.data(), interleaved.size() * sizeof (float)))
        return fail (unwritable (file.getFile()));
    length += n;
    return passOn (channels, n);
}

void ChainOutputSpool::restart()
{
    // The file is not cut short here. Old bytes may remain past the new end, but readers stop at
    // `length`, so they are not played.
    if (stream != nullptr && stream->setPosition (0))
        length = 0;
    else
        fail (unwritable (file.getFile()));
}

bool ChainOutputSpool::finish()
{
    if (reason.isNotEmpty() || stream == nullptr)
        return false;
    // Writes are buffered, so a full disk may show only at this flush. The status has to be taken
    // before the stream is destroyed.
    stream->flush();
    const bool written = stream->getStatus().wasOk();
    stream.reset(); // read back from now on
    return written ? AudioStage::finish() : fail (unwritable (file.getFile()));
}

bool ChainOutputSpool::replay (AudioStage& into, const std::function<void (double)>& progress, juce::String& error) const
{
    Reader reader (*this);
    juce::AudioBuffer<float> block (numChannels, kReplayBlock);
    // An empty spool skips the loop, and so the division by `length`, but `into` is still
    // finished.
    for (juce::int64 done = 0; done < length;)
    {
        const int n = reader.read (block.getArrayOfWritePointers(), kReplayBlock);
        if (reader.hasFailed())
        {
            error = "cannot read back the temporary file " + file.getFile().getFullPathName();
            return false;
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

ChainOutputSpool::Reader::Reader (const ChainOutputSpool& s) : spool (s), frames ((size_t) (kReplayBlock * s.numChannels))
{
}

void ChainOutputSpool::Reader::rewind()
{
    in = std::make_unique<juce::FileInputStream> (spool.file.getFile());
    position = 0;
}

int ChainOutputSpool::Reader::read (float* const* channels, int maxFrames)
{
    if (in == nullptr)
        rewind();
    const int channelCount = spool.numChannels;
    int done = 0;
    while (done < maxFrames && position < spool.length)
    {
        // Bounded by the scratch buffer, the room left in the caller's block and the frames left.
        // A request for 20000 frames is served as 8192, 8192 and 3616.
        const int n = (int) std::min<int64_t> ({ (int64_t) kReplayBlock, (int64_t) (maxFrames - done), spool.length - position });
        const auto bytes = (int) ((size_t) (n * channelCount) * sizeof (float));
        if (! in->openedOk() || in->read (frames.data(), bytes) != bytes)
        {
            failed = true;
            // Moving to the end makes further reads return 0 until rewind(), so a caller that
            // loops until nothing comes stops. `failed` stays set even after a rewind.
            position = spool.length;
            break;
        }
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < channelCount; ++ch)
                channels[ch][done + i] = frames[(size_t) (i * channelCount + ch)];
        done += n;
        position += n;
    }
    return done;
}

ChainPasses::ChainPasses (Render r, const juce::File& out, double rate, bool morePassesMayFollow, bool renderWatched)
    : render (std::move (r)), output (out), sampleRate (rate), spooled (morePassesMayFollow && ! renderWatched)
{
}

bool ChainPasses::play (AudioStage& into, const std::function<void (double)>& progress, juce::String& error)
{
    if (spool != nullptr)
        return spool->replay (into, progress, error);
    if (! spooled)
        return render (into, error);
    // The first pass does two jobs: the spool keeps the audio and hands it on to `into`. Later
    // passes give replay() their own stage, so this link is not used again.
    spool = std::make_unique<ChainOutputSpool> (output, 2, sampleRate, &into);
    if (render (*spool, error))
        return true;
    spool.reset(); // what it holds is not the whole output
    return false;
}

} // namespace vl::cli
