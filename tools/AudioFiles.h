#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace vl::cli
{

struct AudioFile
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

// Reads a WAV, AIFF or FLAC file. On failure returns false and says why in `error`.
bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error);

// Writes a WAV file (24-bit, or 32-bit float), through a temporary file so an
// existing file is only replaced by a complete one.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   bool asFloat, juce::String& error);

} // namespace vl::cli
