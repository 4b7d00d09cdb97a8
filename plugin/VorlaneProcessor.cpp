/*
 * Carries audio from the host through the module chain and ties it to the parameters, meters,
 * monitoring and editor. Each host block is cut into chunks: startChunk prepares the input and
 * starts the chain, finishChunk completes it and applies output gain, metering, monitoring and
 * host bypass. Parameter values go from the host's atomics into `live`, then into the chunk's own
 * copy, then into the modules' settings. prepareToPlay has to come first, since process returns
 * early until the scratch buffer has its size. Texts and snapshots are read under stateLock, while
 * single values such as the packed chain order pass through atomics.
 */
#include "plugin/VorlaneProcessor.h"

#include "core/Crossfade.h"
#include "core/ModuleSettingsFromParams.h"
#include "core/ParamTable.h"
#include "core/ParameterLayout.h"
#include "core/PeakTargets.h"

#include <cmath>

namespace
{
constexpr int kTimerIntervalMs = 66;
constexpr int kWorkerStopTimeoutMs = 5000;
constexpr double kGainGlideSeconds = 0.020;
constexpr double kBypassFadeSeconds = 0.015; // as a module switch
// TRIM TO TARGET: below kNoPeakDbtp nothing was played.
constexpr float kNoPeakDbtp = -80.0f;
// Limits TRIM TO TARGET in both directions, to -24 and +24 dB.
constexpr float kMaxOutputDb = 24.0f;

// Scratch channels: the duplicate right channel of a mono bus; the chunk's
// input delayed by the chain's latency.
constexpr int kMonoRight = 0, kDryLeft = 1, kDryRight = 2, kScratchChannels = 3;

// Turns NaN and both infinities into silence. The test needs ordinary floating-point rules: flags
// that let the compiler assume finite values may remove it.
void replaceNonFinite (float* x, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
            x[i] = 0.0f;
}
} // namespace

VorlaneProcessor::VorlaneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread ("Vorlane listen"),
      parameters (*this, nullptr, "PARAMS", vl::createParameterLayout()),
      modules { &eq, &dynEq, &resonance, &busComp, &multiband, &transient, &saturation, &stereo, &clipper },
      chain (modules),
      requestedOrder (vl::packOrder (vl::defaultChainOrder()))
{
    // Each binding pairs a parameter's atomic with the member of `live` it is copied into, so
    // `live` must keep its address. A table row without a parameter gets no binding and is passed
    // over when reading.
    bindings.reserve (vl::kParameterTable.size());
    for (int i = 0; i < vl::kNumParameters; ++i)
        if (auto* raw = parameters.getRawParameterValue (vl::kParameterTable[(size_t) i].id))
        {
            rowValues[(size_t) i] = raw;
            bindings.push_back ({ raw, live.field (i) });
        }

    notes.push_back ({ -1, "Choose a genre and style, play the main part of the track and press LISTEN. "
                           "Nothing is switched on until then." });

    // Started last, when the bindings and the first note are in place, because the thread and the
    // timer may use them at once.
    startThread();
    startTimer (kTimerIntervalMs);
}

// The timer stops first so that no tick runs during the teardown. The exit flag is set before the
// wake-up, so a waiting worker finds it when it resumes.
VorlaneProcessor::~VorlaneProcessor()
{
    stopTimer();
    signalThreadShouldExit();
    workerWake.signal();
    stopThread (kWorkerStopTimeoutMs);
}

// Accepts mono to mono and stereo to stereo only. Mono in with stereo out is refused, and so is a
// disabled main bus.
bool VorlaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

// The host's block size goes unused because process cuts blocks of any length into chunks of at
// most kChunkSize.
void VorlaneProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    // The modules take their settings as the glide start when they reset in
    // prepare: with the current values in place a render starts on them.
    refreshLiveParams();
    pushSettings();
    chain.prepare (sampleRate, requestedOrder.load(), enabledModules (live));

    // The host is told only when the latency really changes, as a report can make it restart or
    // realign playback.
    if (chain.getTotalLatency() != getLatencySamples())
        setLatencySamples (chain.getTotalLatency());

    scratch.setSize (kScratchChannels, kChunkSize);
    scratch.clear();
    // Both dry lines take the chain's latency, so the dry signal lines up with the processed one
    // in COMPARE and in the bypass fade.
    dryLeft.prepare (chain.getTotalLatency());
    dryRight.prepare (chain.getTotalLatency());
    // Change of the fade position per sample: at 48 kHz the fade takes 720 samples, so the step is
    // about 0.0014.
    bypassFadeStep = (float) (1.0 / (kBypassFadeSeconds * sampleRate));

    meters.prepare (sampleRate);
    monitoring.prepare (sampleRate, trimDb.load());
    capture.prepare (sampleRate);
    // A capture cannot go on across a prepare, so LISTEN falls back to idle; other states are left
    // alone.
    if (captureState.load() == kCapturing)
        captureState = kIdle;
    // Both gains are prepared with the current parameter values, so playback does not begin with a
    // glide from some other level.
    inputGain.prepare (sampleRate, kGainGlideSeconds, vl::dbToGain (parameters.getRawParameterValue ("in")->load()));
    outputGain.prepare (sampleRate, kGainGlideSeconds, vl::dbToGain (parameters.getRawParameterValue ("out")->load()));
}

void VorlaneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, false);
}

void VorlaneProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

void VorlaneProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    // Also covers a call before prepareToPlay, when the scratch channels do not exist yet and the
    // audio passes unchanged.
    if (numSamples == 0 || numChannels == 0 || scratch.getNumSamples() < kChunkSize)
        return;

    readHostTempo();

    Chunk chunk;
    chunk.mono = numChannels == 1;
    chunk.bypassed = bypassed;
    chunk.dryLeft = scratch.getWritePointer (kDryLeft);
    chunk.dryRight = scratch.getWritePointer (kDryRight);
    // A block of two and a half chunks runs as two full chunks and one half chunk. Parameters are
    // read again for each, so automation takes effect within a long block.
    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        chunk.numSamples = std::min (kChunkSize, numSamples - start);
        chunk.left = buffer.getWritePointer (0, start);
        // A mono bus borrows a scratch channel as its right side, so the chain sees two channels
        // either way.
        chunk.right = chunk.mono ? scratch.getWritePointer (kMonoRight) : buffer.getWritePointer (1, start);
        startChunk (chunk);
        finishChunk (chunk);
    }

    // Only the first two channels are processed; further ones are silenced rather than left with
    // their input.
    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);
}

// Keeps the last known tempo when the host offers no play head, position or tempo, or reports
// zero.
void VorlaneProcessor::readHostTempo() noexcept
{
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm && *bpm > 0.0)
                hostBpm = *bpm;
}

void VorlaneProcessor::startChunk (Chunk& c) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    float* const left = c.left;
    float* const right = c.right;
    const int n = c.numSamples;

    // One NaN or infinity from upstream would otherwise poison every filter state.
    replaceNonFinite (left, n);
    if (c.mono)
        std::copy (left, left + n, right);
    else
        replaceNonFinite (right, n);

    refreshLiveParams();
    // The chunk keeps its own copy, so finishChunk works with the same values as startChunk even
    // if `live` has been refreshed in between.
    c.params = live;
    c.heard = aids.load();
    c.realtime = ! isNonRealtime();
    // Metering and the dry lines come before the input gain, so the input loudness and the
    // bypassed sound are those of the host's own signal. The capture further down comes after the
    // gain and records what the chain is fed.
    meters.feedInput (left, right, n);
    dryLeft.process (left, c.dryLeft, n);
    dryRight.process (right, c.dryRight, n);

    inputGain.target = vl::dbToGain (c.params.in);
    inputGain.apply (left, right, n);

    if (captureState.load (std::memory_order_relaxed) == kCapturing)
        capture.append (left, right, n);

    // Settings are pushed just before the modules that use them run. With a split of 4, positions
    // 0 to 3 are set here and the rest in finishChunk.
    pushChunkSettings (c, 0, c.split);
    chain.startChunk (left, right, n, enabledModules (c.params), requestedOrder, c.split);
}

void VorlaneProcessor::finishChunk (Chunk& c) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    float* const left = c.left;
    float* const right = c.right;
    const int n = c.numSamples;

    pushChunkSettings (c, c.split, vl::kNumModules);
    chain.finishChunk (left, right, n, enabledModules (c.params), requestedOrder, c.split);
    // An optional tap of the chain's output, taken before the output gain; null pointers mean
    // nobody wants it.
    if (c.chainLeft != nullptr)
    {
        std::copy (left, left + n, c.chainLeft);
        std::copy (right, right + n, c.chainRight);
    }

    outputGain.target = vl::dbToGain (c.params.out);
    outputGain.apply (left, right, n);
    meters.feedOutput (left, right, n);
    monitor (c);
    applyHostBypass (c);

    // Averaging both sides returns to one channel without a level change when they are equal: 0.4
    // and 0.4 give 0.4.
    if (c.mono)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
    samplesProcessed += n;
}

// After the output meters, so they show what the host records. COMPARE runs on
// every chunk to keep its match current; offline it stays faded out.
void VorlaneProcessor::monitor (const Chunk& c) noexcept
{
    const float inputShortTerm = meters.inputLoudness.shortTerm.load (std::memory_order_relaxed);
    const float outputShortTerm = meters.outputLoudness.shortTerm.load (std::memory_order_relaxed);
    monitoring.processCompare (c.left, c.right, c.dryLeft, c.dryRight, c.numSamples, c.heard.compare, c.realtime,
                               inputShortTerm, outputShortTerm);
    // Skipped offline, so neither the snapshot trim nor the listening aids reach a rendered file.
    if (c.realtime)
        monitoring.processMonitoring (c.left, c.right, c.numSamples, c.heard, outputShortTerm,
                                      trimDb.load (std::memory_order_relaxed));
}

// The chain keeps running while bypassed, so its latency and state stay current
// and un-bypassing plays no old audio; the switch fades as a module's does. After
// a prepare both paths are silent for the whole latency (longer than the fade),
// so starting bypassed fades unheard.
void VorlaneProcessor::applyHostBypass (const Chunk& c) noexcept
{
    const float target = c.bypassed ? 0.0f : 1.0f;
    const int n = c.numSamples;
    // 1 is fully processed and 0 fully dry. The position carries over between chunks, so a switch
    // made halfway through a fade turns back from where it stands instead of jumping.
    if (bypassFade != target)
        bypassFade = vl::crossfade (bypassFade, c.bypassed ? -bypassFadeStep : bypassFadeStep, c.left, c.right, c.dryLeft,
                                    c.dryRight, n);
    else if (c.bypassed)
    {
        std::copy (c.dryLeft, c.dryLeft + n, c.left);
        std::copy (c.dryRight, c.dryRight + n, c.right);
    }
}

// The entries follow the order of the `modules` array, not the order in the chain, so the two
// lists have to change together.
std::array<bool, vl::kNumModules> VorlaneProcessor::enabledModules (const vl::ParamSet& v) noexcept
{
    // The clipper may only run in Self-master: Hand-off promises unclipped peaks.
    return { v.eq_on, v.de_on, v.rs_on, v.bc_on, v.mb_on, v.tr_on, v.sa_on, v.st_on, v.cl_on && v.mode == 1 };
}

void VorlaneProcessor::refreshLiveParams() noexcept
{
    for (const auto& binding : bindings)
    {
        const float value = binding.source->load (std::memory_order_relaxed);
        // A binding fills one of three pointers, with bool as the remaining case. Integers are
        // rounded because a plain cast would turn 1.9999 into 1.
        if (binding.target.asFloat != nullptr)
            *binding.target.asFloat = value;
        else if (binding.target.asInt != nullptr)
            *binding.target.asInt = (int) std::round (value);
        else
            *binding.target.asBool = value > 0.5f;
    }
}

// Sets all modules whatever their place in the chain; prepareToPlay needs this before
// chain.prepare, while playback goes through pushChunkSettings.
void VorlaneProcessor::pushSettings() noexcept
{
    for (int m = 0; m < vl::kNumModules; ++m)
        pushModuleSettings (m, live);
}

// The case numbers are indices into `modules`, and the default takes the last one.
void VorlaneProcessor::pushModuleSettings (int module, const vl::ParamSet& v) noexcept
{
    switch (module)
    {
        case 0: vl::fillSettings (v, eq.settings); break;
        case 1: vl::fillSettings (v, dynEq.settings); break;
        case 2: vl::fillSettings (v, resonance.settings); break;
        case 3:
            vl::fillSettings (v, busComp.settings);
            // The tempo comes from the host rather than from a parameter, so the parameter set
            // cannot supply it and it is added here.
            busComp.settings.bpm = hostBpm.load (std::memory_order_relaxed);
            break;
        case 4: vl::fillSettings (v, multiband.settings); break;
        case 5: vl::fillSettings (v, transient.settings); break;
        case 6: vl::fillSettings (v, saturation.settings); break;
        case 7: vl::fillSettings (v, stereo.settings); break;
        default: vl::fillSettings (v, clipper.settings); break;
    }
}

// `first` and `last` are positions in the chain, which the order turns into module indices; the
// range is clamped to the existing positions.
void VorlaneProcessor::pushChunkSettings (const Chunk& c, int first, int last) noexcept
{
    const auto& order = chain.getOrder();
    for (int k = std::max (0, first); k < std::min (last, (int) vl::kNumModules); ++k)
    {
        const int m = order[(size_t) k];
        pushModuleSettings (m, c.params);
        // Never printed, and switched while the monitoring stage has faded out.
        if (m == 2)
            resonance.settings.delta = c.realtime && monitoring.isDeltaHeard();
    }
}

juce::AudioProcessorEditor* VorlaneProcessor::createEditor()
{
    // Without a factory the processor still gets a usable editor, the framework's generic one. The
    // host owns the returned object.
    return editorFactory != nullptr ? editorFactory (*this) : new juce::GenericAudioProcessorEditor (*this);
}

// The whole order sits in one atomic value, so a reader gets the old or the new order, not a mix
// of both.
vl::ChainOrder VorlaneProcessor::getChainOrder() const noexcept
{
    return vl::unpackOrder (requestedOrder.load());
}

// An invalid order is dropped silently and the last accepted one stays. The audio side receives a
// new one with its next chunk.
void VorlaneProcessor::requestChainOrder (const vl::ChainOrder& order) noexcept
{
    if (vl::isValidOrder (order))
        requestedOrder.store (vl::packOrder (order));
}

// Reads the atomics directly instead of `live`, which the audio callback rewrites. Each value is
// loaded by itself, so a set read during automation can mix older and newer values.
vl::ParamSet VorlaneProcessor::getCurrentParamSet() const
{
    paramSetReads.fetch_add (1, std::memory_order_relaxed);
    vl::ParamSet result;
    for (int i = 0; i < vl::kNumParameters; ++i)
        if (const auto* raw = rowValues[(size_t) i])
            result.set (i, raw->load());
    return result;
}

int VorlaneProcessor::getMode() const noexcept
{
    // Looked up on the first call and then kept, which spares later calls the search by name.
    static const auto row = (size_t) vl::findParameterIndex ("mode");
    return rowValues[row]->load() > 0.5f ? 1 : 0;
}

void VorlaneProcessor::applyParamSet (const vl::ParamSet& params)
{
    for (int i = 0; i < vl::kNumParameters; ++i)
        setParameterPlain (vl::kParameterTable[(size_t) i].id, params.get (i));
}

juce::RangedAudioParameter* VorlaneProcessor::findParameter (const juce::String& id) const
{
    return parameters.getParameter (id);
}

// Sets a value as one complete host gesture. An unknown id is ignored, and a value already in
// place is skipped, so recalling a chain does not report changes for parameters that stay the
// same.
void VorlaneProcessor::setParameterPlain (const juce::String& id, float plainValue)
{
    auto* param = findParameter (id);
    if (param == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    // Snapped before the comparison, so a number that lands on the current legal step counts as
    // unchanged.
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));
    if (std::abs (normalised - param->getValue()) < 1.0e-7f)
        return;

    param->beginChangeGesture();
    param->setValueNotifyingHost (normalised);
    param->endChangeGesture();
}

// Unlike setParameterPlain this opens no gesture and reports unchanged values too; a gesture
// around a series of calls is left to the caller.
void VorlaneProcessor::setParameterValue (const juce::String& id, float plainValue)
{
    if (auto* param = findParameter (id))
    {
        const auto& range = param->getNormalisableRange();
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}

void VorlaneProcessor::trimToTarget (bool shiftHeld)
{
    // With shift held the output stays as it is and only the meters are reset.
    if (! shiftHeld)
    {
        const float peakDb = vl::TruePeakMeter::toDb (meters.outputTruePeak.peak.load());
        if (peakDb > kNoPeakDbtp)
        {
            const bool selfMaster = parameters.getRawParameterValue ("mode")->load() > 0.5f;
            const float targetDb = vl::peakTargetDbtp (selfMaster ? 1 : 0);
            const float out = parameters.getRawParameterValue ("out")->load();
            // The peak was measured after the output gain, so the correction is added to the
            // current setting: out 2 dB, target -1 and peak -3 give 4 dB.
            setParameterPlain ("out", juce::jlimit (-kMaxOutputDb, kMaxOutputDb, out + targetDb - peakDb));
        }
    }
    // From here on the hold measures the new setting.
    resetMeters();
}

juce::String VorlaneProcessor::getHeadline() const
{
    const juce::ScopedLock lock (stateLock);
    return headline;
}

std::vector<vl::Note> VorlaneProcessor::getNotes() const
{
    const juce::ScopedLock lock (stateLock);
    return notes;
}

vl::EditorView VorlaneProcessor::getEditorView() const
{
    vl::EditorView view;
    // Parameters are read before the lock, and the label is worked out from that same set, so the
    // two agree. The fields below come from one locked stretch and belong together.
    view.params = getCurrentParamSet();
    const juce::ScopedLock lock (stateLock);
    view.settings = chainSettings;
    view.snapshots = snapshots;
    view.basisValid = basis.valid;
    view.fitLabel = fitLabelFor (view.params);
    view.presetName = presetName;
    return view;
}

// Runs on the message thread about 15 times a second, so a slow tick would hold up the interface.
void VorlaneProcessor::timerCallback()
{
    runTimerTick();
}
