/*
 * Turns delivery options into a format, sample width and rate, and carries audio through push
 * stages into a pending output file. Stages are wired from the end back to the start, since each
 * takes the one after it. On the chain's side, output gain comes first, then any match filter,
 * then any resampling. On the file's side, integer formats are rounded before the samples are
 * measured and written. A try replaces the kept result only after its whole programme has played,
 * so an unsuccessful one leaves the previous file and measurements in place.
 */
#include "tools/Delivery.h"

#include "core/GainRamp.h"
#include "tools/CommandLine.h"
#include "tools/Resampler.h"

#include <cmath>
#include <cstdint>

namespace vl::cli
{

namespace
{
// Gives the spellings that --bits accepts, so the integer enumerators must keep their bit counts
// as values.
juce::String bitsName (SampleBits bits)
{
    return bits == SampleBits::float32 ? "32f" : juce::String ((int) bits);
}
} // namespace

juce::var Delivery::toVar() const
{
    // The juce::var built below holds this object by reference count, so it must not be deleted
    // here.
    auto* o = new juce::DynamicObject();
    o->setProperty ("format", format == FileFormat::flac ? "flac" : "wav");
    o->setProperty ("bits", bitsName (bits));
    // Only a resampled delivery names its rate: replayed on another file, the
    // report keeps that file's own rate.
    if (sampleRate > 0.0)
        o->setProperty ("sampleRate", sampleRate);
    return juce::var (o);
}

// Options are applied to result as they are read, so after a false return it may already be partly
// changed.
bool parseDelivery (const CommandLine& cl, const juce::String& output, Delivery& result, juce::String& error)
{
    const auto outputExtension = juce::File::createFileWithoutCheckingPath (output).getFileExtension().toLowerCase();
    if (const auto format = cl.last ("--format").trim().toLowerCase(); format.isNotEmpty())
    {
        if (format != "wav" && format != "flac")
        {
            error = "--format needs wav or flac, got '" + format + "'";
            return false;
        }
        result.format = format == "flac" ? FileFormat::flac : FileFormat::wav;
    }
    else if (outputExtension == ".flac")
    {
        result.format = FileFormat::flac;
    }
    // Checked once the format is settled: song.wav with --format flac is refused. A batch passes
    // an empty output and skips this.
    if (output.isNotEmpty() && outputExtension != result.extension())
    {
        error = output + ": " + (result.format == FileFormat::flac ? "FLAC" : "WAV") + " files end in " + result.extension();
        return false;
    }

    // Read before --bits, which therefore wins: --float --bits 16 gives 16 bits.
    if (cl.has ("--float"))
        result.bits = SampleBits::float32;
    if (const auto bits = cl.last ("--bits").trim().toLowerCase(); bits.isNotEmpty())
    {
        if (bits != "16" && bits != "24" && bits != "32f")
        {
            error = "--bits needs 16, 24 or 32f, got '" + bits + "'";
            return false;
        }
        result.bits = bits == "16" ? SampleBits::int16 : bits == "24" ? SampleBits::int24 : SampleBits::float32;
    }
    // Waits for both choices, because either may come from an option or from the values result
    // came in with.
    if (result.format == FileFormat::flac && result.bits == SampleBits::float32)
    {
        error = "FLAC holds 16 or 24 bits, not 32-bit float";
        return false;
    }

    if (const auto rate = cl.last ("--rate"); rate.isNotEmpty())
        result.sampleRate = parseIntOption ("--rate", rate, 8000, 384000);
    return true;
}

OutputGainStage::OutputGainStage (float outputDb, int channels, AudioStage& after)
    : AudioStage (&after), gain (dbToGain (outputDb)), fileChannels (channels)
{
}

bool OutputGainStage::push (const float* const* channels, int n)
{
    scaled.setSize (2, n, false, false, true);
    scaled.copyFrom (0, 0, channels[0], n);
    scaled.copyFrom (1, 0, channels[1], n);
    float* left = scaled.getWritePointer (0);
    float* right = scaled.getWritePointer (1);
    // The processor's own output gain, settled on its target.
    GainRamp output;
    // Starting on the target leaves the ramp no distance to glide, so the first sample already
    // gets the full gain.
    output.current = output.target = gain;
    output.apply (left, right, n);
    if (fileChannels == 1)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
    // For a mono file the mean is in channel 0, and the stages after this one are built for one
    // channel and leave the second pointer unread.
    return passOn (scaled.getArrayOfReadPointers(), n);
}

// The scale is the number of steps from zero to full scale. For 16 bits it is 32768 and top is
// 32767, so +1.0 is clipped to 32767/32768 while -1.0 is kept exactly. Float samples have no such
// grid, and deliver leaves this stage out for them.
QuantiseStage::QuantiseStage (SampleBits bits, int channels, AudioStage& after)
    : AudioStage (&after),
      scale (std::ldexp (1.0, (int) bits - 1)),
      top (scale - 1.0),
      dither (bits == SampleBits::int16),
      numChannels (channels)
{
}

// Two of these make triangular noise of +-1 step: xorshift from a fixed seed,
// portable and the same on every run.
double QuantiseStage::uniform() noexcept
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return (double) (state >> 11) * 0x1.0p-53; // [0, 1)
}

bool QuantiseStage::push (const float* const* channels, int n)
{
    rounded.setSize (numChannels, n, false, false, true);
    float* const* out = rounded.getArrayOfWritePointers();
    // Frames are the outer loop so that the noise is drawn in the same order however the audio is
    // cut into blocks.
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const double noise = dither ? uniform() - uniform() : 0.0;
            const double q = std::round ((double) channels[ch][i] * scale + noise);
            out[ch][i] = (float) (std::clamp (q, -scale, top) / scale);
        }
    return passOn (rounded.getArrayOfReadPointers(), n);
}

MeasureStage::MeasureStage (double sampleRate, int numChannels, AudioStage* after)
    : AudioStage (after), meter (sampleRate, numChannels)
{
}

bool MeasureStage::push (const float* const* channels, int n)
{
    meter.process (channels, n);
    return passOn (channels, n);
}

bool WriteStage::open (const PendingFile& file, double sampleRate, int numChannels, const Delivery& delivery)
{
    target = file.getTarget().getFullPathName();
    juce::String error;
    return writer.open (file, sampleRate, numChannels, delivery.format, delivery.bits, error) || fail (error);
}

bool WriteStage::push (const float* const* channels, int n)
{
    // Counted before the write, so the length is meaningful only when every push succeeded;
    // deliver reads it after that.
    written += n;
    return writer.write (channels, n) || fail ("cannot write " + target + " (disk full?)");
}

bool WriteStage::finish()
{
    writer.close(); // completes the header
    return true;
}

// Builds backwards from next, which must outlive these stages. The match filter runs at the
// chain's rate, ahead of the resampler; a delivery rate of 0 or one equal to the chain's adds no
// resampler.
ProgrammeStages::ProgrammeStages (const Delivery& delivery, const ChainOutput& chainOutput, float outputDb,
                                  const dsp::MatchCurve* curve, AudioStage& next)
{
    AudioStage* after = &next;
    if (const double rate = delivery.rateFor (chainOutput.sampleRate); rate != chainOutput.sampleRate)
    {
        resample = std::make_unique<ResampleStage> (chainOutput.sampleRate, rate, chainOutput.fileChannels, chainOutput.length, *after);
        after = resample.get();
    }
    if (curve != nullptr)
    {
        match = std::make_unique<MatchFilterStage> (*curve, chainOutput.sampleRate, chainOutput.fileChannels, *after);
        after = match.get();
    }
    gain = std::make_unique<OutputGainStage> (outputDb, chainOutput.fileChannels, *after);
}

OutputTries::OutputTries (const juce::File& t, const Delivery& d, double rate, int channels)
    : delivery (d), sampleRate (rate), numChannels (channels), target (t)
{
}

bool OutputTries::deliver (const Play& play, bool beside, juce::String& error)
{
    auto pending = std::make_unique<PendingFile> (target);
    WriteStage write;
    std::optional<MatchAnalysisStage> analysis;
    if (analyseWritten)
        analysis.emplace (sampleRate, numChannels, &write);
    // Measures what comes after rounding, so dither and clipping count towards the true peak that
    // finishing checks.
    MeasureStage measure (sampleRate, numChannels, analysis ? static_cast<AudioStage*> (&*analysis) : &write);
    AudioStage* head = &measure;
    std::unique_ptr<AudioStage> threaded, quantise;
    // The thread boundary lies between rounding and measuring: rounding stays with the caller,
    // while measuring, analysis and writing go beside it. Being declared after the stages it
    // feeds, the threaded stage is destroyed before them.
    if (beside)
    {
        threaded = std::make_unique<ThreadedStage> (numChannels, *head);
        head = threaded.get();
    }
    if (delivery.bits != SampleBits::float32)
    {
        // A new stage for each try restarts the dither from its seed, so an earlier try cannot
        // change the samples of a later one.
        quantise = std::make_unique<QuantiseStage> (delivery.bits, numChannels, *head);
        head = quantise.get();
    }
    if (! write.open (*pending, sampleRate, numChannels, delivery))
    {
        error = write.error();
        return false;
    }
    // The play function must also finish the stages, since the measurement, analysis and length
    // are read right after it.
    if (! play (*head, error))
        return false;
    written = std::move (pending);
    measured = measure.measurement();
    if (analysis)
        writtenAnalysis = analysis->analysis();
    length = write.getLength();
    return true;
}

} // namespace vl::cli
