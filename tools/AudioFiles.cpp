#include "tools/AudioFiles.h"

namespace vl::cli
{

bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot open " + file.getFullPathName() + ": no such file";
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
#if JUCE_USE_FLAC
    formats.registerFormat (new juce::FlacAudioFormat(), false);
#endif

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file";
        return false;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = file.getFileName() + " has " + juce::String (reader->numChannels)
              + " channels; only mono and stereo files are supported";
        return false;
    }
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
    {
        error = file.getFileName() + " has an unsupported sample rate (" + juce::String (reader->sampleRate) + " Hz)";
        return false;
    }
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
    {
        error = file.getFileName() + " is too long";
        return false;
    }

    const int length = (int) reader->lengthInSamples;
    result.sampleRate = reader->sampleRate;
    result.audio.setSize ((int) reader->numChannels, length);
    if (! reader->read (&result.audio, 0, length, 0, true, true))
    {
        error = "cannot read the audio of " + file.getFullPathName();
        return false;
    }
    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   bool asFloat, juce::String& error)
{
    juce::TemporaryFile temp (file);
    {
        std::unique_ptr<juce::FileOutputStream> stream (temp.getFile().createOutputStream());
        if (stream == nullptr || stream->failedToOpen())
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), asFloat ? 32 : 24, {}, 0));
        if (writer == nullptr)
        {
            error = "cannot write a WAV file at " + juce::String (sampleRate) + " Hz";
            return false;
        }
        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            error = "cannot write " + file.getFullPathName() + " (disk full?)";
            return false;
        }
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + file.getFullPathName();
        return false;
    }
    return true;
}

} // namespace vl::cli
