/*
 * Plays an input through the processor in chunks and streams the chain's output to a sink. Feed
 * cuts the input into chunks, Render's front half reads them and starts them in the processor, and
 * its back half finishes them, drops the latency and pushes the rest on. Both halves run in turn
 * on one thread while the best split is timed, then on two threads with groups of chunks passed
 * through a ring. Chunks have to pass through each half in input order, as the position, the
 * latency still to drop and the processor carry over from one to the next.
 */
#include "tools/OfflineRender.h"

#include "plugin/VorlaneProcessor.h"
#include "tools/HandOff.h"

#include <array>
#include <chrono>
#include <thread>

namespace vl::cli
{

namespace
{
using Chunk = VorlaneProcessor::Chunk;

constexpr int kChunk = VorlaneProcessor::kChunkSize;
// Larger groups mean fewer hand-overs between the threads, at the price of more audio in flight.
constexpr int kGroupChunks = 8; // handed from one thread to the other at once
constexpr int kRingGroups = 4;
constexpr int kTimedChunks = 200; // about 2 s at 48 kHz on one thread, every split in turn
constexpr int kSplits = kNumModules + 1; // 0 ... 9 modules in the first half
constexpr int kReadBlock = 65536;
// Host blocks shorter than this make chunks too small to be worth handing over.
constexpr int kMinPipelinedBlock = 64;

// Channel numbers in a Group's audio buffer; the last entry is their count.
enum Buffer
{
    kLeft,
    kRight,
    kDryLeft,
    kDryRight,
    kChainLeft,
    kChainRight,
    kBuffers
};

// A few chunks in flight between the two halves, with their audio.
struct Group
{
    // Gives each chunk its own stretch of the six channels, chunk k starting at k * kChunk, so the
    // pointers are set once and a group can be refilled without allocating.
    Group()
    {
        audio.clear();
        for (int k = 0; k < kGroupChunks; ++k)
        {
            auto& c = chunks[(size_t) k];
            c.left = audio.getWritePointer (kLeft, k * kChunk);
            c.right = audio.getWritePointer (kRight, k * kChunk);
            c.dryLeft = audio.getWritePointer (kDryLeft, k * kChunk);
            c.dryRight = audio.getWritePointer (kDryRight, k * kChunk);
            c.chainLeft = audio.getWritePointer (kChainLeft, k * kChunk);
            c.chainRight = audio.getWritePointer (kChainRight, k * kChunk);
        }
    }
    // The chunks point into this group's own audio; a copy's chunks would still point into the
    // original.
    Group (const Group&) = delete;

    juce::AudioBuffer<float> audio { kBuffers, kChunk * kGroupChunks };
    std::array<Chunk, kGroupChunks> chunks;
    // The host block edges travel with the chunks, because by the time the second half needs them
    // the Feed may be several groups ahead.
    std::array<bool, kGroupChunks> startsHostBlock {}, endsHostBlock {};
    int count = 0;
};

// The processor's input chunk by chunk, as processBlock cuts host blocks:
// the file in blocks of `blockSize`, each in chunks of at most 512 from its
// start, then `latency` samples of silence to push the last output out.
class Feed
{
public:
    Feed (AudioInput& in, int block, int latency)
        : input (in), blockSize (block), total (in.getLength() + latency), read (in.getNumChannels(), kReadBlock)
    {
    }

    bool done() const noexcept { return position >= total; }
    int length() const noexcept { return total; }

    // Fills one chunk, whose left and right must already point at room for kChunk samples. With
    // chunks of 512, a host block of 1200 comes out as 512, 512 and 176, and the next chunk starts
    // a new block.
    bool next (Chunk& c, bool& startsHostBlock, bool& endsHostBlock, juce::String& error)
    {
        const int blockLength = std::min (blockSize, total - blockStart);
        const int inBlock = position - blockStart;
        c.numSamples = std::min (kChunk, blockLength - inBlock);
        c.mono = input.getNumChannels() == 1;
        startsHostBlock = inBlock == 0;
        endsHostBlock = inBlock + c.numSamples == blockLength;
        for (int i = 0; i < c.numSamples;)
        {
            // Past the end of the input the rest of the chunk is silence, so one chunk can hold
            // both the last of the file and the start of the latency tail.
            if (position >= input.getLength())
            {
                std::fill (c.left + i, c.left + c.numSamples, 0.0f);
                std::fill (c.right + i, c.right + c.numSamples, 0.0f);
                position += c.numSamples - i;
                break;
            }
            // The position moves forward only, so checking the window's upper end is enough. The
            // starting value of readStart makes this true at position 0 and so brings about the
            // first read.
            if (position >= readStart + kReadBlock && ! readAt (position, error))
                return false;
            // A chunk can straddle two windows. With host blocks of 1200 and chunks of 512, the
            // one starting at 65312 takes 224 samples from the first window and 288 from the next.
            const int run = std::min ({ c.numSamples - i, readStart + kReadBlock - position, input.getLength() - position });
            const float* left = read.getReadPointer (0, position - readStart);
            // The last channel is also the first in a mono file, so both sides then get the same
            // samples.
            const float* right = read.getReadPointer (read.getNumChannels() - 1, position - readStart);
            std::copy (left, left + run, c.left + i);
            std::copy (right, right + run, c.right + i);
            i += run;
            position += run;
        }
        if (endsHostBlock)
            blockStart = position;
        return true;
    }

private:
    bool readAt (int start, juce::String& error)
    {
        readStart = start;
        return input.read (read, start, std::min (kReadBlock, input.getLength() - start), error);
    }

    AudioInput& input;
    const int blockSize, total;
    int position = 0, blockStart = 0;
    juce::AudioBuffer<float> read;
    int readStart = -kReadBlock; // nothing read yet
};

// The time each half of a chunk took, per split.
struct SplitTimes
{
    std::array<double, kSplits> front {}, back {};
    std::array<int, kSplits> count {};

    // The split whose slower half is the fastest.
    int best() const
    {
        // The answer when nothing was timed: the whole chain in the first half.
        int chosen = kNumModules;
        double shortest = 1.0e30;
        // The two halves run at the same time, so the slower one sets the pace: 3 ms and 7 ms cost
        // 7, while 5 and 5 cost 5 and win. Splits that a short file never reached have a count of
        // 0 and are skipped.
        for (int s = 0; s < kSplits; ++s)
            if (count[(size_t) s] > 0)
                if (const double slower = std::max (front[(size_t) s], back[(size_t) s]) / count[(size_t) s]; slower < shortest)
                    shortest = slower, chosen = s;
        return chosen;
    }
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

class Render
{
public:
    Render (VorlaneProcessor& p, AudioInput& input, const RenderRun& r, AudioStage& s, int latencySamples)
        : processor (p), run (r), sink (s), feed (input, r.blockSize, latencySamples), toDrop (latencySamples)
    {
    }

    // Chunk by chunk on this thread, up to `chunks` of them (all: -1); with
    // `times`, the split moves through every value and each half is timed.
    bool serially (int chunks, SplitTimes* times)
    {
        Group& g = serialGroup;
        // With -1 the count never matches, so the loop runs until the feed is done.
        for (int k = 0; k != chunks && ! feed.done(); ++k)
        {
            // The 200 timed chunks go through the ten splits in rotation, 20 for each, so that a
            // loud or quiet passage doesn't weigh on one split alone.
            const int split = times != nullptr ? k % kSplits : kNumModules;
            const auto started = std::chrono::steady_clock::now();
            if (! front (g, split, 1))
                return false;
            const double frontSeconds = secondsSince (started);
            const auto backStarted = std::chrono::steady_clock::now();
            if (! back (g))
                return false;
            if (times != nullptr)
            {
                times->front[(size_t) split] += frontSeconds;
                times->back[(size_t) split] += secondsSince (backStarted);
                ++times->count[(size_t) split];
            }
        }
        return true;
    }

    // The rest, the first half on this thread and the second on another.
    bool pipelined (int split)
    {
        HandOff<Group> ring (kRingGroups);
        // A plain bool will do: the second thread writes it, and it is read here after the join.
        bool backFailed = false;
        std::thread second ([&] {
            while (auto* g = ring.next())
            {
                const bool ok = back (*g);
                ring.release();
                if (! ok)
                {
                    backFailed = true;
                    ring.stop();
                }
            }
        });

        bool frontFailed = false;
        while (! feed.done())
        {
            // Null once the second thread has stopped the ring after a failure; there is no point
            // in reading further.
            auto* g = ring.acquire();
            if (g == nullptr)
                break;
            if (! front (*g, split, kGroupChunks))
            {
                frontFailed = true;
                ring.stop();
                break;
            }
            ring.publish();
        }
        // Reached on every way out of the loop. It tells the second thread that no more groups are
        // coming, without which the join could wait for ever.
        ring.close();
        second.join();
        return ! frontFailed && ! backFailed;
    }

    bool finish()
    {
        if (sink.finish())
            return true;
        sinkError = sink.error();
        return false;
    }

    // Why it failed: a read (the first half's), or the sink (the second's).
    juce::String why() const { return readError.isNotEmpty() ? readError : sinkError; }

private:
    bool front (Group& g, int split, int chunks)
    {
        // The denormal setting belongs to the thread, so each half makes its own.
        juce::ScopedNoDenormals noDenormals;
        g.count = 0;
        for (int k = 0; k < chunks && ! feed.done(); ++k, ++g.count)
        {
            auto& c = g.chunks[(size_t) k];
            if (! feed.next (c, g.startsHostBlock[(size_t) k], g.endsHostBlock[(size_t) k], readError))
                return false;
            if (g.startsHostBlock[(size_t) k])
                processor.readHostTempo();
            // Stored in the chunk so that both halves use the same split, even while it changes
            // from chunk to chunk during timing.
            c.split = split;
            processor.startChunk (c);
        }
        return true;
    }

    bool back (Group& g)
    {
        juce::ScopedNoDenormals noDenormals;
        for (int k = 0; k < g.count; ++k)
        {
            auto& c = g.chunks[(size_t) k];
            processor.finishChunk (c);
            // Output sample s of the chunk belongs to input position `rendered` + s - latency.
            const int dropped = std::min (c.numSamples, toDrop);
            // With a latency of 700 and chunks of 512, the first chunk is dropped whole, the
            // second loses 188 samples and passes on 324. As the feed adds just as many samples of
            // silence, the sink gets the input's length.
            toDrop -= dropped;
            const float* kept[] = { c.chainLeft + dropped, c.chainRight + dropped };
            if (dropped < c.numSamples && ! sink.push (kept, c.numSamples - dropped))
            {
                sinkError = sink.error();
                return false;
            }
            rendered += c.numSamples;
            if (g.endsHostBlock[(size_t) k] && run.afterEachBlock)
                run.afterEachBlock();
        }
        // Called once per group, and from the second thread when pipelined, so the callback must
        // not assume the caller's thread. The length includes the latency tail, so the fraction
        // ends at 1.
        if (run.progress)
            run.progress ((double) rendered / (double) feed.length());
        return true;
    }

    VorlaneProcessor& processor;
    const RenderRun& run;
    AudioStage& sink;
    Feed feed;
    int toDrop, rendered = 0;
    Group serialGroup;
    juce::String readError, sinkError; // each written by one half only
};
} // namespace

void applyRenderOptions (VorlaneProcessor& processor, const RenderOptions& options)
{
    for (const auto& [id, value] : options.settings)
        processor.setParameterPlain (id, value);
    // Without an order in the options the processor keeps the one it has.
    if (options.order)
        processor.requestChainOrder (*options.order);
}

bool renderChain (VorlaneProcessor& processor, AudioInput& input, const RenderRun& run, AudioStage& sink, juce::String& error)
{
    const int channels = input.getNumChannels();
    const double sampleRate = input.getSampleRate();
    processor.setNonRealtime (true);
    processor.setPlayConfigDetails (channels, channels, sampleRate, run.blockSize);
    processor.prepareToPlay (sampleRate, run.blockSize);

    // The latency is asked for after prepareToPlay, since a processor may set it there.
    Render render (processor, input, run, sink, processor.getLatencySamples());
    // hardware_concurrency gives 0 when the count is unknown, which also means one thread.
    const bool twoThreads = ! run.afterEachBlock && run.blockSize >= kMinPipelinedBlock && std::thread::hardware_concurrency() > 1;
    bool ok = true;
    if (twoThreads)
    {
        SplitTimes times;
        // The timed chunks are part of the real output, and the pipeline carries on where they
        // stopped. If they already used up a short file, it ends without handing over a group.
        ok = render.serially (kTimedChunks, &times) && render.pipelined (times.best());
    }
    else
    {
        ok = render.serially (-1, nullptr);
    }
    ok = ok && render.finish();
    processor.releaseResources();
    // Empty after a success, so an older text in `error` is cleared.
    error = render.why();
    return ok;
}

float outputGainDb (VorlaneProcessor& processor)
{
    return processor.getParameters().getRawParameterValue ("out")->load();
}

} // namespace vl::cli
