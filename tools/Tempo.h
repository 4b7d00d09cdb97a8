#pragma once

#include "analysis/TempoEstimate.h"
#include "tools/AudioFiles.h"
#include "tools/AudioStage.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class VorlaneProcessor;

namespace vl::cli
{

struct CommandLine;

// The song tempo a file is mastered or rendered at (note-value releases of the
// bus compressor, the notes), and where it came from.
struct Tempo
{
    enum class Source { given, report, estimated, fallback };

    double bpm = kFallbackBpm;
    Source source = Source::fallback;

    // "given", "report", "estimated" or "fallback", as reports name it.
    juce::String sourceName() const;
    // One sentence for the notes: the tempo and how it was found.
    juce::String note() const;
};

constexpr double kMinGivenBpm = 40.0, kMaxGivenBpm = 250.0; // the bus compressor's tempo range

// --bpm N, or nothing when it was not given; fails on a value outside 40-250.
std::optional<double> bpmOption (const CommandLine& cl);

// What estimateTempo finds in the audio streaming through (the first and last
// channel), else the fallback.
class TempoStage : public AudioStage
{
public:
    TempoStage (double sampleRate, int channels) : estimator (sampleRate), numChannels (channels) {}

    bool push (const float* const* channels, int n) override;
    bool finish() override;
    const Tempo& tempo() const noexcept { return found; }

private:
    TempoEstimator estimator;
    int numChannels;
    Tempo found;
};

// `given` (from --bpm or a report, as `source` says) when there is one, else
// what estimateTempo finds in the file (read through once), else the
// fallback. False with a reason when the file cannot be read.
bool tempoFor (AudioInput& input, std::optional<double> given, Tempo::Source source, Tempo& result, juce::String& error);

// While it lives, the processor's host plays at a fixed tempo, as a DAW's
// play head would tell it; the processor keeps that tempo afterwards.
class ScopedTempo : private juce::AudioPlayHead
{
public:
    ScopedTempo (VorlaneProcessor& processor, double bpm);
    ~ScopedTempo() override;

private:
    juce::Optional<PositionInfo> getPosition() const override;

    VorlaneProcessor& processor;
    double bpm;
};

} // namespace vl::cli
