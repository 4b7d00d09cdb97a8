/*
 * Analyses audio, settles a correction curve and filters audio with it, in stages that hand blocks
 * down a chain. For a programme in memory the whole of it is analysed first, then recordMatch
 * designs the curve or takes a stored one, and only then does the filter run, since a design needs
 * the finished analysis. Both stages must be finished: the analysis result and the last filtered
 * samples come only then. The record keeps the curve and the distances for the report, and a
 * replay reads the percentage and curve back from it.
 */
#include "tools/MatchStage.h"

#include "analysis/SpectralMatch.h"
#include "analysis/TrackAnalysis.h"
#include "builder/NoteFormat.h"
#include "dsp/MatchFilter.h"

#include <cmath>

namespace vl::cli
{

namespace
{
// The analyser's own chunk: fed in it from the start, it meets the samples and
// the frames in the same order whatever blocks arrive. The filters take any.
constexpr int kChunk = 4096;
// One band index serves the balance, the curve and kBandCentres alike, so their counts have to
// agree.
static_assert (kNumBands == ThirdOctaveBalance::kBands && kNumBands * dsp::MatchCurve::kPointsPerBand - 3 == dsp::MatchCurve::kPoints);

juce::var distancesOf (const MatchRecord& r)
{
    auto* o = new juce::DynamicObject();
    const std::pair<const char*, const std::optional<double>*> known[] = {
        { "input", &r.inputDistanceDb }, { "chain", &r.chainDistanceDb }, { "output", &r.outputDistanceDb }
    };
    // An unknown distance is left out, as a 0 would read as a perfect match.
    for (const auto& [name, value] : known)
        if (value->has_value())
            o->setProperty (name, **value);
    return juce::var (o);
}

// The largest move of one channel's curve at the band centres: "+3.1 dB mid at 10 kHz".
juce::String largestMove (const dsp::MatchCurve& curve, bool side)
{
    // Compared by magnitude, so -4 dB beats +3 dB; on a tie the earlier band stays.
    int largest = 0;
    for (int b = 1; b < kNumBands; ++b)
        if (std::abs (curve.bandDb (side, b)) > std::abs (curve.bandDb (side, largest)))
            largest = b;
    return notes::signedDb (dsp::MatchCurve::quantisedDb (curve.bandDb (side, largest))) + (side ? " side at " : " mid at ")
         + notes::frequency (kBandCentres[(size_t) largest]);
}
} // namespace

juce::var MatchRecord::toVar() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("percent", percent);
    // Without a reference name the two measurements are only their defaults, so they are left out
    // with it.
    if (reference.isNotEmpty())
    {
        o->setProperty ("reference", reference);
        o->setProperty ("referenceLufs", referenceLufs);
        o->setProperty ("referenceTruePeakDb", referenceTruePeakDb);
    }
    o->setProperty ("neutralGainDb", dsp::MatchCurve::quantisedDb (neutralGainDb));
    o->setProperty ("widthDb", dsp::MatchCurve::quantisedDb (widthDb));
    o->setProperty ("distanceDb", distancesOf (*this));
    // How far the match moved each ISO band, as the filters apply it.
    juce::Array<juce::var> bands;
    for (int b = 0; b < kNumBands; ++b)
    {
        auto* band = new juce::DynamicObject();
        band->setProperty ("hz", kBandCentres[(size_t) b]);
        band->setProperty ("midDb", dsp::MatchCurve::quantisedDb (curve.bandDb (false, b)));
        band->setProperty ("sideDb", dsp::MatchCurve::quantisedDb (curve.bandDb (true, b)));
        bands.add (juce::var (band));
    }
    o->setProperty ("bands", bands);
    // Of everything written here, fromVar reads back only this curve and the percentage; the band
    // list is for whoever reads the report.
    o->setProperty ("curve", curve.toVar());
    return juce::var (o);
}

bool MatchRecord::fromVar (const juce::var& stored, MatchRecord& record)
{
    const auto& percent = stored["percent"];
    // The type is checked before converting, because a missing value or plain text would turn into
    // 0 and pass the range check below. A percentage stored as a floating-point number is refused
    // too.
    if (! percent.isInt() && ! percent.isInt64())
        return false;
    // Read into a local first, so the caller's record stays as it was when anything is refused.
    MatchRecord read;
    read.percent = (int) percent;
    if (read.percent < 0 || read.percent > 100 || ! dsp::MatchCurve::fromVar (stored["curve"], read.curve))
        return false;
    record = read;
    return true;
}

MatchAnalysisStage::MatchAnalysisStage (double sampleRate, int numChannels, AudioStage* after)
    : AudioStage (after), analyser (sampleRate, numChannels), held (numChannels, kChunk)
{
}

bool MatchAnalysisStage::push (const float* const* channels, int n)
{
    for (int done = 0; done < n;)
    {
        // Takes what still fits in the chunk. From empty, a block of 5000 has 4096 analysed and
        // 904 held; a following block of 4000 first gives 3192 to fill the chunk, then leaves 808.
        const int taken = std::min (n - done, kChunk - heldSamples);
        for (int ch = 0; ch < held.getNumChannels(); ++ch)
            held.copyFrom (ch, heldSamples, channels[ch] + done, taken);
        heldSamples += taken;
        done += taken;
        if (heldSamples == kChunk)
            analyseHeld();
    }
    // The block goes on whole and at once; holding samples back for the analyser does not delay
    // the stages after this one.
    return passOn (channels, n);
}

bool MatchAnalysisStage::finish()
{
    // The last, partly filled chunk has to reach the analyser before it is finished, or the
    // programme's end would be missing from the result.
    analyseHeld();
    result = analyser.finish();
    return AudioStage::finish();
}

void MatchAnalysisStage::analyseHeld()
{
    // Nothing is held when the programme's length is a multiple of the chunk, or zero.
    if (heldSamples > 0)
        analyser.process (held.getArrayOfReadPointers(), heldSamples);
    heldSamples = 0;
}

MatchFilterStage::MatchFilterStage (const dsp::MatchCurve& curve, double sampleRate, int numChannels, AudioStage& after)
    : AudioStage (&after),
      filter (curve, sampleRate, numChannels),
      sink ([this] (const float* const* filtered, int n) { passed = passed && passOn (filtered, n); })
{
}

bool MatchFilterStage::push (const float* const* channels, int n)
{
    filter.push (channels, n, sink);
    return passed;
}

bool MatchFilterStage::finish()
{
    // Brings out the samples the filter still holds because of its latency, so it must come before
    // the next stage is finished.
    filter.finish (sink);
    return passed && AudioStage::finish();
}

MatchAnalysis matchAnalysisOf (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    MatchAnalysisStage analysis (sampleRate, audio.getNumChannels());
    analysis.push (audio.getArrayOfReadPointers(), audio.getNumSamples());
    analysis.finish();
    return analysis.analysis();
}

bool recordMatch (const MatchRequest& request, const MatchAnalysis* chain, MatchRecord& record, juce::String& error)
{
    // Starts from the replayed record, which keeps its curve and percentage unless a chain
    // analysis is given below.
    record = request.replay.value_or (MatchRecord {});
    if (const auto* setup = request.setup)
    {
        const auto& reference = setup->reference;
        record.reference = reference.name;
        record.referenceLufs = reference.measured.lufsIntegrated;
        record.referenceTruePeakDb = reference.measured.truePeakDb;
        if (setup->input)
            record.inputDistanceDb = tonalDistanceDb (*setup->input, reference.analysis.balance);
        // Null for a replay: the setup then adds only the reference's figures and the input's
        // distance. The output distance is not set here, as nothing has been filtered yet.
        if (chain != nullptr)
        {
            if (const auto why = matchProblem (*chain); why.isNotEmpty())
            {
                error = "the chain's output " + why;
                // The record is already partly filled here, so use it only after a true result.
                return false;
            }
            const auto design = designMatch (chain->passages, reference.analysis.passages, setup->percent, request.monoBelowHz);
            record.percent = setup->percent;
            record.curve = design.curve;
            record.neutralGainDb = design.neutralGainDb;
            record.widthDb = design.widthDb;
            record.chainDistanceDb = tonalDistanceDb (chain->balance, reference.analysis.balance);
        }
    }
    return true;
}

bool matchProgramme (const juce::AudioBuffer<float>& programme, double sampleRate, const MatchRequest& request,
                     juce::AudioBuffer<float>& matched, MatchRecord& record, juce::String& error)
{
    std::optional<MatchAnalysis> chain;
    // A replay already has its curve, so the analysis pass is skipped.
    if (request.setup != nullptr && ! request.replay)
        chain = matchAnalysisOf (programme, sampleRate);
    if (! recordMatch (request, chain ? &*chain : nullptr, record, error))
        return false;

    const int channels = programme.getNumChannels();
    matched.setSize (channels, 0);
    struct Keep : AudioStage
    {
        juce::AudioBuffer<float>& into;
        explicit Keep (juce::AudioBuffer<float>& b) : into (b) {}
        bool push (const float* const* filtered, int n) override
        {
            const int at = into.getNumSamples();
            // Keeps the samples gathered so far, leaves the new ones uncleared because they are
            // written next, and reuses the memory where it suffices.
            into.setSize (into.getNumChannels(), at + n, true, false, true);
            for (int ch = 0; ch < into.getNumChannels(); ++ch)
                into.copyFrom (ch, at, filtered[ch], n);
            return true;
        }
    } keep (matched);
    MatchFilterStage filter (record.curve, sampleRate, channels, keep);
    for (int start = 0; start < programme.getNumSamples(); start += kChunk)
    {
        const float* const* from = programme.getArrayOfReadPointers();
        // For mono both pointers name the one channel; for stereo they are left and right.
        const float* chunk[2] = { from[0] + start, from[channels - 1] + start };
        filter.push (chunk, std::min (kChunk, programme.getNumSamples() - start));
    }
    // The results of the pushes are not looked at in the loop: a failure is remembered by the
    // stage and reported here.
    return filter.finish();
}

juce::String matchLine (const MatchRecord& r, bool replayed)
{
    juce::String line = "match: ";
    if (replayed)
        return line + "as the report gives it (" + juce::String (r.percent) + " %)";
    line << r.percent << " % toward " << r.reference;
    // Both ends are needed to show a change, so with either one unknown the line goes straight to
    // the largest moves.
    if (r.inputDistanceDb && r.outputDistanceDb)
        line << ": distance to it " << notes::plainDb (*r.inputDistanceDb) << " -> " << notes::plainDb (*r.outputDistanceDb)
             << " (input -> output, 31 bands)";
    return line + "; largest moves " + largestMove (r.curve, false) + ", " + largestMove (r.curve, true);
}

} // namespace vl::cli
