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
constexpr float kMaxOutputDb = 24.0f;

// Scratch channels: the duplicate right channel of a mono bus; the chunk's
// input delayed by the chain's latency.
constexpr int kMonoRight = 0, kDryLeft = 1, kDryRight = 2, kScratchChannels = 3;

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
    bindings.reserve (vl::kParameterTable.size());
    for (int i = 0; i < vl::kNumParameters; ++i)
        if (auto* raw = parameters.getRawParameterValue (vl::kParameterTable[(size_t) i].id))
        {
            rowValues[(size_t) i] = raw;
            bindings.push_back ({ raw, live.field (i) });
        }

    notes.push_back ({ -1, "Choose a genre and style, play the main part of the track and press LISTEN. "
                           "Nothing is switched on until then." });

    startThread();
    startTimer (kTimerIntervalMs);
}

VorlaneProcessor::~VorlaneProcessor()
{
    stopTimer();
    signalThreadShouldExit();
    workerWake.signal();
    stopThread (kWorkerStopTimeoutMs);
}

bool VorlaneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo());
}

void VorlaneProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate;
    // The modules take their settings as the glide start when they reset in
    // prepare: with the current values in place a render starts on them.
    refreshLiveParams();
    pushSettings();
    chain.prepare (sampleRate, requestedOrder.load(), enabledModules());

    if (chain.getTotalLatency() != getLatencySamples())
        setLatencySamples (chain.getTotalLatency());

    scratch.setSize (kScratchChannels, kChunkSize);
    scratch.clear();
    dryLeft.prepare (chain.getTotalLatency());
    dryRight.prepare (chain.getTotalLatency());
    bypassFadeStep = (float) (1.0 / (kBypassFadeSeconds * sampleRate));

    meters.prepare (sampleRate);
    monitoring.prepare (sampleRate, trimDb.load());
    capture.prepare (sampleRate);
    if (captureState.load() == kCapturing)
        captureState = kIdle;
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
    if (numSamples == 0 || numChannels == 0 || scratch.getNumSamples() < kChunkSize)
        return;

    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto bpm = position->getBpm(); bpm && *bpm > 0.0)
                hostBpm = *bpm;

    const bool mono = numChannels == 1;

    for (int start = 0; start < numSamples; start += kChunkSize)
    {
        const int n = std::min (kChunkSize, numSamples - start);
        float* left = buffer.getWritePointer (0, start);
        float* right = mono ? scratch.getWritePointer (kMonoRight) : buffer.getWritePointer (1, start);

        // One NaN or infinity from upstream would otherwise poison every filter state.
        replaceNonFinite (left, n);
        if (mono)
            std::copy (left, left + n, right);
        else
            replaceNonFinite (right, n);

        processChunk (left, right, n, bypassed);

        if (mono)
            for (int i = 0; i < n; ++i)
                left[i] = (left[i] + right[i]) * 0.5f;
    }

    for (int ch = 2; ch < numChannels; ++ch)
        buffer.clear (ch, 0, numSamples);

    samplesProcessed += numSamples;
}

void VorlaneProcessor::processChunk (float* left, float* right, int n, bool bypassed) noexcept
{
    refreshLiveParams();
    const auto heard = aids.load();
    const bool realtime = ! isNonRealtime();
    meters.feedInput (left, right, n);
    dryLeft.process (left, scratch.getWritePointer (kDryLeft), n);
    dryRight.process (right, scratch.getWritePointer (kDryRight), n);

    inputGain.target = vl::dbToGain (live.in);
    inputGain.apply (left, right, n);

    if (captureState.load (std::memory_order_relaxed) == kCapturing)
        capture.append (left, right, n);

    pushSettings();
    // Never printed, and switched while the monitoring stage has faded out.
    resonance.settings.delta = realtime && monitoring.isDeltaHeard();

    chain.process (left, right, n, enabledModules(), requestedOrder);

    outputGain.target = vl::dbToGain (live.out);
    outputGain.apply (left, right, n);
    meters.feedOutput (left, right, n);
    monitor (left, right, n, heard, realtime);
    applyHostBypass (left, right, n, bypassed);
}

// After the output meters, so they show what the host records. COMPARE runs on
// every chunk to keep its match current; offline it stays faded out.
void VorlaneProcessor::monitor (float* left, float* right, int n, const vl::ListeningAids& heard, bool realtime) noexcept
{
    const float inputShortTerm = meters.inputLoudness.shortTerm.load (std::memory_order_relaxed);
    const float outputShortTerm = meters.outputLoudness.shortTerm.load (std::memory_order_relaxed);
    monitoring.processCompare (left, right, scratch.getReadPointer (kDryLeft), scratch.getReadPointer (kDryRight), n,
                               heard.compare, realtime, inputShortTerm, outputShortTerm);
    if (realtime)
        monitoring.processMonitoring (left, right, n, heard, outputShortTerm, trimDb.load (std::memory_order_relaxed));
}

// The chain keeps running while bypassed, so its latency and state stay current
// and un-bypassing plays no old audio; the switch fades as a module's does. After
// a prepare both paths are silent for the whole latency (longer than the fade),
// so starting bypassed fades unheard.
void VorlaneProcessor::applyHostBypass (float* left, float* right, int n, bool bypassed) noexcept
{
    const float target = bypassed ? 0.0f : 1.0f;
    const float* dryL = scratch.getReadPointer (kDryLeft);
    const float* dryR = scratch.getReadPointer (kDryRight);
    if (bypassFade != target)
        bypassFade = vl::crossfade (bypassFade, bypassed ? -bypassFadeStep : bypassFadeStep, left, right, dryL, dryR, n);
    else if (bypassed)
    {
        std::copy (dryL, dryL + n, left);
        std::copy (dryR, dryR + n, right);
    }
}

std::array<bool, vl::kNumModules> VorlaneProcessor::enabledModules() const noexcept
{
    // The clipper may only run in Self-master: Hand-off promises unclipped peaks.
    return { live.eq_on, live.de_on, live.rs_on, live.bc_on, live.mb_on,
             live.tr_on, live.sa_on, live.st_on, live.cl_on && live.mode == 1 };
}

void VorlaneProcessor::refreshLiveParams() noexcept
{
    for (const auto& binding : bindings)
    {
        const float value = binding.source->load (std::memory_order_relaxed);
        if (binding.target.asFloat != nullptr)
            *binding.target.asFloat = value;
        else if (binding.target.asInt != nullptr)
            *binding.target.asInt = (int) std::round (value);
        else
            *binding.target.asBool = value > 0.5f;
    }
}

void VorlaneProcessor::pushSettings() noexcept
{
    vl::fillSettings (live, eq.settings);
    vl::fillSettings (live, dynEq.settings);
    vl::fillSettings (live, resonance.settings);
    vl::fillSettings (live, busComp.settings);
    busComp.settings.bpm = hostBpm.load (std::memory_order_relaxed);
    vl::fillSettings (live, multiband.settings);
    vl::fillSettings (live, transient.settings);
    vl::fillSettings (live, saturation.settings);
    vl::fillSettings (live, stereo.settings);
    vl::fillSettings (live, clipper.settings);
}

juce::AudioProcessorEditor* VorlaneProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : new juce::GenericAudioProcessorEditor (*this);
}

vl::ChainOrder VorlaneProcessor::getChainOrder() const noexcept
{
    return vl::unpackOrder (requestedOrder.load());
}

void VorlaneProcessor::requestChainOrder (const vl::ChainOrder& order) noexcept
{
    if (vl::isValidOrder (order))
        requestedOrder.store (vl::packOrder (order));
}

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

void VorlaneProcessor::setParameterPlain (const juce::String& id, float plainValue)
{
    auto* param = findParameter (id);
    if (param == nullptr)
        return;

    const auto& range = param->getNormalisableRange();
    const float normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));
    if (std::abs (normalised - param->getValue()) < 1.0e-7f)
        return;

    param->beginChangeGesture();
    param->setValueNotifyingHost (normalised);
    param->endChangeGesture();
}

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
    if (! shiftHeld)
    {
        const float peakDb = vl::TruePeakMeter::toDb (meters.outputTruePeak.peak.load());
        if (peakDb > kNoPeakDbtp)
        {
            const bool selfMaster = parameters.getRawParameterValue ("mode")->load() > 0.5f;
            const float targetDb = vl::peakTargetDbtp (selfMaster ? 1 : 0);
            const float out = parameters.getRawParameterValue ("out")->load();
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
    view.params = getCurrentParamSet();
    const juce::ScopedLock lock (stateLock);
    view.settings = chainSettings;
    view.snapshots = snapshots;
    view.basisValid = basis.valid;
    view.fitLabel = fitLabelFor (view.params);
    view.presetName = presetName;
    return view;
}

void VorlaneProcessor::timerCallback()
{
    runTimerTick();
}
