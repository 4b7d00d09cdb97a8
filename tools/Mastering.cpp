/*
 * Masters a file by playing it through the plug-in's processor as a host would. One scan finds the
 * tempo and the loudest stretch, an optional reference is learned, the capture is fed and the
 * worker builds the chain; the output is then rendered, matched or finished if asked, and
 * measured. Without a finishing target or the as-plugin option, OUTPUT is lowered while the
 * delivered peak is too high. Errors travel as false plus a text, and the processor carries its
 * state from step to step, so their order matters.
 */
#include "tools/Mastering.h"

#include "builder/NoteFormat.h"
#include "core/LoudnessMeter.h"
#include "core/PeakTargets.h"
#include "dsp/Filters.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/ChainOutputSpool.h"
#include "tools/OfflineRender.h"

#include <thread>

namespace vl::cli
{

namespace
{
constexpr int kBlock = 512;
// 65536 frames, about 1.4 s at 48 kHz. A whole multiple of kBlock, so the end of a piece does not
// cut a block short.
constexpr int kReadBlock = 128 * kBlock;
constexpr int kWorkerTimeoutMs = 60000;
// Of a master's progress: listening and building, then the render(s).
constexpr double kListenShare = 0.3;
// Half the notes' 0.1 dB step: a peak within it still reads as the target.
constexpr float kPeakSlackDb = 0.05f;
// Passes after the first, when the correction lands short (it is exact unless
// the delivery adds peaks of its own).
constexpr int kMaxCorrections = 3;

void prepare (VorlaneProcessor& processor, double sampleRate)
{
    // Two channels whatever the file has; Player doubles a mono one. Called once for a reference
    // and again for the input, as their rates may differ.
    processor.setPlayConfigDetails (2, 2, sampleRate, kBlock);
    processor.prepareToPlay (sampleRate, kBlock);
}

// Start of the loudest `seconds` of the audio streaming through, by K-weighted
// power on a 100 ms grid (0 for a shorter programme).
class LoudestStretch : public AudioStage
{
public:
    LoudestStretch (double sampleRate, int channels, double seconds, AudioStage* after)
        : AudioStage (after),
          numChannels (channels),
          blockLength ((int) std::lround (0.1 * sampleRate)),
          windowBlocks ((int) std::lround (seconds / 0.1))
    {
        LoudnessMeter::designKWeighting (sampleRate, shelf, highPass);
    }

    bool push (const float* const* channels, int n) override
    {
        const float* left = channels[0];
        // For a mono file this is the left channel again. Its power then counts twice in each
        // block alike, so the loudest stretch stays the same.
        const float* right = channels[numChannels - 1];
        for (int i = 0; i < n; ++i)
        {
            // Two filters in series per side: states 0 and 1 belong to the left, 2 and 3 to the
            // right. They carry over between calls, so the size of the pieces pushed does not
            // change the result.
            const double l = states[1].process (highPass, states[0].process (shelf, left[i]));
            const double r = states[3].process (highPass, states[2].process (shelf, right[i]));
            blockPower += l * l + r * r;
            // A block may span several calls. One left unfinished at the end of the file is not
            // counted, so the last stretch under 0.1 s has no say.
            if (++inBlock == blockLength)
            {
                power.push_back (blockPower);
                blockPower = 0.0;
                inBlock = 0;
            }
        }
        return passOn (channels, n);
    }

    double startSeconds() const
    {
        const int blocks = (int) power.size();
        // A 15 s file has 150 blocks against a window of 200, so it is heard from its start.
        if (blocks <= windowBlocks)
            return 0.0;
        double sum = 0.0, best = -1.0;
        int bestStart = 0;
        for (int b = 0; b < blocks; ++b)
        {
            sum += power[(size_t) b];
            // Drops the block that leaves the window: with a window of 200, b = 200 adds block 200
            // and takes off block 0, and the window starts at 200 - 200 + 1 = 1, or 0.1 s.
            if (b >= windowBlocks)
                sum -= power[(size_t) (b - windowBlocks)];
            // Tested only from the first full window on. The strict comparison keeps the earliest
            // of equal stretches, and best starts below zero so that silence counts too.
            if (b >= windowBlocks - 1 && sum > best)
                best = sum, bestStart = b - windowBlocks + 1;
        }
        return bestStart * 0.1;
    }

private:
    dsp::Biquad shelf, highPass;
    std::array<dsp::BiquadState, 4> states {};
    // At 48 kHz a block is 4800 samples.
    const int numChannels, blockLength, windowBlocks;
    int inBlock = 0;
    double blockPower = 0.0;
    std::vector<double> power; // per whole block
};

// What one read of the whole input tells before LISTEN: where its loudest
// 20 s start (unless the listening point is given) and its tempo (unless
// given), the tempo's spectral flux on a second thread.
bool scanInput (AudioInput& input, const MasterOptions& options, MasterOutcome& outcome)
{
    const bool findTempo = ! options.bpm.has_value(), findLoudest = ! options.listenFromSeconds.has_value();
    // Filled in even when the scan will find better values; with both given, the file is not read
    // here at all.
    outcome.tempo = { options.bpm.value_or (kFallbackBpm), Tempo::Source::given };
    outcome.listenFromSeconds = options.listenFromSeconds.value_or (0.0);
    if (! findTempo && ! findLoudest)
        return true;

    TempoStage tempo (input.getSampleRate(), input.getNumChannels());
    // Declared after `tempo` and so destroyed before it: the second thread must not outlive the
    // stage it feeds.
    ThreadedStage tempoBeside (input.getNumChannels(), tempo);
    LoudestStretch loudest (input.getSampleRate(), input.getNumChannels(), CaptureBuffer::kMaxSeconds,
                            findTempo ? &tempoBeside : nullptr);
    // The audio enters at the loudness stage, which hands it on to the tempo; with a given
    // listening point the tempo stage comes first.
    AudioStage& first = findLoudest ? static_cast<AudioStage&> (loudest) : static_cast<AudioStage&> (tempoBeside);
    if (! streamInto (input, first, outcome.error))
        return false;
    if (findTempo)
        outcome.tempo = tempo.tempo();
    if (findLoudest)
        outcome.listenFromSeconds = loudest.startSeconds();
    return true;
}

bool loudestStretchStart (AudioInput& input, double& seconds, juce::String& error)
{
    LoudestStretch loudest (input.getSampleRate(), input.getNumChannels(), CaptureBuffer::kMaxSeconds, nullptr);
    if (! streamInto (input, loudest, error))
        return false;
    seconds = loudest.startSeconds();
    return true;
}

// The input from `from` on, block by block into the processor, as playback
// would feed it: two channels (a mono file's twice), blocks of 512.
class Player
{
public:
    Player (VorlaneProcessor& p, AudioInput& in, int from)
        : processor (p), input (in), position (from), piece (in.getNumChannels(), kReadBlock), block (2, kBlock)
    {
    }

    bool atEnd() const noexcept { return position >= input.getLength(); }
    int getPosition() const noexcept { return position; }

    // One block, ending at `to` at the latest.
    bool playBlock (int to, juce::String& error)
    {
        // pieceStart begins at -kReadBlock, so the first call reads at any position: 0 >= -65536 +
        // 65536.
        if (position >= pieceStart + kReadBlock || position < pieceStart)
        {
            pieceStart = position;
            if (! input.read (piece, pieceStart, std::min (kReadBlock, input.getLength() - pieceStart), error))
                return false;
        }
        // The nearest of three ends: a full block, `to`, and the piece in memory. The input's
        // length is not among them, so `to` must not exceed it.
        const int n = std::min ({ kBlock, to - position, pieceStart + kReadBlock - position });
        // Shrinks in place; the last argument keeps the memory already allocated.
        block.setSize (2, n, false, false, true);
        block.copyFrom (0, 0, piece, 0, position - pieceStart, n);
        block.copyFrom (1, 0, piece, piece.getNumChannels() - 1, position - pieceStart, n);
        processor.processBlock (block, midi);
        position += n;
        return true;
    }

private:
    VorlaneProcessor& processor;
    AudioInput& input;
    int position, pieceStart = -kReadBlock;
    juce::AudioBuffer<float> piece, block;
    juce::MidiBuffer midi;
};

// Plays from `from` until the capture is full or the file ends; a short ending
// is handed over like pressing the key again. Then waits for the worker.
bool captureAndWait (VorlaneProcessor& processor, AudioInput& input, int from, const ProgressCallback& progress,
                     const juce::String& stage, juce::String& error)
{
    // At least 1, as the progress below divides by it and `from` may be the end of the file.
    const int capturable = std::max (1, std::min (input.getLength() - from, (int) (CaptureBuffer::kMaxSeconds * input.getSampleRate())));
    Player player (processor, input, from);
    while (! player.atEnd() && processor.getCaptureState() == VorlaneProcessor::kCapturing)
    {
        const int start = player.getPosition();
        if (! player.playBlock (input.getLength(), error))
            return false;
        // Steps the timer's work by hand between blocks, since this loop does not return to a
        // message loop.
        processor.runTimerTick();
        if (progress)
            progress (stage, kListenShare * std::min (1.0, (double) (start - from) / capturable));
    }
    processor.finishCapture();
    if (progress)
        progress ("building the chain", kListenShare);

    const auto started = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays right when the millisecond counter wraps. Running out of time is
    // no error here: masterTrack goes by hasAnalysis afterwards.
    while (processor.getCaptureState() != VorlaneProcessor::kIdle
           && juce::Time::getMillisecondCounter() - started < (juce::uint32) kWorkerTimeoutMs)
    {
        processor.runTimerTick();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

// Deliveries of the chain's output into the output file: the first, and
// again at a lower OUTPUT for the whole-file check.
class Deliveries
{
public:
    Deliveries (VorlaneProcessor& p, AudioInput& in, const MasterOptions& o, const juce::File& output, const MasterHooks& h,
                MasterOutcome& result)
        : processor (p), input (in), options (o), hooks (h), outcome (result),
          tries (output, o.delivery, o.delivery.rateFor (in.getSampleRate()), in.getNumChannels()),
          chainOutput { in.getSampleRate(), in.getNumChannels(), in.getLength() },
          // More passes over the chain's output: a lower OUTPUT, or a new
          // match's filters after its analysis.
          chain ([this] (AudioStage& into, juce::String& error) { return render (into, error); }, output, in.getSampleRate(),
                 (! o.asPlugin && ! o.finishing) || o.match != nullptr, h.renderStarts != nullptr)
    {
    }

    // At the processor's OUTPUT as it is now, matched and finished if asked.
    bool deliver (const juce::String& stageName)
    {
        stage = stageName;
        // Delivered again (OUTPUT lowered), the first match is kept: the same filter, scaled.
        const auto params = processor.getCurrentParamSet();
        // outcome.match is empty on the first delivery and holds that delivery's match on the
        // next.
        const MatchRequest match { options.match, outcome.match, params.st_on ? (double) params.st_mono : 0.0 };
        DeliveryRecords records;
        if (! deliverRender (chain, chainOutput, outputGainDb (processor), match, { options.finishing, {} }, tries, records,
                             progress(), outcome.error))
            return false;
        // Each delivery replaces the one before, so the last is the one committed.
        outcome.written = std::move (tries.written);
        outcome.outputRate = tries.sampleRate;
        outcome.measured = tries.measured;
        outcome.match = records.match;
        outcome.finishing = records.finishing;
        return true;
    }

private:
    bool render (AudioStage& into, juce::String& error)
    {
        // Comes before the first block, so a picture is started afresh for this render.
        if (hooks.renderStarts)
            hooks.renderStarts();
        RenderRun run;
        run.afterEachBlock = hooks.afterEachBlock;
        run.progress = progress();
        if (! renderChain (processor, input, run, into, error))
            return false;
        if ((options.match != nullptr || options.finishing) && hooks.progress)
            hooks.progress (options.match != nullptr ? "matching" : "finishing", 1.0);
        return true;
    }

    std::function<void (double)> progress() const
    {
        return [this, name = stage] (double fraction) {
            // Maps a render's 0 to 1 onto the share left after listening: halfway gives 0.3 + 0.7
            // * 0.5 = 0.65.
            if (hooks.progress)
                hooks.progress (name, kListenShare + (1.0 - kListenShare) * fraction);
        };
    }

    VorlaneProcessor& processor;
    AudioInput& input;
    const MasterOptions& options;
    const MasterHooks& hooks;
    MasterOutcome& outcome;
    OutputTries tries;
    const ProgrammeStages::ChainOutput chainOutput;
    // Holds a lambda with this object's address, so a Deliveries must stay where it was built.
    ChainPasses chain;
    juce::String stage;
};

// The plug-in sets OUTPUT from the 20 s it heard; the file as delivered is
// held to the mode's promise: OUTPUT down by the excess, delivered again.
bool holdPeakTarget (VorlaneProcessor& processor, const MasterOptions& options, Deliveries& deliveries, MasterOutcome& outcome)
{
    const float target = peakTargetDbtp (options.mode);
    const float heardPeakDb = outcome.measured.truePeakDb;
    const float outputBefore = outputGainDb (processor);
    for (int pass = 0; pass < kMaxCorrections && outcome.measured.truePeakDb > target + kPeakSlackDb; ++pass)
    {
        const float out = outputGainDb (processor);
        // Lowers OUTPUT by the excess: a peak of -0.4 against a target of -1 takes off 0.6 dB. A
        // peak of -0.96 would be left alone, within the 0.05 slack.
        processor.setParameterPlain ("out", out - (outcome.measured.truePeakDb - target));
        // If the gain did not drop, another delivery would give the same file.
        if (outputGainDb (processor) >= out) // at the end of its range
            break;
        if (! deliveries.deliver ("lowering the output"))
            return false;
    }

    const float outputAfter = outputGainDb (processor);
    outcome.outputLoweredDb = outputBefore - outputAfter;
    if (outcome.outputLoweredDb > 0.0f)
        outcome.notes.push_back ({ -1, "The whole file peaks at " + notes::x1 (heardPeakDb) + " dBTP, above what LISTEN heard: output lowered "
                                           + notes::plainDb (outcome.outputLoweredDb) + " to " + notes::signedDb (outputAfter)
                                           + " so its peaks sit at " + notes::x1 (outcome.measured.truePeakDb) + " dBTP." });
    return true;
}
} // namespace

bool play (VorlaneProcessor& processor, AudioInput& input, int from, int to, juce::String& error)
{
    Player player (processor, input, from);
    while (player.getPosition() < to)
        if (! player.playBlock (to, error))
            return false;
    return true;
}

bool listenTo (VorlaneProcessor& processor, AudioInput& input, double fromSeconds, juce::String& error,
               const ProgressCallback& progress)
{
    const int listenFrom = juce::jlimit (0, input.getLength(), (int) (fromSeconds * input.getSampleRate()));
    prepare (processor, input.getSampleRate());
    // The part before the listening point is played as well, so the processor reaches it in the
    // state that playback from the top would give.
    if (! play (processor, input, 0, listenFrom, error))
        return false;
    processor.startListen (false);
    return captureAndWait (processor, input, listenFrom, progress, "listening", error);
}

MasterOutcome masterTrack (AudioInput& input, const MasterOptions& options, const juce::File& output)
{
    VorlaneProcessor processor;
    return masterTrack (processor, input, options, output);
}

MasterOutcome masterTrack (VorlaneProcessor& processor, AudioInput& input, const MasterOptions& options,
                           const juce::File& output, const MasterHooks& hooks)
{
    MasterOutcome outcome;
    if (! scanInput (input, options, outcome))
        return outcome;
    // Lives to the end of the function, so the tempo also holds for the renders.
    const ScopedTempo tempo (processor, outcome.tempo.bpm);
    processor.setMode (options.mode);
    for (int r = 0; r < kNumRecipes; ++r)
        if ((options.recipes >> r) & 1)
            processor.setRecipe (r, true);
    processor.setGenre (options.genre);
    processor.setStyle (options.style);
    processor.setIntensity (options.intensity);

    // Learned before listenTo, which has the chain built; listenTo prepares the processor again at
    // the input's rate.
    if (auto* reference = options.reference)
    {
        double from = 0.0;
        if (! loudestStretchStart (*reference, from, outcome.error))
            return outcome;
        prepare (processor, reference->getSampleRate());
        processor.startLearnReference();
        if (! captureAndWait (processor, *reference, (int) (from * reference->getSampleRate()), hooks.progress,
                              "learning the reference", outcome.error))
            return outcome;
    }

    if (! listenTo (processor, input, outcome.listenFromSeconds, outcome.error, hooks.progress))
        return outcome;

    outcome.built = processor.hasAnalysis();
    outcome.headline = processor.getHeadline();
    outcome.notes = processor.getNotes();
    outcome.parameters = processor.getCurrentParamSet();
    outcome.order = processor.getChainOrder();
    if (! outcome.built)
        return outcome;
    // After "Heard ... at N BPM", which it explains.
    outcome.notes.insert (outcome.notes.begin() + std::min<std::ptrdiff_t> (1, (std::ptrdiff_t) outcome.notes.size()),
                          { -1, outcome.tempo.note() });

    Deliveries deliveries (processor, input, options, output, hooks, outcome);
    // The peak check goes by the first delivery's measurement, so the order of these tests
    // matters.
    if (! deliveries.deliver ("rendering")
        || (! options.asPlugin && ! options.finishing && ! holdPeakTarget (processor, options, deliveries, outcome)))
    {
        outcome.built = false;
        outcome.written.reset();
        return outcome;
    }
    if (options.match != nullptr)
        for (const auto& note : options.match->notes)
            outcome.notes.push_back ({ -1, note });
    if (outcome.finishing)
        if (const auto note = finishingNote (*outcome.finishing, outcome.measured))
            outcome.notes.push_back ({ -1, *note });

    // Read again after the deliveries, which may have lowered OUTPUT, so the parameters, state and
    // preset describe the file as written.
    outcome.parameters = processor.getCurrentParamSet();
    processor.getStateInformation (outcome.state);
    outcome.chainTree = processor.makeSnapshotTree();
    return outcome;
}

} // namespace vl::cli
