/*
 * Opens, reads and writes the tools' audio files. openAudioFile is the gate for reading:
 * lengthInSeconds, FileInput and, through it, readAudioFile rely on its limits, above all that a
 * length fits an int. AudioFileWriter converts float samples to the chosen format and writes to a
 * PendingFile's temporary; writeAudioFile commits that only once everything is written and the
 * writer closed. Failures come back as false or null with a message in error, so the caller
 * decides what to do.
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
    // A FLAC file is normally smaller than the audio it decodes to, so comparing sizes would tell
    // nothing there.
    if (reader.getFormatName() != "WAV file" && reader.getFormatName() != "AIFF file")
        return false;
    // Widened before multiplying, as long files pass the range of an int. Ten seconds of 24-bit
    // stereo at 48 kHz need 480000 * 2 * 3 = 2880000 bytes.
    const auto audioBytes = reader.lengthInSamples * (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    return audioBytes > fileBytes;
}

juce::String secondsText (double seconds) { return juce::String (seconds, 1) + " s"; }
} // namespace

// Returns null with error set, or a reader that passed every check, leaving error untouched. The
// checks on the file itself come first, so that a folder, a missing file and an empty one each get
// their own message instead of the general "not a WAV, AIFF or FLAC file".
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "cannot open " + file.getFullPathName() + (file.isDirectory() ? ": it is a folder" : ": no such file");
        return {};
    }
    if (file.getSize() == 0)
    {
        error = "cannot read " + file.getFullPathName() + ": the file is empty";
        return {};
    }

    // Only these three formats are registered, so anything else yields no reader. The manager owns
    // the formats, and the reader can outlive it.
    juce::AudioFormatManager formats;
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
    // Positions and lengths are ints from here on; the limit of 2147483647 samples is about 12.4
    // hours at 48 kHz.
    if (reader->lengthInSamples > (juce::int64) std::numeric_limits<int>::max())
    {
        error = file.getFileName() + " is too long";
        return {};
    }
    if (isTruncated (*reader, file.getSize()))
    {
        // Cannot be zero: isTruncated is true only when a sample takes at least one whole byte.
        // The file size includes the header, hence "at most" in the message.
        const double bytesPerSecond = reader->sampleRate * reader->numChannels * (reader->bitsPerSample / 8);
        error = file.getFileName() + " is truncated: its header promises "
              + secondsText ((double) reader->lengthInSamples / reader->sampleRate) + ", the file holds at most "
              + secondsText ((double) file.getSize() / bytesPerSecond);
        return {};
    }
    return reader;
}

// A file that cannot be opened gives 0.0, which no readable file does, since openAudioFile refuses
// empty audio.
double lengthInSeconds (const juce::File& file)
{
    juce::String ignored;
    const auto reader = openAudioFile (file, ignored);
    return reader == nullptr ? 0.0 : (double) reader->lengthInSamples / reader->sampleRate;
}

// Copies to the beginning of into, whatever start is; into needs at least as many channels as the
// source and room for n samples.
bool BufferInput::read (juce::AudioBuffer<float>& into, int start, int n, juce::String& error)
{
    if (start < 0 || n < 0 || start + n > getLength())
    {
        error = "read past the end of the audio";
        return false;
    }
    for (int ch = 0; ch < getNumChannels(); ++ch)
        into.copyFrom (ch, 0, file.audio, ch, start, n);
    return true;
}

// On failure the reader is null, which read checks for, while channels, length and rate keep their
// earlier values.
bool FileInput::open (const juce::File& f, juce::String& error)
{
    file = f;
    reader = openAudioFile (file, error);
    if (reader == nullptr)
        return false;
    channels = (int) reader->numChannels;
    length = (int) reader->lengthInSamples;
    sampleRate = reader->sampleRate;
    return true;
}

bool FileInput::read (juce::AudioBuffer<float>& into, int start, int n, juce::String& error)
{
    // The last two flags choose the reader's left and right channels; a mono file has only the
    // left. Callers keep start + n within the length, as captureLikeListen does by capping n.
    if (reader == nullptr || ! reader->read (&into, 0, n, start, true, channels > 1))
    {
        error = "cannot read the audio of " + file.getFullPathName();
        return false;
    }
    return true;
}

// Holds the whole file in memory. If opening fails, result is untouched; if the read fails, it has
// already been resized and must not be used.
bool readAudioFile (const juce::File& file, AudioFile& result, juce::String& error)
{
    FileInput input;
    if (! input.open (file, error))
        return false;
    result.sampleRate = input.getSampleRate();
    result.audio.setSize (input.getNumChannels(), input.getLength());
    return input.read (result.audio, 0, input.getLength(), error);
}

namespace
{
std::unique_ptr<juce::AudioFormat> formatFor (FileFormat format)
{
    if (format == FileFormat::flac)
        return std::make_unique<juce::FlacAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

} // namespace

bool AudioFileWriter::open (const PendingFile& file, double sampleRate, int channels, FileFormat format, SampleBits sampleBits,
                            juce::String& error)
{
    // Checked before the stream is opened, so an impossible pairing such as 32-bit FLAC creates no
    // file.
    const auto audioFormat = formatFor (format);
    if (! audioFormat->getPossibleBitDepths().contains ((int) sampleBits))
    {
        error = "cannot write " + file.getTarget().getFileName() + ": a " + audioFormat->getFormatName() + " holds no "
              + juce::String ((int) sampleBits) + "-bit samples";
        return false;
    }
    auto stream = std::make_unique<juce::FileOutputStream> (file.getTemporary());
    if (! stream->openedOk())
    {
        error = "cannot write " + file.getTarget().getFullPathName();
        return false;
    }
    // The writer takes over the stream only if it is created, so the unique_ptr keeps it until
    // then and deletes it on failure. Releasing it before the null check would leak it.
    writer.reset (audioFormat->createWriterFor (stream.get(), sampleRate, (unsigned) channels, (int) sampleBits, {},
                                                format == FileFormat::flac ? 5 : 0));
    if (writer == nullptr)
    {
        error = "cannot write a " + audioFormat->getFormatName() + " at " + juce::String (sampleRate) + " Hz";
        return false;
    }
    stream.release(); // the writer owns it now
    numChannels = channels;
    bits = sampleBits;
    // The extra entry stays null and ends the list, as AudioFormatWriter::write expects of its
    // channel array.
    pointers.assign ((size_t) channels + 1, nullptr);
    return true;
}

// Integer formats take samples left-justified in 32 bits, as AudioFormatWriter::write
// takes them: exact for audio already on the grid (JUCE's own float path scales by
// 2^31 - 1 and truncates, which moves positive FLAC samples down one step).
bool AudioFileWriter::write (const float* const* channels, int n)
{
    // Float samples go out without rounding or clamping, so peaks above full scale survive.
    if (bits == SampleBits::float32)
        return writer->writeFromFloatArrays (channels, numChannels, n);

    constexpr int kChunk = 16384;
    // At 16 bits scale is 32768 and top 32767, so the valid steps run from -32768 to 32767.
    const double scale = std::ldexp (1.0, (int) bits - 1);
    const int top = (1 << ((int) bits - 1)) - 1;
    // One block of kChunk per channel, laid end to end. The size is the same on every call, so the
    // memory is reused.
    integers.resize ((size_t) (numChannels * kChunk));
    for (int start = 0; start < n; start += kChunk)
    {
        const int count = std::min (kChunk, n - start);
        for (int ch = 0; ch < numChannels; ++ch)
        {
            int* out = integers.data() + (size_t) (ch * kChunk);
            const float* in = channels[ch] + start;
            for (int i = 0; i < count; ++i)
            {
                // At 16 bits 0.5 becomes 16384, while 1.0 would be 32768 and is held at 32767;
                // -1.0 fits exactly.
                const int q = juce::jlimit (-top - 1, top, (int) std::lround ((double) in[i] * scale));
                // Moves the sample to the top bits: 16384 shifted by 16 is 1073741824, half of
                // 32-bit full scale. Shifting as unsigned keeps this well defined for negative
                // values.
                out[i] = (int) ((juce::uint32) q << (32 - (int) bits));
            }
            pointers[(size_t) ch] = out;
        }
        if (! writer->write (pointers.data(), count))
            return false;
    }
    return true;
}

// Writes a whole buffer in one go. Each early return leaves before commit, which is the step that
// completes the write.
bool writeAudioFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                     FileFormat format, SampleBits bits, juce::String& error)
{
    if (! canWrite (file, error))
        return false;
    PendingFile pending (file);
    AudioFileWriter writer;
    if (! writer.open (pending, sampleRate, audio.getNumChannels(), format, bits, error))
        return false;
    if (! writer.write (audio.getArrayOfReadPointers(), audio.getNumSamples()))
    {
        error = "cannot write " + file.getFullPathName() + " (disk full?)";
        return false;
    }
    // Must come before commit: the writer completes the file as it closes, and the temporary is
    // not whole until then.
    writer.close();
    return pending.commit (error);
}

} // namespace vl::cli
