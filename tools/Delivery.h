#pragma once

#include "core/ProgrammeMeter.h"
#include "tools/AudioFiles.h"
#include "tools/AudioStage.h"
#include "tools/MatchStage.h"
#include "tools/SafeFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace vl::cli
{

struct CommandLine;

// What a rendered file is delivered as: container, sample format and rate.
struct Delivery
{
    FileFormat format = FileFormat::wav;
    SampleBits bits = SampleBits::int24;
    double sampleRate = 0.0; // 0: the input's

    double rateFor (double inputRate) const { return sampleRate > 0.0 ? sampleRate : inputRate; }
    juce::String extension() const { return format == FileFormat::flac ? ".flac" : ".wav"; }

    // {"format": "wav", "bits": "24"} and, when resampled, "sampleRate", as reports carry it.
    juce::var toVar() const;
};

// --format wav|flac (default: OUT's extension), --bits 16|24|32f (--float is
// 32f), --rate HZ; options not given keep `result`'s values. `output` (empty in
// a batch) must carry the format's extension. False with a reason.
bool parseDelivery (const CommandLine& cl, const juce::String& output, Delivery& result, juce::String& error);

// OUTPUT, the last gain before the delivery, applied to the chain's output as
// the processor applies it through a whole render (constant from the first
// sample: no glide), and a mono file's mean of the two processed channels, as
// the processor's mono bus takes it: bit for bit what a render at that OUTPUT
// delivers. Takes two channels, passes on `fileChannels`.
class OutputGainStage : public AudioStage
{
public:
    OutputGainStage (float outputDb, int fileChannels, AudioStage& next);
    bool push (const float* const* channels, int n) override;

private:
    double gain;
    int fileChannels;
    juce::AudioBuffer<float> scaled;
};

// Rounds to the grid of an integer format, clipping at full scale; for 16 bits
// with TPDF dither of one step first. The dither is seeded, so the same audio
// is always delivered as the same samples.
class QuantiseStage : public AudioStage
{
public:
    QuantiseStage (SampleBits bits, int numChannels, AudioStage& next);
    bool push (const float* const* channels, int n) override;

private:
    double uniform() noexcept;

    double scale, top;
    bool dither;
    int numChannels;
    uint64_t state = 0x9e3779b97f4a7c15ull;
    juce::AudioBuffer<float> rounded;
};

// The whole-file measurement of whatever passes through it.
class MeasureStage : public AudioStage
{
public:
    MeasureStage (double sampleRate, int numChannels, AudioStage* next = nullptr);
    bool push (const float* const* channels, int n) override;
    ProgrammeMeasurement measurement() const { return meter.measurement(); }

private:
    ProgrammeMeter meter;
};

// The end of a delivery: the samples into a pending file.
class WriteStage : public AudioStage
{
public:
    bool open (const PendingFile& file, double sampleRate, int numChannels, const Delivery& delivery);
    bool push (const float* const* channels, int n) override;
    bool finish() override;
    juce::int64 getLength() const noexcept { return written; }

private:
    AudioFileWriter writer;
    juce::String target;
    juce::int64 written = 0;
};

// The chain's output (two channels at the input's rate, before OUTPUT) on its
// way to the programme as it is delivered: OUTPUT's gain, the reference
// match's filters when there is a curve, then resampling to the delivery's
// rate (libsoxr).
class ProgrammeStages
{
public:
    struct ChainOutput
    {
        double sampleRate = 0.0;
        int fileChannels = 2; // the chain's output always has two
        int length = 0;
    };

    ProgrammeStages (const Delivery& delivery, const ChainOutput& chainOutput, float outputDb, const dsp::MatchCurve* match,
                     AudioStage& next);

    AudioStage& input() { return *gain; }

private:
    std::unique_ptr<AudioStage> resample, match, gain;
};

// Deliveries into one output file, each try into a pending file of its own
// beside it through the last stages: rounding to the delivery's grid with
// dither, the whole-file measurement of the samples as written (and, with
// `analyseWritten`, the match's analysis of them), the writer (with `beside`,
// these on a thread of their own). The last try that succeeded is kept. A
// finishing limiter goes before them.
class OutputTries
{
public:
    OutputTries (const juce::File& target, const Delivery& delivery, double sampleRate, int numChannels);

    bool analyseWritten = false;

    // What puts the whole programme at the delivery rate into the stages it is
    // given and finishes them; false with a reason.
    using Play = std::function<bool (AudioStage& into, juce::String& error)>;
    bool deliver (const Play& play, bool beside, juce::String& error);

    // The kept try: its file (waiting for commit()), its measurement and length.
    std::unique_ptr<PendingFile> written;
    ProgrammeMeasurement measured;
    MatchAnalysis writtenAnalysis;
    juce::int64 length = 0;

    const Delivery delivery;
    const double sampleRate;
    const int numChannels;
    const juce::File& getTarget() const noexcept { return target; }

private:
    const juce::File target;
};

} // namespace vl::cli
