#pragma once

#include "tools/AudioFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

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

// The samples the file will hold: resampled to the delivery rate (libsoxr),
// then toSampleGrid(). False with a reason.
bool deliver (const juce::AudioBuffer<float>& audio, double sampleRate, const Delivery& delivery,
              juce::AudioBuffer<float>& result, juce::String& error);

// For integer formats, rounds to their grid, with TPDF dither of one step when
// going down to 16 bits; float deliveries stay as they are. The dither is
// seeded, so the same audio is always delivered as the same file.
void toSampleGrid (juce::AudioBuffer<float>& audio, const Delivery& delivery);

} // namespace vl::cli
