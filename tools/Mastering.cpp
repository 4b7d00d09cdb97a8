#include "tools/Mastering.h"

#include "builder/NoteFormat.h"
#include "core/LoudnessMeter.h"
#include "core/PeakTargets.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/OfflineRender.h"

#include <thread>

namespace vl::cli
{

namespace
{
constexpr int kBlock = 512;
constexpr int kWorkerTimeoutMs = 60000;
// Of a master's progress: listening and building, then the render(s).
constexpr double kListenShare = 0.3;
// Half the notes' 0.1 dB step: a peak within it still reads as the target.
constexpr float kPeakSlackDb = 0.05f;
// Renders after the first, when the correction lands short (it is exact unless
// the delivery adds peaks of its own).
constexpr int kMaxCorrections = 3;

int rightChannelOf (const juce::AudioBuffer<float>& audio) { return audio.getNumChannels() > 1 ? 1 : 0; }

void prepare (VorlaneProcessor& processor, double sampleRate)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, kBlock);
    processor.prepareToPlay (sampleRate, kBlock);
}

// Plays from `from` until the capture is full or the file ends; a short ending
// is handed over like pressing the key again. Then waits for the worker.
void captureAndWait (VorlaneProcessor& processor, const AudioFile& file, int from, const ProgressCallback& progress,
                     const juce::String& stage)
{
    const int capturable = std::max (1, std::min (file.audio.getNumSamples() - from, (int) (CaptureBuffer::kMaxSeconds * file.sampleRate)));
    for (int start = from; start < file.audio.getNumSamples() && processor.getCaptureState() == VorlaneProcessor::kCapturing; start += kBlock)
    {
        play (processor, file, start, std::min (start + kBlock, file.audio.getNumSamples()));
        processor.runTimerTick();
        if (progress)
            progress (stage, kListenShare * std::min (1.0, (double) (start - from) / capturable));
    }
    processor.finishCapture();
    if (progress)
        progress ("building the chain", kListenShare);

    const auto started = juce::Time::getMillisecondCounter();
    while (processor.getCaptureState() != VorlaneProcessor::kIdle
           && juce::Time::getMillisecondCounter() - started < (juce::uint32) kWorkerTimeoutMs)
    {
        processor.runTimerTick();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

// Renders the whole file, delivers and measures it.
bool renderAndDeliver (VorlaneProcessor& processor, const AudioFile& input, const MasterOptions& options,
                       const MasterHooks& hooks, const juce::String& stage, MasterOutcome& outcome)
{
    if (hooks.renderStarts)
        hooks.renderStarts();
    const auto progress = [&hooks, &stage] (double fraction) {
        if (hooks.afterEachBlock)
            hooks.afterEachBlock();
        if (hooks.progress)
            hooks.progress (stage, kListenShare + (1.0 - kListenShare) * fraction);
    };
    const auto rendered = renderOffline (processor, input.audio, input.sampleRate, kBlock, progress);
    if ((options.match != nullptr || options.finishing) && hooks.progress)
        hooks.progress (options.match != nullptr ? "matching" : "finishing", 1.0);
    // A render again (OUTPUT lowered) keeps the first one's match: the same filter, scaled.
    const MatchRequest match { options.match, outcome.match };
    DeliveredProgramme delivered;
    if (! deliverProgramme (rendered, input.sampleRate, options.delivery, match, { options.finishing, {} }, delivered,
                            outcome.error))
        return false;
    outcome.output = std::move (delivered.output);
    outcome.outputRate = delivered.outputRate;
    outcome.measured = delivered.measured;
    outcome.match = delivered.match;
    outcome.finishing = delivered.finishing;
    return true;
}

// The plug-in sets OUTPUT from the 20 s it heard; the file as delivered is
// held to the mode's promise: OUTPUT down by the excess, rendered again.
bool holdPeakTarget (VorlaneProcessor& processor, const AudioFile& input, const MasterOptions& options,
                     const MasterHooks& hooks, MasterOutcome& outcome)
{
    const float target = peakTargetDbtp (options.mode);
    const float heardPeakDb = outcome.measured.truePeakDb;
    const float outputBefore = processor.getCurrentParamSet().out;
    for (int pass = 0; pass < kMaxCorrections && outcome.measured.truePeakDb > target + kPeakSlackDb; ++pass)
    {
        const float out = processor.getCurrentParamSet().out;
        processor.setParameterPlain ("out", out - (outcome.measured.truePeakDb - target));
        if (processor.getCurrentParamSet().out >= out) // at the end of its range
            break;
        if (! renderAndDeliver (processor, input, options, hooks, "rendering with lower output", outcome))
            return false;
    }

    const float outputAfter = processor.getCurrentParamSet().out;
    outcome.outputLoweredDb = outputBefore - outputAfter;
    if (outcome.outputLoweredDb > 0.0f)
        outcome.notes.push_back ({ -1, "The whole file peaks at " + notes::x1 (heardPeakDb) + " dBTP, above what LISTEN heard: output lowered "
                                           + notes::plainDb (outcome.outputLoweredDb) + " to " + notes::signedDb (outputAfter)
                                           + " so its peaks sit at " + notes::x1 (outcome.measured.truePeakDb) + " dBTP." });
    return true;
}
} // namespace

double loudestStretchStart (const AudioFile& file, double seconds)
{
    const int blockLength = (int) std::lround (0.1 * file.sampleRate);
    const int windowBlocks = (int) std::lround (seconds / 0.1);
    const int blocks = file.audio.getNumSamples() / blockLength;
    if (blocks <= windowBlocks)
        return 0.0;

    dsp::Biquad shelf, highPass;
    LoudnessMeter::designKWeighting (file.sampleRate, shelf, highPass);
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

    double sum = 0.0, best = -1.0;
    int bestStart = 0;
    for (int b = 0; b < blocks; ++b)
    {
        sum += power[(size_t) b];
        if (b >= windowBlocks)
            sum -= power[(size_t) (b - windowBlocks)];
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
        block.setSize (2, n, false, false, true);
        block.copyFrom (0, 0, file.audio, 0, start, n);
        block.copyFrom (1, 0, file.audio, right, start, n);
        processor.processBlock (block, midi);
    }
}

void listenTo (VorlaneProcessor& processor, const AudioFile& input, double fromSeconds, const ProgressCallback& progress)
{
    const int listenFrom = juce::jlimit (0, input.audio.getNumSamples(), (int) (fromSeconds * input.sampleRate));
    prepare (processor, input.sampleRate);
    play (processor, input, 0, listenFrom);
    processor.startListen (false);
    captureAndWait (processor, input, listenFrom, progress, "listening");
}

MasterOutcome masterTrack (const AudioFile& input, const MasterOptions& options)
{
    VorlaneProcessor processor;
    return masterTrack (processor, input, options);
}

MasterOutcome masterTrack (VorlaneProcessor& processor, const AudioFile& input, const MasterOptions& options,
                           const MasterHooks& hooks)
{
    MasterOutcome outcome;
    outcome.tempo = tempoFor (input, options.bpm);
    const ScopedTempo tempo (processor, outcome.tempo.bpm);
    processor.setMode (options.mode);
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
        captureAndWait (processor, *options.reference,
                        (int) (loudestStretchStart (*options.reference, CaptureBuffer::kMaxSeconds) * options.reference->sampleRate),
                        hooks.progress, "learning the reference");
    }

    outcome.listenFromSeconds = options.listenFromSeconds.value_or (loudestStretchStart (input, CaptureBuffer::kMaxSeconds));
    listenTo (processor, input, outcome.listenFromSeconds, hooks.progress);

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

    if (! renderAndDeliver (processor, input, options, hooks, "rendering", outcome)
        || (! options.asPlugin && ! options.finishing && ! holdPeakTarget (processor, input, options, hooks, outcome)))
    {
        outcome.built = false;
        return outcome;
    }
    if (options.match != nullptr)
        for (const auto& note : options.match->notes)
            outcome.notes.push_back ({ -1, note });
    if (outcome.finishing)
        if (const auto note = finishingNote (*outcome.finishing, outcome.measured))
            outcome.notes.push_back ({ -1, *note });

    outcome.parameters = processor.getCurrentParamSet();
    processor.getStateInformation (outcome.state);
    outcome.chainTree = processor.makeSnapshotTree();
    return outcome;
}

} // namespace vl::cli
