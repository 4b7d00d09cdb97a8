#include "tools/Delivery.h"

#include "tools/CommandLine.h"
#include "tools/Resampler.h"

#include <cmath>
#include <cstdint>

namespace vl::cli
{

namespace
{
juce::String bitsName (SampleBits bits)
{
    return bits == SampleBits::float32 ? "32f" : juce::String ((int) bits);
}

// Rounds to the grid of `bits`, clipping at full scale; with `dither`, adds
// triangular noise of +-1 step first (two uniform values, xorshift from a
// fixed seed: portable and the same on every run).
void quantise (juce::AudioBuffer<float>& audio, int bits, bool dither)
{
    const double scale = std::ldexp (1.0, bits - 1);
    const double top = scale - 1.0;
    uint64_t state = 0x9e3779b97f4a7c15ull;
    auto uniform = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double) (state >> 11) * 0x1.0p-53; // [0, 1)
    };

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const double noise = dither ? uniform() - uniform() : 0.0;
            const double q = std::round ((double) audio.getSample (ch, i) * scale + noise);
            audio.setSample (ch, i, (float) (std::clamp (q, -scale, top) / scale));
        }
}
} // namespace

juce::var Delivery::toVar() const
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("format", format == FileFormat::flac ? "flac" : "wav");
    o->setProperty ("bits", bitsName (bits));
    // Only a resampled delivery names its rate: replayed on another file, the
    // report keeps that file's own rate.
    if (sampleRate > 0.0)
        o->setProperty ("sampleRate", sampleRate);
    return juce::var (o);
}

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
    if (output.isNotEmpty() && outputExtension != result.extension())
    {
        error = output + ": " + (result.format == FileFormat::flac ? "FLAC" : "WAV") + " files end in " + result.extension();
        return false;
    }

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
    if (result.format == FileFormat::flac && result.bits == SampleBits::float32)
    {
        error = "FLAC holds 16 or 24 bits, not 32-bit float";
        return false;
    }

    if (const auto rate = cl.last ("--rate"); rate.isNotEmpty())
        result.sampleRate = parseIntOption ("--rate", rate, 8000, 384000);
    return true;
}

bool deliver (const juce::AudioBuffer<float>& audio, double sampleRate, const Delivery& delivery,
              juce::AudioBuffer<float>& result, juce::String& error)
{
    if (delivery.rateFor (sampleRate) != sampleRate)
    {
        if (! resample (audio, sampleRate, delivery.sampleRate, result, error))
            return false;
    }
    else
    {
        result.makeCopyOf (audio);
    }

    toSampleGrid (result, delivery);
    return true;
}

void toSampleGrid (juce::AudioBuffer<float>& audio, const Delivery& delivery)
{
    if (delivery.bits != SampleBits::float32)
        quantise (audio, (int) delivery.bits, delivery.bits == SampleBits::int16);
}

} // namespace vl::cli
