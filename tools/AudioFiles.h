#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace vl::cli
{

struct AudioFile
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

enum class FileFormat
{
    wav,
    flac
};

// Sample formats a file is written in: integers of 16 or 24 bits, or 32-bit float.
enum class SampleBits
{
    int16 = 16,
    int24 = 24,
    float32 = 32
};

// Opens a WAV, AIFF or FLAC file for reading, after checking that it is not
// empty, mono or stereo, at a usable rate and as long as its header says.
// On failure returns nullptr and says why in `error` (one line).
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::String& error);

// Seconds of audio in a file by its header; 0 for one that cannot be opened.
double lengthInSeconds (const juce::File& file);

// Reads a whole file (checked as openAudioFile does). False with a reason on failure.
bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error);

// Writes `audio` as WAV or FLAC. Integer formats round to their grid here (no
// dither: see deliver()); FLAC holds 16 or 24 bits only. The file appears
// complete or not at all (writeAtomically).
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     FileFormat format, SampleBits bits, juce::String& error);

} // namespace vl::cli
