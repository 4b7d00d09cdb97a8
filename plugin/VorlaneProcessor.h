#pragma once

#include "core/ChainOrder.h"
#include "core/CaptureBuffer.h"
#include "core/ChainRunner.h"
#include "analysis/ChainSettings.h"
#include "core/ListenRequest.h"
#include "core/ListeningAids.h"
#include "core/Monitoring.h"
#include "core/GainRamp.h"
#include "core/Note.h"
#include "core/ParamSet.h"
#include "core/ProcessorMeters.h"
#include "analysis/TrackAnalysis.h"
#include "builder/BuildChain.h"
#include "plugin/EditorView.h"
#include "plugin/PresetLister.h"
#include "plugin/SessionState.h"
#include "dsp/BusComp.h"
#include "dsp/Clipper.h"
#include "dsp/DelayLine.h"
#include "dsp/DynEq.h"
#include "dsp/Eq.h"
#include "dsp/Multiband.h"
#include "dsp/Resonance.h"
#include "dsp/Saturation.h"
#include "dsp/Stereo.h"
#include "dsp/Transient.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The plug-in's audio processor: parameters, the chain of nine modules between
// input and output gain, latency reporting, and the LISTEN worker's home.
class VorlaneProcessor : public juce::AudioProcessor,
                         private juce::Timer,
                         private juce::Thread
{
public:
    VorlaneProcessor();
    ~VorlaneProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "Vorlane"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // The host's bypass: the chain runs on and the output fades over to the input
    // delayed by the reported latency.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    // The plug-in's creation hook hands over the face (the editor lives a layer
    // up); without one the framework's generic editor stands in.
    using EditorFactory = std::function<juce::AudioProcessorEditor* (VorlaneProcessor&)>;
    void setEditorFactory (EditorFactory factory) { editorFactory = std::move (factory); }

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Vorlane"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // setStateInformation that tells whether the blob was read; an unreadable
    // one changes nothing.
    bool restoreState (const void* data, int sizeInBytes);

    // Message thread. The order the editor should show: the requested one,
    // even before the audio thread has faded over to it.
    vl::ChainOrder getChainOrder() const noexcept;
    // Ignored unless `order` is a permutation of 0-8.
    void requestChainOrder (const vl::ChainOrder& order) noexcept;

    // Every parameter's current plain value.
    vl::ParamSet getCurrentParamSet() const;
    // The mode parameter's index (0 Hand-off, 1 Self-master) alone. Any thread.
    int getMode() const noexcept;
    // How many times getCurrentParamSet has run: tests count the editor's reads.
    juce::uint32 getParamSetReads() const noexcept { return paramSetReads.load (std::memory_order_relaxed); }
    // Sets every parameter through host-notified changes, in table order.
    void applyParamSet (const vl::ParamSet& params);
    // One host-recorded edit (begin, set, end); skipped if the change is below 1e-7 normalised.
    void setParameterPlain (const juce::String& id, float plainValue);
    // Sets and notifies listeners without a change gesture (for drags that open their own).
    void setParameterValue (const juce::String& id, float plainValue);

    juce::AudioProcessorValueTreeState& getParameters() noexcept { return parameters; }
    int getModuleLatency (int index) const noexcept { return chain.getModuleLatency (index); }
    // The modules, for the editor's pages: read their readouts (atomics) and use
    // their static responses; their settings belong to the audio thread.
    const vl::dsp::DynEq& getDynEq() const noexcept { return dynEq; }
    const vl::dsp::Resonance& getResonance() const noexcept { return resonance; }
    const vl::dsp::BusComp& getBusComp() const noexcept { return busComp; }
    const vl::dsp::Multiband& getMultiband() const noexcept { return multiband; }
    const vl::dsp::Transient& getTransient() const noexcept { return transient; }
    const vl::dsp::Saturation& getSaturation() const noexcept { return saturation; }
    const vl::dsp::Clipper& getClipper() const noexcept { return clipper; }
    // Audio-thread state, for tests and the editor's lamps: is module `index` processing?
    bool isModuleRunning (int index) const noexcept { return chain.isModuleActive (index); }
    // Module `index`'s summary number (its readout); 0 outside 0-8. Any thread.
    float getModuleReadout (int index) const noexcept
    {
        return index >= 0 && index < vl::kNumModules ? modules[(size_t) index]->readout.load (std::memory_order_relaxed) : 0.0f;
    }
    double getSampleRateInUse() const noexcept { return currentSampleRate.load(); }
    double getHostBpm() const noexcept { return hostBpm.load(); }
    int64_t getSamplesProcessed() const noexcept { return samplesProcessed.load(); }

    // Live meters; readers use their atomics from any thread.
    const vl::ProcessorMeters& getMeters() const noexcept { return meters; }
    // Message thread: restarts integrated loudness, range and the true-peak holds.
    void resetMeters() noexcept { meters.reset(); }

    // Headline and notes for the screen; the version changes whenever they do.
    juce::String getHeadline() const;
    std::vector<vl::Note> getNotes() const;
    int getNotesVersion() const noexcept { return notesVersion.load(); }

    static constexpr int kChunkSize = vl::ChainRunner::kChunkSize;

    // A chunk of at most 512 samples on its way through processBlock, in two
    // halves: startChunk (parameters, input meters, input gain, capture, chain
    // positions [0, split)) and finishChunk (the rest of the chain, OUTPUT,
    // output meters, COMPARE, monitoring, host bypass). Together they do what
    // processBlock does to the chunk. An offline render may pipeline chunks over
    // two threads with split < 9, running one chunk's startChunk beside the
    // previous chunk's finishChunk: each half keeps to its own modules, meters
    // and state. Meanwhile nothing else may play or prepare the processor or
    // change the chain order.
    struct Chunk
    {
        float* left = nullptr;
        float* right = nullptr; // with `mono`, a buffer for the duplicate of `left`
        int numSamples = 0;
        bool mono = false;      // a mono bus: left ends as the mean of the two processed channels
        bool bypassed = false;
        int split = vl::kNumModules;
        float* dryLeft = nullptr; // kChunkSize each: the input delayed by the chain's latency
        float* dryRight = nullptr;
        // When set (kChunkSize each): receive the chain's output before OUTPUT.
        float* chainLeft = nullptr;
        float* chainRight = nullptr;

        // What startChunk read for finishChunk.
        vl::ParamSet params;
        vl::ListeningAids heard;
        bool realtime = true;
    };
    void startChunk (Chunk& chunk) noexcept;
    void finishChunk (Chunk& chunk) noexcept;
    // What processBlock does first with every host block: takes the tempo from
    // the host's play head, if it gives one.
    void readHostTempo() noexcept;

    //==============================================================================
    // LISTEN and LEARN REF (message thread unless said otherwise).
    enum CaptureState { kIdle = 0, kCapturing, kAnalysing, kBuilding };

    // Arms the capture when idle; `fit` keeps the current chain and re-solves it.
    void startListen (bool fit);
    void startLearnReference();
    // The running key pressed again: hands over 6 s or more, else cancels.
    void finishCapture();
    // Builds again from the stored analysis (worker), or the starting chain now.
    void rebuild();
    void setRecipe (int recipe, bool on);
    void setGenre (int genre);
    void setStyle (int style);
    void setIntensity (int intensity);
    void setUseRef (bool useReference);
    // MODE changed on the face: the parameter, then a rebuild when an analysis exists.
    void setMode (int mode);
    // A snapshot or preset just loaded: a later fit reuses its measured amounts.
    void setBasis (const vl::ParamSet& params, const vl::ChainOrder& order, const vl::ChainAmounts& amounts,
                   const juce::String& name);

    int getCaptureState() const noexcept { return captureState.load(); }
    bool isLearningReference() const noexcept { return learnRef.load(); }
    double getCapturedSeconds() const noexcept { return capture.position() / juce::jmax (1.0, currentSampleRate.load()); }
    bool hasAnalysis() const noexcept { return analysisValid.load(); }
    bool hasKeptAudio() const noexcept { return audioKept.load(); }
    // The next build fits the current chain (LISTEN's or FIT's choice) instead of building fresh.
    bool isFitPending() const noexcept { return fitPending.load(); }
    vl::ChainSettings getChainSettings() const;
    vl::TrackAnalysis getAnalysis() const;
    bool isReferenceLearned() const;
    vl::ChainBasis getBasis() const;
    // What a fitting LISTEN would call the settings it fits: the loaded snapshot's
    // or preset's name while the parameters are still its own, else "the current settings".
    juce::String fitLabel() const;
    // The editor's refresh: the parameters and the locked state it shows, read once.
    vl::EditorView getEditorView() const;
    // FIT TO THE LAST LISTEN: keeps the current chain and solves it again for the
    // recording LISTEN already heard; nothing before a listen.
    void fitToLastListen();

    //==============================================================================
    // Snapshots A-D (message thread).
    // The whole chain as a "SNAP" tree (no label).
    juce::ValueTree makeSnapshotTree() const;
    void storeSnapshot (int slot);
    void recallSnapshot (int slot);
    void clearSnapshot (int slot);
    // Restores a chain tree and makes it the basis named `basisName`.
    void applyChainTree (const juce::ValueTree& tree, const juce::String& basisName);
    // The timer's step: learns the playing slot's loudness and sets the trim.
    void updateSnapshotMatch();
    vl::SnapshotSlot getSnapshot (int slot) const;
    int getActiveSnapshot() const noexcept { return activeSnapshot.load(); }

    // The snapshot level trim the monitoring stage plays (dB); any thread.
    float getSnapshotTrimDb() const noexcept { return trimDb.load(); }

    //==============================================================================
    // Listening aids: what the user hears, never what the host records. Flags the
    // editor sets and reads on the message thread (atomic; the audio thread reads
    // each once per chunk). They are not parameters and are not saved; the editor
    // switches them all off when it closes. An offline render plays none of them.
    void setCompare (bool on) noexcept { aids.compare = on; }
    bool isCompareOn() const noexcept { return aids.compare.load(); }
    // MONO and SIDE: the editor keeps them exclusive; with both set SIDE plays.
    void setMono (bool on) noexcept { aids.mono = on; }
    bool isMonoOn() const noexcept { return aids.mono.load(); }
    void setSide (bool on) noexcept { aids.side = on; }
    bool isSideOn() const noexcept { return aids.side.load(); }
    // SMALL: mono through a small-speaker curve (side through it while SIDE is on).
    void setSmall (bool on) noexcept { aids.smallSpeaker = on; }
    bool isSmallOn() const noexcept { return aids.smallSpeaker.load(); }
    // LOUD: towards -9 LUFS short-term through a limiter that never passes -1 dBFS.
    void setLoud (bool on) noexcept { aids.loud = on; }
    bool isLoudOn() const noexcept { return aids.loud.load(); }
    // DELTA: the resonance suppressor plays only what it removes.
    void setDelta (bool on) noexcept { aids.delta = on; }
    bool isDeltaOn() const noexcept { return aids.delta.load(); }
    // 0 off, 1 SUB, 2 LOW, 3 MID, 4 HIGH, 5 AIR; other values are clamped.
    void setBandSolo (int band) noexcept { aids.storeBandSolo (band); }
    int getBandSolo() const noexcept { return aids.bandSolo.load(); }
    void switchOffListeningAids() noexcept { aids.clear(); }
    // COMPARE's loudness match, output minus input short-term, dB (the audio
    // thread measures it on every chunk); any thread.
    float getCompareMatchDb() const noexcept { return monitoring.getCompareMatchDb(); }

    // TRIM TO TARGET, message thread: unless `shiftHeld`, moves OUTPUT (one
    // host-recorded edit, within +-24 dB) so that the output true-peak hold lands
    // on -3 dBTP in Self-master or -6 dBTP in Hand-off; nothing when no peak above
    // -80 dBTP was measured. Then, in every case, resets the meters.
    void trimToTarget (bool shiftHeld);

    //==============================================================================
    // Preset files (message thread).
    // Documents/Wendmoor/Vorlane/Presets, or the folder set below.
    juce::File presetFolder() const;
    // Tests and the tool keep presets away from the user's documents.
    void setPresetFolder (const juce::File& folder);
    // The presets loadPreset would load, in natural order.
    juce::StringArray listPresets() const;
    // The same list scanned on a thread of its own, for the face: asks for a
    // scan of presetFolder(); the latest finished one; tests wait for the lister
    // to be idle (false after timeoutMs).
    void requestPresetScan();
    vl::PresetListing getScannedPresets() const;
    bool waitForPresetScan (int timeoutMs = 5000) const;
    bool savePreset (const juce::String& name);
    bool loadPreset (const juce::String& name);
    bool deletePreset (const juce::String& name);
    // The same for a file anywhere (the tool's --save-preset and --preset).
    bool savePresetFile (const juce::File& file, const juce::String& name);
    bool loadPresetFile (const juce::File& file, const juce::String& name);
    juce::String getPresetName() const;

    // The 66 ms timer's work: deferred meter reset, capture hand-over, applying
    // a finished build. Exposed for callers that run without a message loop.
    void runTimerTick();

private:
    struct ParamBinding
    {
        std::atomic<float>* source;
        vl::ParamSet::FieldPointer target;
    };

    void timerCallback() override;
    void run() override;

    void refreshLiveParams() noexcept;
    static std::array<bool, vl::kNumModules> enabledModules (const vl::ParamSet& values) noexcept;
    void prepareFit();
    void takeModeForBuild();
    // Applies `change` to the chain settings under stateLock; false when it left
    // genre, style, intensity, recipes and useRef as they were, else drops a pending fit.
    bool changeChoices (const std::function<void (vl::ChainSettings&)>& change);
    bool basisMatches (const vl::ParamSet& current) const;
    juce::String fitLabelFor (const vl::ParamSet& current) const;
    vl::ChainAmounts measureAmounts() const;
    void applyBuildResult (const vl::BuildResult& result);
    // A preset's SNAP tree read by its file; false (nothing changes) when it is invalid.
    bool applyPreset (const juce::ValueTree& tree, const juce::String& name);
    vl::SessionState captureSession() const;
    void installSession (const vl::SessionState& state);
    // Makes `slot` (or -1) the one playing: its level is learned afresh from now on.
    void startPlayingSnapshot (int slot);
    float snapshotTrimDb (int active) const;
    void handOverCapture();
    void requestBuild();
    void runListenJob();
    void runBuildJob();
    void pushSettings() noexcept;
    void pushModuleSettings (int module, const vl::ParamSet& values) noexcept;
    // Settings for the modules at chain positions [first, last) of the chunk.
    void pushChunkSettings (const Chunk& chunk, int first, int last) noexcept;
    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    void monitor (const Chunk& chunk) noexcept;
    void applyHostBypass (const Chunk& chunk) noexcept;
    juce::RangedAudioParameter* findParameter (const juce::String& id) const;

    juce::AudioProcessorValueTreeState parameters;
    EditorFactory editorFactory;

    vl::ParamSet live;
    std::vector<ParamBinding> bindings;
    std::array<std::atomic<float>*, vl::kNumParameters> rowValues {}; // by table row
    mutable std::atomic<juce::uint32> paramSetReads { 0 }; // never counted on the audio thread

    vl::dsp::Eq eq;
    vl::dsp::DynEq dynEq;
    vl::dsp::Resonance resonance;
    vl::dsp::BusComp busComp;
    vl::dsp::Multiband multiband;
    vl::dsp::Transient transient;
    vl::dsp::Saturation saturation;
    vl::dsp::Stereo stereo;
    vl::dsp::Clipper clipper;
    std::array<vl::dsp::Module*, vl::kNumModules> modules;

    vl::ChainRunner chain;
    std::atomic<uint64_t> requestedOrder;

    vl::ProcessorMeters meters;
    vl::ListeningAidFlags aids;
    vl::Monitoring monitoring; // audio thread, apart from its loudness match
    juce::AudioBuffer<float> scratch;
    vl::GainRamp inputGain, outputGain;
    vl::dsp::DelayLine dryLeft, dryRight; // the input delayed by the chain's latency
    // Audio thread: 1 = the chain's output, 0 = the delayed input (host bypass).
    float bypassFade = 1.0f, bypassFadeStep = 0.0f;

    std::atomic<double> currentSampleRate { 48000.0 };
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<int64_t> samplesProcessed { 0 };

    vl::CaptureBuffer capture;
    std::atomic<int> captureState { kIdle };
    std::atomic<bool> learnRef { false };
    std::atomic<bool> listenPending { false }, buildPending { false }, resultReady { false };
    std::atomic<bool> analysisValid { false }, audioKept { false }, fitPending { false };
    // Counts build requests: only the latest one's result is applied and ends Building.
    // A restored session moves it on too, so no build asked for before it lands.
    std::atomic<juce::uint32> buildGeneration { 0 }, requestedGeneration { 0 };
    // Moves on with every restored session: an analysis begun before it is dropped.
    std::atomic<juce::uint32> sessionGeneration { 0 };
    juce::WaitableEvent workerWake;
    juce::uint32 meterResetDeadline = 0; // message thread; 0 = none
    vl::ChainOrder fitOrder = vl::defaultChainOrder();

    // Guarded by stateLock.
    juce::CriticalSection stateLock;
    juce::String headline { "Vorlane" };
    std::vector<vl::Note> notes;
    std::atomic<int> notesVersion { 0 };
    vl::ListenRequest request;
    // Shared and never changed once kept, so a build takes it by pointer under the lock.
    std::shared_ptr<const vl::ListenRequest> keptAudio;
    vl::TrackAnalysis analysis;
    vl::ChainSettings chainSettings, fitRequest;
    bool refLearned = false;
    vl::BuildResult resultSlot;
    juce::uint32 resultGeneration = 0; // the request resultSlot answers; 0 once taken
    vl::ChainBasis basis;
    std::array<vl::SnapshotSlot, vl::kNumSnapshots> snapshots;
    juce::String presetName;
    juce::File presetFolderOverride;
    vl::PresetLister presetLister;

    // Message thread.
    std::atomic<int> activeSnapshot { -1 };
    int64_t activationSamples = 0, lastTickSamples = 0;
    std::atomic<float> trimDb { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneProcessor)
};
