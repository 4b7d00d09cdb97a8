#include "tools/Tempo.h"

#include "builder/NoteFormat.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/CommandLine.h"

namespace vl::cli
{

juce::String Tempo::sourceName() const
{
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
    if (! text.containsOnly ("0123456789.") || ! text.containsAnyOf ("0123456789") || bpm < kMinGivenBpm || bpm > kMaxGivenBpm)
        failWith ("--bpm needs a tempo from " + juce::String (kMinGivenBpm, 0) + " to " + juce::String (kMaxGivenBpm, 0)
                  + " BPM, got '" + cl.last ("--bpm") + "'");
    return bpm;
}

Tempo tempoFor (const AudioFile& file, std::optional<double> given, Tempo::Source source)
{
    if (given)
        return { *given, source };
    const auto& audio = file.audio;
    const auto estimate = estimateTempo (audio.getReadPointer (0), audio.getReadPointer (audio.getNumChannels() - 1),
                                         audio.getNumSamples(), file.sampleRate);
    return { estimate.bpm, estimate.found ? Tempo::Source::estimated : Tempo::Source::fallback };
}

ScopedTempo::ScopedTempo (VorlaneProcessor& p, double tempo) : processor (p), bpm (tempo)
{
    processor.setPlayHead (this);
}

ScopedTempo::~ScopedTempo()
{
    processor.setPlayHead (nullptr);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScopedTempo::getPosition() const
{
    PositionInfo position;
    position.setBpm (bpm);
    return position;
}

} // namespace vl::cli
