/*
 * Drives a real processor offline, in the order a user would: settings, an optional reference,
 * LISTEN, then a full render and its measurement. masterTrack runs these steps, and
 * loudestStretchStart picks where to listen when no point was given. Audio goes in through play in
 * blocks of kBlock samples, and captureAndWait calls the processor's timer tick by hand between
 * blocks and while the worker builds. The processor carries all state from step to step, so the
 * reference must be learned before LISTEN and the chain built before the render.
 */
#include "tools/Mastering.h"

#include "core/LoudnessMeter.h"
#include "core/TruePeakMeter.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/OfflineRender.h"

#include <thread>

namespace vl::cli
{

namespace
{
constexpr int kBlock = 512;
// Upper limit for the worker, one minute. When it runs out captureAndWait simply returns, and
// masterTrack finds out through hasAnalysis.
constexpr int kWorkerTimeoutMs = 60000;

// Mono files use channel 0 for both sides, so they are played and measured as two equal channels.
int rightChannelOf (const juce::AudioBuffer<float>& audio) { return audio.getNumChannels() > 1 ? 1 : 0; }

// Called again for each file played, so the reference and the input may have different sample
// rates.
void prepare (VorlaneProcessor& processor, double sampleRate)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, kBlock);
    processor.prepareToPlay (sampleRate, kBlock);
}

// Plays from `from` until the capture is full or the file ends; a short ending
// is handed over like pressing the key again. Then waits for the worker.
void captureAndWait (VorlaneProcessor& processor, const AudioFile& file, int from)
{
    // The state is tested again before every block, so the capture stops within one block of being
    // full. 1200 samples from 0 are played as 0-512, 512-1024 and 1024-1200.
    for (int start = from; start < file.audio.getNumSamples() && processor.getCaptureState() == VorlaneProcessor::kCapturing; start += kBlock)
    {
        play (processor, file, start, std::min (start + kBlock, file.audio.getNumSamples()));
        processor.runTimerTick();
    }
    processor.finishCapture();

    // The counter is unsigned, so the difference below stays right even when it wraps round to
    // zero.
    const auto started = juce::Time::getMillisecondCounter();
    while (processor.getCaptureState() != VorlaneProcessor::kIdle
           && juce::Time::getMillisecondCounter() - started < (juce::uint32) kWorkerTimeoutMs)
    {
        // The tick has to go on during the wait, because the finished chain is applied from the
        // timer and the state would not return to idle by sleeping alone.
        processor.runTimerTick();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

void measure (MasterOutcome& outcome, double sampleRate)
{
    LoudnessMeter loudness;
    TruePeakMeter truePeak;
    loudness.prepare (sampleRate);
    const auto& out = outcome.output;
    const float* right = out.getReadPointer (rightChannelOf (out));
    loudness.process (out.getReadPointer (0), right, out.getNumSamples());
    truePeak.process (out.getReadPointer (0), right, out.getNumSamples());
    outcome.integratedLufs = loudness.integrated();
    outcome.truePeakDb = TruePeakMeter::toDb (truePeak.peak.load());
}
} // namespace

double loudestStretchStart (const AudioFile& file, double seconds)
{
    // Power is summed in blocks of 100 ms: 4410 samples at 44100 Hz, and 200 blocks for a 20 s
    // window. Samples after the last whole block are ignored.
    const int blockLength = (int) std::lround (0.1 * file.sampleRate);
    const int windowBlocks = (int) std::lround (seconds / 0.1);
    const int blocks = file.audio.getNumSamples() / blockLength;
    if (blocks <= windowBlocks)
        return 0.0;

    dsp::Biquad shelf, highPass;
    LoudnessMeter::designKWeighting (file.sampleRate, shelf, highPass);
    // States 0 and 1 are the left channel's shelf and high-pass, 2 and 3 the right channel's. They
    // run on across block edges, since a reset there would add a transient to every block.
    std::array<dsp::BiquadState, 4> states {};
    std::vector<double> power ((size_t) blocks, 0.0);
    const int right = rightChannelOf (file.audio);
    for (int b = 0; b < blocks; ++b)
        for (int i = b * blockLength; i < (b + 1) * blockLength; ++i)
        {
            const double l = states[1].process (highPass, states[0].process (shelf, file.audio.getSample (0, i)));
            const double r = states[3].process (highPass, states[2].process (shelf, file.audio.getSample (right, i)));
            power[(size_t) b] += l * l + r * r;
        }

    // Starting below zero lets the first full window win even in silence, which gives a start of
    // 0.
    double sum = 0.0, best = -1.0;
    int bestStart = 0;
    for (int b = 0; b < blocks; ++b)
    {
        sum += power[(size_t) b];
        // Drops the block that left the window. With a window of 3, at b = 3 the sum covers blocks
        // 0 to 3; taking off block 0 leaves 1 to 3, which start at 0.1 s.
        if (b >= windowBlocks)
            sum -= power[(size_t) (b - windowBlocks)];
        // Waits for the first full window. The strict comparison keeps the earliest of equally
        // loud stretches.
        if (b >= windowBlocks - 1 && sum > best)
            best = sum, bestStart = b - windowBlocks + 1;
    }
    return bestStart * 0.1;
}

void play (VorlaneProcessor& processor, const AudioFile& file, int from, int to)
{
    juce::AudioBuffer<float> block (2, kBlock);
    juce::MidiBuffer midi;
    const int right = rightChannelOf (file.audio);
    for (int start = from; start < to; start += kBlock)
    {
        const int n = std::min (kBlock, to - start);
        // The last block may be shorter. The final argument avoids a new allocation when the
        // buffer shrinks.
        block.setSize (2, n, false, false, true);
        block.copyFrom (0, 0, file.audio, 0, start, n);
        block.copyFrom (1, 0, file.audio, right, start, n);
        // The processed block is overwritten on the next pass; only what the processor keeps
        // inside matters here.
        processor.processBlock (block, midi);
    }
}

void listenTo (VorlaneProcessor& processor, const AudioFile& input, double fromSeconds)
{
    // Clamped to the file: a point past the end becomes the end, so the capture loop gets no
    // samples at all.
    const int listenFrom = juce::jlimit (0, input.audio.getNumSamples(), (int) (fromSeconds * input.sampleRate));
    prepare (processor, input.sampleRate);
    play (processor, input, 0, listenFrom);
    processor.startListen (false);
    captureAndWait (processor, input, listenFrom);
}

MasterOutcome masterTrack (const AudioFile& input, const MasterOptions& options)
{
    VorlaneProcessor processor;
    return masterTrack (processor, input, options);
}

MasterOutcome masterTrack (VorlaneProcessor& processor, const AudioFile& input, const MasterOptions& options,
                           const std::function<void()>& afterEachBlock)
{
    processor.setMode (options.mode);
    // Recipes are only switched on, never off, which is why the caller's processor must be fresh.
    for (int r = 0; r < kNumRecipes; ++r)
        if ((options.recipes >> r) & 1)
            processor.setRecipe (r, true);
    processor.setGenre (options.genre);
    processor.setStyle (options.style);
    processor.setIntensity (options.intensity);

    if (options.reference != nullptr)
    {
        prepare (processor, options.reference->sampleRate);
        processor.startLearnReference();
        // The capture starts right at the loudest stretch, without playing what comes before it as
        // listenTo does.
        captureAndWait (processor, *options.reference,
                        (int) (loudestStretchStart (*options.reference, CaptureBuffer::kMaxSeconds) * options.reference->sampleRate));
    }

    MasterOutcome outcome;
    outcome.listenFromSeconds = options.listenFromSeconds.value_or (loudestStretchStart (input, CaptureBuffer::kMaxSeconds));
    listenTo (processor, input, outcome.listenFromSeconds);

    // Headline and notes are copied before the early return below, so the caller can say why
    // nothing was built.
    outcome.built = processor.hasAnalysis();
    outcome.headline = processor.getHeadline();
    outcome.notes = processor.getNotes();
    outcome.parameters = processor.getCurrentParamSet();
    outcome.order = processor.getChainOrder();
    if (! outcome.built)
        return outcome;

    // Taken before the render, so the blob holds the processor as LISTEN left it.
    processor.getStateInformation (outcome.state);
    outcome.chainTree = processor.makeSnapshotTree();
    std::function<void (double)> progress;
    // The render's fraction is dropped, as the caller only wants to know that a block is done.
    // Capturing the parameter by reference is enough because renderOffline is called before this
    // function returns.
    if (afterEachBlock)
        progress = [&afterEachBlock] (double) { afterEachBlock(); };
    outcome.output = renderOffline (processor, input.audio, input.sampleRate, kBlock, progress);
    measure (outcome, input.sampleRate);
    return outcome;
}

} // namespace vl::cli
