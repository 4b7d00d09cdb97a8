/*
 * Runs audio through a ProgrammeMeter and turns its figures into text or JSON. The audio comes
 * from a buffer, one file, or several files in a row, and both file routes share one chunked
 * reading loop that takes the meter from outside. That lets a single meter carry on from one file
 * into the next. The count of NaN and infinite samples is kept beside the meter and added to the
 * result at the end.
 */
#include "tools/Measurement.h"

#include "tools/AudioFiles.h"

#include <cmath>

namespace vl::cli
{

namespace
{
constexpr int kReadChunk = 65536;

juce::String x1 (float v) { return juce::String (v, 1); }

juce::String durationText (double seconds)
{
    // Rounds to whole tenths before splitting, so a carry reaches the seconds and minutes: 59.96 s
    // becomes 600 tenths and reads 1:00.0, not 0:60.0.
    const auto tenths = (long long) std::llround (seconds * 10.0);
    return juce::String (tenths / 600) + ":" + juce::String ((tenths % 600) / 10).paddedLeft ('0', 2) + "."
         + juce::String (tenths % 10);
}
} // namespace

ProgrammeMeasurement measureAudio (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    ProgrammeMeter meter (sampleRate, audio.getNumChannels());
    meter.process (audio.getArrayOfReadPointers(), audio.getNumSamples());
    return meter.measurement();
}

namespace
{
// Feeds the whole of a file to `meter` in chunks; a mono file into the meter's
// first channel alone, so that it counts as BS.1770 counts a mono programme.
bool feedFile (juce::AudioFormatReader& reader, const juce::File& file, ProgrammeMeter& meter, juce::int64& nonFinite,
               juce::String& error, const std::function<void (double)>& progress)
{
    const int channels = (int) reader.numChannels;
    juce::AudioBuffer<float> chunk (channels, kReadChunk);
    // The loop hands the meter two pointers whatever the file holds. For a mono file the second
    // one points here, which matters when measureEndToEnd has built a stereo meter because another
    // file has two channels.
    const std::vector<float> silence ((size_t) kReadChunk, 0.0f);
    const float* fed[2] = { chunk.getReadPointer (0), channels > 1 ? chunk.getReadPointer (1) : silence.data() };
    for (juce::int64 start = 0; start < reader.lengthInSamples; start += kReadChunk)
    {
        // The last chunk is the remainder: 100000 samples are read as 65536 and then 34464. The
        // minimum is taken in 64 bits, since the samples left in a long file may not fit an int.
        const int n = (int) std::min ((juce::int64) kReadChunk, reader.lengthInSamples - start);
        if (! readFinite (reader, chunk, start, n, nonFinite))
        {
            error = "cannot read the audio of " + file.getFullPathName();
            return false;
        }
        meter.process (fed, n);
        if (progress)
            progress ((double) (start + n) / (double) reader.lengthInSamples);
    }
    return true;
}
} // namespace

bool measureFile (const juce::File& file, ProgrammeMeasurement& result, juce::String& error,
                  const std::function<void (double)>& progress)
{
    const auto reader = openAudioFile (file, error);
    if (reader == nullptr)
        return false;
    ProgrammeMeter meter (reader->sampleRate, (int) reader->numChannels);
    juce::int64 nonFinite = 0;
    if (! feedFile (*reader, file, meter, nonFinite, error, progress))
        return false;
    // Assigned after the whole file has been read, so a failed read leaves the caller's result
    // untouched. The count has to follow, because this assignment replaces the whole struct.
    result = meter.measurement();
    result.nonFiniteSamples = nonFinite;
    return true;
}

bool measureEndToEnd (const juce::Array<juce::File>& files, ProgrammeMeasurement& result, juce::String& error)
{
    // All files are opened before the first is measured: the meter needs the largest channel count
    // when it is built, and a file that won't open or has another rate is reported before any
    // audio is read.
    std::vector<std::unique_ptr<juce::AudioFormatReader>> readers;
    int channels = 1;
    for (const auto& file : files)
    {
        readers.push_back (openAudioFile (file, error));
        if (readers.back() == nullptr)
            return false;
        if (readers.back()->sampleRate != readers.front()->sampleRate)
        {
            error = file.getFullPathName() + " is not at the rate of the files before it";
            return false;
        }
        channels = std::max (channels, (int) readers.back()->numChannels);
    }
    if (readers.empty())
    {
        error = "no files to measure";
        return false;
    }
    ProgrammeMeter meter (readers.front()->sampleRate, channels);
    juce::int64 nonFinite = 0;
    // The meter is not reset between files, so its state runs on across the joins.
    for (int i = 0; i < files.size(); ++i)
        if (! feedFile (*readers[(size_t) i], files[i], meter, nonFinite, error, {}))
            return false;
    result = meter.measurement();
    result.nonFiniteSamples = nonFinite;
    return true;
}

float normaliserGainDb (const ProgrammeMeasurement& m)
{
    // A programme at -11.9 LUFS gives -14 + 11.9 = -2.1 dB, one at -20 LUFS gives +6 dB.
    return m.lufsIntegrated > LoudnessMeter::kNoReading ? kNormaliserLufs - m.lufsIntegrated : 0.0f;
}

juce::String normaliserText (const ProgrammeMeasurement& m)
{
    const juce::String normaliser = "a " + juce::String ((int) kNormaliserLufs) + " LUFS normaliser ";
    // Tested before the gain, which is 0 without a reading and would otherwise be reported as
    // "would leave this as it is".
    if (m.lufsIntegrated <= LoudnessMeter::kNoReading)
        return normaliser + "has nothing to go by: no loudness above the gates";
    const float gain = normaliserGainDb (m);
    // Below half of the last printed digit the text would say "0.0 dB".
    if (std::abs (gain) < 0.05f)
        return normaliser + "would leave this as it is";
    if (gain < 0.0f)
        return normaliser + "would turn this down " + x1 (-gain) + " dB";
    // Players that turn up either stop at the peaks or limit them: say where they would land.
    return normaliser + "would turn this up " + x1 (gain) + " dB, taking its peaks to " + x1 (m.truePeakDb + gain) + " dBTP";
}

juce::var toJson (const ProgrammeMeasurement& m)
{
    // The returned var holds a counted reference to the object and frees it with the last one, so
    // there is no delete here.
    auto* o = new juce::DynamicObject();
    o->setProperty ("lufsIntegrated", m.lufsIntegrated);
    o->setProperty ("loudnessRange", m.loudnessRange);
    o->setProperty ("truePeakDb", m.truePeakDb);
    juce::Array<juce::var> perChannel;
    for (int ch = 0; ch < m.numChannels; ++ch)
        perChannel.add (m.channelTruePeakDb[(size_t) ch]);
    o->setProperty ("truePeakDbPerChannel", perChannel);
    o->setProperty ("samplePeakDb", m.samplePeakDb);
    o->setProperty ("maxMomentary", m.maxMomentary);
    o->setProperty ("maxShortTerm", m.maxShortTerm);
    o->setProperty ("normaliserGainDb", normaliserGainDb (m));
    o->setProperty ("seconds", m.seconds);
    o->setProperty ("sampleRate", m.sampleRate);
    o->setProperty ("channels", m.numChannels);
    o->setProperty ("nonFiniteSamples", (juce::int64) m.nonFiniteSamples);
    return juce::var (o);
}

juce::String toText (const ProgrammeMeasurement& m)
{
    juce::String peaks;
    // For one channel this would only repeat the overall peak.
    if (m.numChannels == 2)
        peaks = "  (L " + x1 (m.channelTruePeakDb[0]) + ", R " + x1 (m.channelTruePeakDb[1]) + ")";

    juce::String t;
    t << "integrated       " << x1 (m.lufsIntegrated) << " LUFS\n"
      << "loudness range   " << x1 (m.loudnessRange) << " LU\n"
      << "true peak        " << x1 (m.truePeakDb) << " dBTP" << peaks << "\n"
      << "sample peak      " << x1 (m.samplePeakDb) << " dBFS\n"
      << "max momentary    " << x1 (m.maxMomentary) << " LUFS\n"
      << "max short-term   " << x1 (m.maxShortTerm) << " LUFS\n"
      << "length           " << durationText (m.seconds) << " at " << juce::String (m.sampleRate, 0) << " Hz, "
      << (m.numChannels == 1 ? "mono" : "stereo") << "\n";
    if (m.nonFiniteSamples > 0)
        t << "damaged          " << juce::String (m.nonFiniteSamples) << " samples NaN or infinite, measured as silence\n";
    t << normaliserText (m) << "\n";
    return t;
}

} // namespace vl::cli
