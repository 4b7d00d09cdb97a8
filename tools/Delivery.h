#pragma once

#include "core/ProgrammeMeter.h"
#include "tools/AudioFiles.h"
#include "tools/AudioStage.h"
#include "tools/SafeFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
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
    WriteStage() = default;
    bool open (const PendingFile& file, double sampleRate, int numChannels, const Delivery& delivery);
    bool push (const float* const* channels, int n) override;
    bool finish() override;

private:
    AudioFileWriter writer;
    juce::String target;
};

// The chain's output on its way into a file, in this order: OUTPUT's gain,
// resampling to the delivery's rate (libsoxr), rounding to its grid with
// dither, the whole-file measurement of the samples as written, the writer.
// Later stages of the delivery (a reference match, a finishing limiter) go
// before the gain. With `measureBeside` the measurement and the writer run on
// a thread of their own (for a pass with no render beside it).
class DeliveryPass
{
public:
    struct Programme
    {
        double sampleRate = 0.0;
        int numChannels = 2; // of the file: the chain's output always has two
        int length = 0;
    };

    DeliveryPass (const Delivery& delivery, const Programme& chainOutput, float outputDb, bool measureBeside = false);

    // Opens the writer on `file`; false with a reason.
    bool open (const PendingFile& file, juce::String& error);
    // Takes the chain's output: two channels.
    AudioStage& input() { return *head; }
    ProgrammeMeasurement measurement() const { return measure.measurement(); }
    double getOutputRate() const noexcept { return outputRate; }
    // Samples per channel in the file.
    juce::int64 getOutputLength() const noexcept;

private:
    const Delivery delivery;
    const Programme programme;
    const double outputRate;
    WriteStage write;
    MeasureStage measure;
    std::unique_ptr<AudioStage> beside, quantise, resample, gain;
    AudioStage* head = nullptr;
};

} // namespace vl::cli
