#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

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

// Audio read block by block from any position: a file streamed from disk, so
// its length costs no memory, or a buffer already in memory.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    virtual int getNumChannels() const = 0; // 1 or 2
    virtual int getLength() const = 0;      // samples per channel
    virtual double getSampleRate() const = 0;
    // Samples [start, start + n) of every channel into `into` (at least n long,
    // as many channels) from its sample 0. False with a reason (one line).
    virtual bool read (juce::AudioBuffer<float>& into, int start, int n, juce::String& error) = 0;
    // Lets go of the file, so it can be written over; later reads fail.
    virtual void close() {}
};

// An AudioFile's samples as an input, without a copy.
class BufferInput : public AudioInput
{
public:
    explicit BufferInput (const AudioFile& audioFile) : file (audioFile) {}

    int getNumChannels() const override { return file.audio.getNumChannels(); }
    int getLength() const override { return file.audio.getNumSamples(); }
    double getSampleRate() const override { return file.sampleRate; }
    bool read (juce::AudioBuffer<float>& into, int start, int n, juce::String& error) override;

private:
    const AudioFile& file;
};

// Opens a WAV, AIFF or FLAC file for reading, after checking that it is not
// empty, mono or stereo, at a usable rate and as long as its header says.
// On failure returns nullptr and says why in `error` (one line).
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::String& error);

// Seconds of audio in a file by its header; 0 for one that cannot be opened.
double lengthInSeconds (const juce::File& file);

// A file opened and checked as openAudioFile does, read as it is needed.
class FileInput : public AudioInput
{
public:
    // False with a reason when the file cannot be used.
    bool open (const juce::File& file, juce::String& error);

    int getNumChannels() const override { return channels; }
    int getLength() const override { return length; }
    double getSampleRate() const override { return sampleRate; }
    bool read (juce::AudioBuffer<float>& into, int start, int n, juce::String& error) override;
    void close() override { reader.reset(); }

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatReader> reader;
    int channels = 0, length = 0;
    double sampleRate = 0.0;
};

// Reads a whole file (checked as openAudioFile does). False with a reason on failure.
bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error);

class PendingFile;

// Writes WAV or FLAC block by block into a pending file's temporary; integer
// formats take samples on their grid exactly.
class AudioFileWriter
{
public:
    // False with a reason naming the target; FLAC holds 16 or 24 bits only.
    bool open (const PendingFile& file, double sampleRate, int numChannels, FileFormat format, SampleBits bits,
               juce::String& error);
    // numChannels pointers to n samples each; false when the disk refuses them.
    bool write (const float* const* channels, int n);
    // Completes the header and closes the file.
    void close() { writer.reset(); }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int numChannels = 0;
    SampleBits bits = SampleBits::int24;
    std::vector<int> integers;
    std::vector<const int*> pointers;
};

// Writes `audio` as WAV or FLAC. Integer formats round to their grid here (no
// dither: see deliver()); FLAC holds 16 or 24 bits only. The file appears
// complete or not at all (writeAtomically).
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     FileFormat format, SampleBits bits, juce::String& error);

} // namespace vl::cli
