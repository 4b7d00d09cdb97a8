/*
 * Opens, reads and writes audio files through JUCE's formats, with a one-line reason in the
 * caller's string when something fails. Reading goes through openAudioFile, whose checks let
 * readAudioFile and lengthInSeconds narrow the length to int and divide by the rate. Writing
 * checks the bit depth first, then encodes into a temporary file inside writeAtomically, with
 * writeIntegers doing the rounding for integer formats.
 */
#include "tools/AudioFiles.h"

#include "tools/SafeFiles.h"

#include <cmath>

namespace vl::cli
{

namespace
{
// Uncompressed formats whose audio must fit in the file; a shorter file was
// cut off (a crashed write or copy), and JUCE would read silence for the rest.
bool isTruncated (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    // FLAC is left out because its audio is compressed and normally decodes to more bytes than the
    // file has.
    if (reader.getFormatName() != "WAV file" && reader.getFormatName() != "AIFF file")
        return false;
    // Ten seconds of 16-bit stereo at 44100 Hz need 441000 * 2 * 2 = 1764000 bytes. The limit is
    // the size of the whole file, headers included, so a complete file is not taken for a cut one.
    const auto audioBytes = reader.lengthInSamples * (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    return audioBytes > fileBytes;
}

juce::String secondsText (double seconds) { return juce::String (seconds, 1) + " s"; }
} // namespace

// The caller owns the returned reader. The checks run from the file itself to the header values,
// and later ones build on earlier ones; `error` is left as it was on success.
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot open " + file.getFullPathName() + (file.isDirectory() ? ": it is a folder" : ": no such file");
        return {};
    }
    // Tested apart from the format, or an empty file would be reported as not being a WAV, AIFF or
    // FLAC file.
    if (file.getSize() == 0)
    {
        error = "cannot read " + file.getFullPathName() + ": the file is empty";
        return {};
    }

    juce::AudioFormatManager formats;
    // The manager takes ownership of each format registered; the `true` makes WAV its default.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName() + ": not a WAV, AIFF or FLAC file";
        return {};
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = file.getFileName() + " has " + juce::String (reader->numChannels)
              + " channels; only mono and stereo files are supported";
        return {};
    }
    if (reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0)
    {
        error = file.getFileName() + " has an unsupported sample rate (" + juce::String (reader->sampleRate) + " Hz)";
        return {};
    }
    if (reader->lengthInSamples <= 0)
    {
        error = file.getFileName() + " holds no audio";
        return {};
    }
    // Buffers and loops count samples in int. The limit of 2147483647 samples is about 13.5 hours
    // at 44100 Hz.
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
    {
        error = file.getFileName() + " is too long";
        return {};
    }
    // Comes after the rate and channel checks because the message divides by bytes per second,
    // which for 16-bit stereo at 44100 Hz is 176400.
    if (isTruncated (*reader, file.getSize()))
    {
        const double bytesPerSecond = reader->sampleRate * reader->numChannels * (reader->bitsPerSample / 8);
        error = file.getFileName() + " is truncated: its header promises "
              + secondsText ((double) reader->lengthInSamples / reader->sampleRate) + ", the file holds at most "
              + secondsText ((double) file.getSize() / bytesPerSecond);
        return {};
    }
    return reader;
}

// The reason for a failure is dropped. An opened file has at least one sample, so a result of 0
// can only mean that opening failed.
double lengthInSeconds (const juce::File& file)
{
    juce::String ignored;
    const auto reader = openAudioFile (file, ignored);
    return reader == nullptr ? 0.0 : (double) reader->lengthInSamples / reader->sampleRate;
}

bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error)
{
    const auto reader = openAudioFile (file, error);
    if (reader == nullptr)
        return false;

    // This cast cannot overflow, since openAudioFile refuses longer files.
    const int length = (int) reader->lengthInSamples;
    result.sampleRate = reader->sampleRate;
    result.audio.setSize ((int) reader->numChannels, length);
    // By now `result` has its new rate and size, so after a failed read its contents must not be
    // used; a failed open leaves it untouched.
    if (! reader->read (&result.audio, 0, length, 0, true, true))
    {
        error = "cannot read the audio of " + file.getFullPathName();
        return false;
    }
    return true;
}

namespace
{
std::unique_ptr<juce::AudioFormat> formatFor (FileFormat format)
{
    if (format == FileFormat::flac)
        return std::make_unique<juce::FlacAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

// Integer samples left-justified in 32 bits, as AudioFormatWriter::write takes
// them: exact for audio already on the grid (JUCE's own float path scales by
// 2^31 - 1 and truncates, which moves positive FLAC samples down one step).
bool writeIntegers (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& audio, int bits)
{
    constexpr int kChunk = 16384;
    // For 16 bits the scale is 32768 and the top value 32767, one less, because the negative side
    // reaches one step further.
    const double scale = std::ldexp (1.0, bits - 1);
    const int top = (1 << (bits - 1)) - 1;
    const int channels = audio.getNumChannels();
    // One stretch of kChunk slots per channel, one after the other, reused for each block.
    juce::HeapBlock<int> samples ((size_t) (channels * kChunk));
    // The extra last entry stays null: the writer takes a null-terminated list of channel
    // pointers.
    std::vector<const int*> pointers ((size_t) channels + 1, nullptr);

    for (int start = 0; start < audio.getNumSamples(); start += kChunk)
    {
        const int n = std::min (kChunk, audio.getNumSamples() - start);
        for (int ch = 0; ch < channels; ++ch)
        {
            int* out = samples.get() + ch * kChunk;
            const float* in = audio.getReadPointer (ch, start);
            for (int i = 0; i < n; ++i)
            {
                // At 16 bits 0.5 becomes 16384 and -1.0 becomes -32768, while 1.0 rounds to 32768
                // and is held at 32767. Without the limit it would wrap to the most negative
                // sample after the shift.
                const int q = juce::jlimit (-top - 1, top, (int) std::lround ((double) in[i] * scale));
                // Shifts as unsigned so that negative samples keep their bit pattern; at 16 bits,
                // 16384 moves up 16 places to 1073741824.
                out[i] = (int) ((juce::uint32) q << (32 - bits));
            }
            pointers[(size_t) ch] = out;
        }
        if (! writer.write (pointers.data(), n))
            return false;
    }
    return true;
}
} // namespace

bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     FileFormat format, SampleBits bits, juce::String& error)
{
    const auto audioFormat = formatFor (format);
    // Asked before the file system is touched, so an impossible pairing such as 32-bit FLAC leaves
    // no temporary file.
    if (! audioFormat->getPossibleBitDepths().contains ((int) bits))
    {
        error = "cannot write " + file.getFileName() + ": a " + audioFormat->getFormatName() + " holds no "
              + juce::String ((int) bits) + "-bit samples";
        return false;
    }

    // The function given to writeAtomically returns an empty string for success and the reason
    // otherwise.
    return writeAtomically (file, error, [&] (const juce::File& temporary) {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary);
        if (! stream->openedOk())
            return juce::String ("cannot write " + file.getFullPathName());
        std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
            stream.get(), sampleRate, (unsigned) audio.getNumChannels(), (int) bits, {}, format == FileFormat::flac ? 5 : 0));
        if (writer == nullptr)
            return juce::String ("cannot write a " + audioFormat->getFormatName() + " at " + juce::String (sampleRate) + " Hz");
        // Done only once a writer exists: when createWriterFor returns null, the stream still
        // belongs to this function and is deleted here. Releasing it later would delete it twice.
        stream.release(); // the writer owns it now

        const bool written = bits == SampleBits::float32 ? writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())
                                                         : writeIntegers (*writer, audio, (int) bits);
        // Must happen before returning, so that writeAtomically gets a finished and closed file.
        writer.reset(); // completes the header and closes the file
        return written ? juce::String() : juce::String ("cannot write " + file.getFullPathName() + " (disk full?)");
    });
}

} // namespace vl::cli
