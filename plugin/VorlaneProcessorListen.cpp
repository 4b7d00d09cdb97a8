// LISTEN and LEARN REF: the capture hand-over, the worker thread and applying
// what it builds. Message thread unless a function says otherwise.
#include "plugin/VorlaneProcessor.h"

#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/BuildChain.h"
#include "plugin/ListenNotes.h"

#include <numeric>
#include <tuple>

namespace
{
// Compared with >=, so at 48 kHz exactly 288000 captured samples already count as enough.
constexpr double kMinimumCaptureSeconds = 6.0;
constexpr juce::uint32 kSecondMeterResetMs = 1500;

// setRecipe finds this note again by its opening word "Recipes", so a rewording has to keep that
// prefix.
const juce::String kRecipesWaiting = "Recipes take effect when LISTEN builds the chain.";
const juce::String kCurrentSettings = "the current settings"; // what a fit without a matching basis is called
} // namespace

void VorlaneProcessor::startListen (bool fit)
{
    if (captureState.load() != kIdle)
        return;
    // The fit's target is taken now, before recording starts, so parameter moves made during the
    // capture don't change what will be fitted.
    if (fit)
        prepareFit();
    else
        fitPending = false;
    learnRef = false;
    capture.restart();
    // The state changes last, once the flag and the restarted buffer are in place for whoever
    // reads it.
    captureState = kCapturing;
}

void VorlaneProcessor::startLearnReference()
{
    if (captureState.load() != kIdle)
        return;
    learnRef = true;
    capture.restart();
    captureState = kCapturing;
}

// A capture that is long enough is only marked full here. It stays in kCapturing until the next
// timer tick, when handOverCapture copies the part that was recorded.
void VorlaneProcessor::finishCapture()
{
    if (captureState.load() != kCapturing)
        return;
    if (getCapturedSeconds() >= kMinimumCaptureSeconds)
        capture.markFull();
    else
        captureState = kIdle;
}

// Builds for MODE as it stands when the build is asked for: the parameter also
// changes without a rebuild (MODE before any LISTEN, a restored session).
void VorlaneProcessor::takeModeForBuild()
{
    const int mode = getMode();
    const juce::ScopedLock lock (stateLock);
    chainSettings.mode = mode;
}

void VorlaneProcessor::rebuild()
{
    if (analysisValid.load())
    {
        if (captureState.load() != kCapturing)
        {
            captureState = kBuilding;
            requestBuild();
        }
        return;
    }

    takeModeForBuild();
    vl::ChainSettings settings;
    {
        const juce::ScopedLock lock (stateLock);
        settings = chainSettings;
    }
    settings.inputLufs = meters.inputLoudness.shortTerm.load();
    applyBuildResult (vl::startingChain (settings));
}

// A choice set to what it holds already is no change: no rebuild replaces the
// user's hand edits, and a fit asked for stays asked for.
bool VorlaneProcessor::changeChoices (const std::function<void (vl::ChainSettings&)>& change)
{
    const auto choices = [] (const vl::ChainSettings& s) { return std::make_tuple (s.genre, s.style, s.intensity, s.recipes, s.useRef); };
    {
        const juce::ScopedLock lock (stateLock);
        const auto before = choices (chainSettings);
        change (chainSettings);
        if (choices (chainSettings) == before)
            return false;
    }
    fitPending = false;
    return true;
}

void VorlaneProcessor::setRecipe (int recipe, bool on)
{
    if (recipe < 0 || recipe >= vl::kNumRecipes)
        return;

    int recipes = 0;
    const bool changed = changeChoices ([&] (vl::ChainSettings& s) {
        auto& bits = s.recipes;
        bits = on ? (bits | (1 << recipe)) : (bits & ~(1 << recipe));
        // "Keep dynamics" and "Loud and dense" exclude each other.
        if (on && recipe == vl::kKeepDynamics)
            bits &= ~(1 << vl::kLoudAndDense);
        if (on && recipe == vl::kLoudAndDense)
            bits &= ~(1 << vl::kKeepDynamics);
        recipes = bits;
    });
    if (! changed)
        return;

    if (analysisValid.load())
    {
        rebuild();
        return;
    }

    const juce::ScopedLock lock (stateLock);
    notes.erase (std::remove_if (notes.begin(), notes.end(),
                                 [] (const vl::Note& n) { return n.module == -1 && n.text.startsWith ("Recipes"); }),
                 notes.end());
    if (recipes != 0)
        notes.push_back ({ -1, kRecipesWaiting });
    ++notesVersion;
}

void VorlaneProcessor::setGenre (int genre)
{
    if (changeChoices ([genre] (vl::ChainSettings& s) { s.genre = juce::jlimit (0, vl::kNumGenres - 1, genre); }))
        rebuild();
}

void VorlaneProcessor::setStyle (int style)
{
    if (changeChoices ([style] (vl::ChainSettings& s) { s.style = juce::jlimit (0, vl::kNumStyles - 1, style); }))
        rebuild();
}

void VorlaneProcessor::setIntensity (int intensity)
{
    if (changeChoices ([intensity] (vl::ChainSettings& s) { s.intensity = juce::jlimit (0, vl::kNumIntensities - 1, intensity); }))
        rebuild();
}

void VorlaneProcessor::setUseRef (bool useReference)
{
    // Under stateLock, where refLearned is read.
    if (changeChoices ([this, useReference] (vl::ChainSettings& s) { s.useRef = useReference && refLearned; }))
        rebuild();
}

// Without an analysis there is nothing to rebuild from: a starting chain would
// replace every hand setting. The next build takes the new mode.
void VorlaneProcessor::setMode (int mode)
{
    const int target = juce::jlimit (0, 1, mode);
    if (target == getMode())
        return;
    setParameterPlain ("mode", (float) target);
    fitPending = false;
    if (analysisValid.load())
        rebuild();
}

void VorlaneProcessor::setBasis (const vl::ParamSet& params, const vl::ChainOrder& order,
                                 const vl::ChainAmounts& amounts, const juce::String& name)
{
    const juce::ScopedLock lock (stateLock);
    // The fingerprint is taken from the loaded parameters now. Later edits are noticed by
    // comparing it with that of the current ones.
    basis = { true, params, order, amounts, name, vl::fingerprint (params) };
}

vl::ChainSettings VorlaneProcessor::getChainSettings() const
{
    const juce::ScopedLock lock (stateLock);
    return chainSettings;
}

vl::TrackAnalysis VorlaneProcessor::getAnalysis() const
{
    const juce::ScopedLock lock (stateLock);
    return analysis;
}

// Under stateLock: are these still the settings a snapshot or preset loaded?
bool VorlaneProcessor::basisMatches (const vl::ParamSet& current) const
{
    // Only parameters are compared; a changed module order alone still counts as a match.
    return basis.valid && vl::fingerprint (current) == basis.fingerprint;
}

// Under stateLock.
juce::String VorlaneProcessor::fitLabelFor (const vl::ParamSet& current) const
{
    return basisMatches (current) ? basis.name : kCurrentSettings;
}

juce::String VorlaneProcessor::fitLabel() const
{
    const auto current = getCurrentParamSet();
    const juce::ScopedLock lock (stateLock);
    return fitLabelFor (current);
}

void VorlaneProcessor::fitToLastListen()
{
    if (! hasAnalysis())
        return;
    // Must run before rebuild: the worker looks at fitPending when it starts the build.
    prepareFit();
    rebuild();
}

void VorlaneProcessor::prepareFit()
{
    const auto current = getCurrentParamSet();
    {
        const juce::ScopedLock lock (stateLock);
        fitRequest.hasFit = true;
        fitRequest.fitParams = current;
        // An untouched snapshot or preset brings its own stored amounts. Otherwise they are
        // measured from what the chain is playing at this moment.
        if (basisMatches (current))
        {
            fitRequest.fitAmounts = basis.amounts;
            fitRequest.fitName = basis.name;
        }
        else
        {
            fitRequest.fitAmounts = measureAmounts();
            fitRequest.fitName = kCurrentSettings;
        }
    }
    fitOrder = getChainOrder();
    // Raised last, so a worker that sees it finds fitRequest complete.
    fitPending = true;
}

// What the running chain is doing now, read from the modules' readouts.
vl::ChainAmounts VorlaneProcessor::measureAmounts() const
{
    const auto current = getCurrentParamSet();
    vl::ChainAmounts amounts;
    // With the input at or below -50 LUFS short-term, the readouts say little about the chain at
    // work, so the amounts are not marked as known.
    amounts.known = meters.inputLoudness.shortTerm.load() > -50.0f;

    if (current.bc_on)
    {
        double sum = 0.0;
        for (const auto& v : busComp.reductionHistory.values)
            sum += v.load (std::memory_order_relaxed);
        // Mean over the whole history: if half the entries read 2 and the rest 0, the result is 1.
        amounts.bc = (float) (sum / vl::dsp::ReadoutHistory::kSize);
    }
    if (current.mb_on)
        for (size_t band = 0; band < amounts.mb.size(); ++band)
            amounts.mb[band] = multiband.bandReductionDb[band].load (std::memory_order_relaxed);
    // Unlike the bus compressor's mean, this keeps the largest value in the history, and only in
    // mode 1.
    if (current.cl_on && current.mode == 1)
        for (const auto& v : clipper.shavedHistory.values)
            amounts.clip = std::max (amounts.clip, v.load (std::memory_order_relaxed));
    return amounts;
}

void VorlaneProcessor::applyBuildResult (const vl::BuildResult& result)
{
    // LISTEN never changes INPUT or MODE.
    const auto current = getCurrentParamSet();
    auto values = result.values;
    values.in = current.in;
    values.mode = current.mode;
    applyParamSet (values);

    // A fit keeps the order noted by prepareFit; other results return to the default order.
    requestChainOrder (result.keepOrder && vl::isValidOrder (fitOrder) ? fitOrder : vl::defaultChainOrder());
    fitPending = false;
    activeSnapshot = -1;

    // Restart the meters now and again once the switch-over has settled.
    resetMeters();
    // Zero means no deadline, so a sum that wraps round to exactly 0 is raised to 1.
    meterResetDeadline = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter() + kSecondMeterResetMs);

    const juce::ScopedLock lock (stateLock);
    // The parameters now come from a build, so a later fit has to measure its amounts anew.
    basis.valid = false;
    headline = result.headline;
    notes = result.notes;
    ++notesVersion;
}

void VorlaneProcessor::runTimerTick()
{
    // The signed difference survives the millisecond counter's wrap: with a deadline of 100 and
    // the counter at 4294967290 it is -106, so not yet due.
    if (meterResetDeadline != 0 && (juce::int32) (juce::Time::getMillisecondCounter() - meterResetDeadline) >= 0)
    {
        meterResetDeadline = 0;
        resetMeters();
    }

    updateSnapshotMatch();
    handOverCapture();

    if (resultReady.exchange (false))
    {
        // A result for an older request is superseded by the build still to come.
        vl::BuildResult result;
        bool latest = false;
        {
            const juce::ScopedLock lock (stateLock);
            // If the slot answers request 5 while the counter stands at 6, the result is dropped
            // and the state is left for the newer build to end.
            latest = resultGeneration != 0 && resultGeneration == buildGeneration.load();
            if (latest)
                result = resultSlot;
            resultGeneration = 0;
        }
        if (! latest)
            return;
        // Called after the lock is released, as it sends host notifications and takes stateLock
        // itself.
        applyBuildResult (result);
        // Ends Building only: a capture started since goes on.
        auto building = (int) kBuilding;
        captureState.compare_exchange_strong (building, kIdle);
    }
}

void VorlaneProcessor::handOverCapture()
{
    if (captureState.load() != kCapturing || ! capture.isFull())
        return;

    const auto n = (size_t) juce::jmin (capture.length(), capture.position());
    // Copied before taking the lock, so stateLock is held only for the moves.
    std::vector<float> left (capture.leftSamples().begin(), capture.leftSamples().begin() + (long) n);
    std::vector<float> right (capture.rightSamples().begin(), capture.rightSamples().begin() + (long) n);
    {
        const juce::ScopedLock lock (stateLock);
        request.left = std::move (left);
        request.right = std::move (right);
        request.sampleRate = currentSampleRate.load();
        request.hostBpm = (float) hostBpm.load();
    }
    // Set before the worker can see the job. Set afterwards, it could overwrite the kBuilding or
    // kIdle that a quick analysis had already stored.
    captureState = kAnalysing;
    listenPending = true;
    workerWake.signal();
}

// Message or worker thread: the worker builds from the settings as they are now;
// a build still running answers an older request and is stopped.
void VorlaneProcessor::requestBuild()
{
    takeModeForBuild();
    requestedGeneration = ++buildGeneration;
    buildPending = true;
    workerWake.signal();
}

// Worker thread.
void VorlaneProcessor::run()
{
    for (;;)
    {
        if (threadShouldExit())
            return;
        // Waits without a time limit, so stopping the thread needs a signal too. A signal sent
        // during a job is kept and ends the next wait at once; the flags tell what there is to do.
        workerWake.wait (-1);
        if (threadShouldExit())
            return;
        // Listening comes first because it may request a build itself, which the next test then
        // runs in the same pass.
        if (listenPending.exchange (false))
            runListenJob();
        if (buildPending.exchange (false))
            runBuildJob();
    }
}

// Worker thread: analyse the capture; LISTEN stores it, LEARN REF learns from it.
void VorlaneProcessor::runListenJob()
{
    vl::ListenRequest local;
    juce::uint32 session = 0;
    {
        const juce::ScopedLock lock (stateLock);
        local = std::move (request);
        request = {};
        session = sessionGeneration.load();
    }

    const bool reference = learnRef.load();
    const auto record = vl::analyseTrack (local, reference);
    const bool valid = record.valid != 0;
    // Made and let go outside the lock: the recording is megabytes.
    auto kept = valid && ! reference ? std::make_shared<const vl::ListenRequest> (std::move (local)) : nullptr;
    {
        const juce::ScopedLock lock (stateLock);
        if (sessionGeneration.load() != session)
            return; // a restored session replaced what this capture was for
        if (reference)
        {
            if (valid)
            {
                const auto learned = vl::learnReference (record);
                chainSettings.refCurve = learned.refCurve;
                chainSettings.useRef = true;
                refLearned = true;
                notes.insert (notes.begin(), { -1, learned.note });
            }
            else
            {
                notes.insert (notes.begin(), { -1, vl::kNotEnoughForReferenceNote });
            }
            ++notesVersion;
        }
        else if (valid)
        {
            analysis = record;
            std::swap (keptAudio, kept);
            analysisValid = true;
            audioKept = true;
        }
        else
        {
            notes.clear();
            notes.push_back ({ -1, vl::kNotEnoughToListenNote });
            ++notesVersion;
        }
    }

    if (analysisValid.load() && (! reference || valid))
    {
        captureState = kBuilding;
        requestBuild();
    }
    else
    {
        // Unless a rebuild asked for meanwhile has taken over the state.
        auto analysing = (int) kAnalysing;
        captureState.compare_exchange_strong (analysing, kIdle);
    }
}

// Worker thread: build from copies taken under the lock, store the result. The
// build stops early when the processor goes or a newer request comes.
void VorlaneProcessor::runBuildJob()
{
    // A request that a restored session has overtaken is not built at all.
    const auto generation = requestedGeneration.load();
    if (generation != buildGeneration.load())
        return;
    vl::TrackAnalysis record;
    vl::ChainSettings settings;
    std::shared_ptr<const vl::ListenRequest> audio;
    {
        const juce::ScopedLock lock (stateLock);
        record = analysis;
        settings = chainSettings;
        if (fitPending.load())
        {
            settings.hasFit = true;
            settings.fitParams = fitRequest.fitParams;
            settings.fitAmounts = fitRequest.fitAmounts;
            settings.fitName = fitRequest.fitName;
        }
        if (audioKept.load())
            audio = keptAudio;
    }

    auto result = vl::buildChain (record, audio.get(), settings,
                                  [this, generation] { return threadShouldExit() || buildGeneration.load() != generation; });
    if (! result)
        return;
    {
        const juce::ScopedLock lock (stateLock);
        resultSlot = std::move (*result);
        resultGeneration = generation;
    }
    resultReady = true;
}
