/*
 * Decides which tempo a file is processed at, words it for reports and notes, and feeds it to the
 * processor. A given tempo wins; otherwise tempoFor streams the input through a TempoStage, whose
 * estimate is ready only once finish() has run. ScopedTempo then acts as the processor's play head
 * for as long as it lives.
 */
#include "tools/Tempo.h"

#include "builder/NoteFormat.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/CommandLine.h"

namespace vl::cli
{

juce::String Tempo::sourceName() const
{
    // With no default label, a compiler that warns about unhandled enumerators points out a newly
    // added source here.
    switch (source)
    {
        case Source::given: return "given";
        case Source::report: return "report";
        case Source::estimated: return "estimated";
        case Source::fallback: break;
    }
    return "fallback";
}

juce::String Tempo::note() const
{
    const auto shown = notes::x1 (bpm) + " BPM";
    switch (source)
    {
        case Source::given: return "Tempo " + shown + ", as given.";
        case Source::report: return "Tempo " + shown + ", as the report gives it.";
        case Source::estimated: return "Tempo " + shown + ", estimated from the whole file (--bpm N sets it).";
        case Source::fallback: break;
    }
    return "No steady beat found in the file: tempo taken as " + shown + " (--bpm N sets it).";
}

std::optional<double> bpmOption (const CommandLine& cl)
{
    const auto text = cl.last ("--bpm").trim();
    if (text.isEmpty())
        return std::nullopt;
    const double bpm = text.getDoubleValue();
    // getDoubleValue stops at the first character it can't read, so "120abc" would pass as 120
    // without the character check. The range includes both ends.
    if (! text.containsOnly ("0123456789.") || ! text.containsAnyOf ("0123456789") || bpm < kMinGivenBpm || bpm > kMaxGivenBpm)
        failWith ("--bpm needs a tempo from " + juce::String (kMinGivenBpm, 0) + " to " + juce::String (kMaxGivenBpm, 0)
                  + " BPM, got '" + cl.last ("--bpm") + "'");
    return bpm;
}

bool TempoStage::push (const float* const* channels, int n)
{
    // For mono both arguments are channel 0; for stereo they are channels 0 and 1.
    estimator.add (channels[0], channels[numChannels - 1], n);
    return passOn (channels, n);
}

bool TempoStage::finish()
{
    const auto estimate = estimator.finish();
    // Until this runs, tempo() returns the default fallback.
    found = { estimate.bpm, estimate.found ? Tempo::Source::estimated : Tempo::Source::fallback };
    return AudioStage::finish();
}

bool tempoFor (AudioInput& input, std::optional<double> given, Tempo::Source source, Tempo& result, juce::String& error)
{
    // A given tempo returns without reading the input at all; if reading fails, `result` keeps its
    // old value.
    if (given)
    {
        result = { *given, source };
        return true;
    }
    TempoStage stage (input.getSampleRate(), input.getNumChannels());
    if (! streamInto (input, stage, error))
        return false;
    result = stage.tempo();
    return true;
}

ScopedTempo::ScopedTempo (VorlaneProcessor& p, double tempo) : processor (p), bpm (tempo)
{
    processor.setPlayHead (this);
}

ScopedTempo::~ScopedTempo()
{
    // Leaves the processor with no play head, whichever one it had before this object, and must
    // run while the processor still exists.
    processor.setPlayHead (nullptr);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScopedTempo::getPosition() const
{
    // Only the tempo is filled in; the other optional fields of the position stay unset.
    PositionInfo position;
    position.setBpm (bpm);
    return position;
}

} // namespace vl::cli
