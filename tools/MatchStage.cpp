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
// As a file is read: the analyses and the filters take any chunk.
constexpr int kChunk = 4096;
static_assert (kNumBands == ThirdOctaveBalance::kBands && kNumBands * dsp::MatchCurve::kPointsPerBand - 3 == dsp::MatchCurve::kPoints);

void filter (const dsp::MatchCurve& curve, const juce::AudioBuffer<float>& in, double sampleRate, juce::AudioBuffer<float>& out)
{
    const int channels = in.getNumChannels();
    out.setSize (channels, in.getNumSamples());
    dsp::MatchFilter match (curve, sampleRate, channels);
    int written = 0;
    const auto sink = [&] (const float* const* filtered, int n) {
        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom (ch, written, filtered[ch], n);
        written += n;
    };
    for (int start = 0; start < in.getNumSamples(); start += kChunk)
    {
        const float* chunk[2] = { in.getReadPointer (0, start), in.getReadPointer (channels - 1, start) };
        match.push (chunk, std::min (kChunk, in.getNumSamples() - start), sink);
    }
    match.finish (sink);
}

juce::var distancesOf (const MatchRecord& r)
{
    auto* o = new juce::DynamicObject();
    const std::pair<const char*, const std::optional<double>*> known[] = {
        { "input", &r.inputDistanceDb }, { "chain", &r.chainDistanceDb }, { "output", &r.outputDistanceDb }
    };
    for (const auto& [name, value] : known)
        if (value->has_value())
            o->setProperty (name, **value);
    return juce::var (o);
}

// The largest move of one channel's curve at the band centres: "+3.1 dB mid at 10 kHz".
juce::String largestMove (const dsp::MatchCurve& curve, bool side)
{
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
    o->setProperty ("curve", curve.toVar());
    return juce::var (o);
}

bool MatchRecord::fromVar (const juce::var& stored, MatchRecord& record)
{
    const auto& percent = stored["percent"];
    if (! percent.isInt() && ! percent.isInt64())
        return false;
    MatchRecord read;
    read.percent = (int) percent;
    if (read.percent < 0 || read.percent > 100 || ! dsp::MatchCurve::fromVar (stored["curve"], read.curve))
        return false;
    record = read;
    return true;
}

MatchAnalysis matchAnalysisOf (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    MatchAnalyser analyser (sampleRate, audio.getNumChannels());
    for (int start = 0; start < audio.getNumSamples(); start += kChunk)
    {
        const float* channels[2] = { audio.getReadPointer (0, start), audio.getReadPointer (audio.getNumChannels() - 1, start) };
        analyser.process (channels, std::min (kChunk, audio.getNumSamples() - start));
    }
    return analyser.finish();
}

bool matchProgramme (const juce::AudioBuffer<float>& programme, double sampleRate, const MatchRequest& request,
                     juce::AudioBuffer<float>& matched, MatchRecord& record, juce::String& error)
{
    record = request.replay.value_or (MatchRecord {});
    if (const auto* setup = request.setup)
    {
        const auto& reference = setup->reference;
        record.reference = reference.name;
        record.referenceLufs = reference.measured.lufsIntegrated;
        record.referenceTruePeakDb = reference.measured.truePeakDb;
        if (setup->input)
            record.inputDistanceDb = tonalDistanceDb (*setup->input, reference.analysis.balance);
        if (! request.replay)
        {
            const auto chain = matchAnalysisOf (programme, sampleRate);
            if (const auto why = matchProblem (chain); why.isNotEmpty())
            {
                error = "the chain's output " + why;
                return false;
            }
            const auto design = designMatch (chain.passages, reference.analysis.passages, setup->percent);
            record.percent = setup->percent;
            record.curve = design.curve;
            record.neutralGainDb = design.neutralGainDb;
            record.widthDb = design.widthDb;
            record.chainDistanceDb = tonalDistanceDb (chain.balance, reference.analysis.balance);
        }
    }
    filter (record.curve, programme, sampleRate, matched);
    return true;
}

juce::String matchLine (const MatchRecord& r, bool replayed)
{
    juce::String line = "match: ";
    if (replayed)
        return line + "as the report gives it (" + juce::String (r.percent) + " %)";
    line << r.percent << " % toward " << r.reference;
    if (r.inputDistanceDb && r.outputDistanceDb)
        line << ": distance to it " << notes::plainDb (*r.inputDistanceDb) << " -> " << notes::plainDb (*r.outputDistanceDb)
             << " (input -> output, 31 bands)";
    return line + "; largest moves " + largestMove (r.curve, false) + ", " + largestMove (r.curve, true);
}

} // namespace vl::cli
