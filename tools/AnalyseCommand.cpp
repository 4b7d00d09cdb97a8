/*
 * Analyses one audio file as a live LISTEN capture would hear it and prints the result as text or
 * JSON. analyseCommand checks the options and opens the file, captureLikeListen gathers the chunks
 * that hold signal, and analyseTrack turns them into a TrackAnalysis that toJson or toText
 * renders. Since silence is left out, the durations checked here count signal, not time in the
 * file. Too little signal and an analysis that comes back invalid end in the same failure message.
 */
#include "analysis/AnalyseTrack.h"
#include "tools/AudioFiles.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"

#include <iostream>

namespace vl::cli
{

namespace
{
// The silence gate decides over this many samples at a time, about 10.7 ms at 48 kHz.
constexpr int kChunk = 512;
constexpr float kSilencePeak = 1.0e-4f; // -80 dBFS, the capture's silence gate
constexpr double kMinimumSeconds = 6.0;  // the shortest LISTEN capture that is analysed

// What LISTEN would record: from `fromSeconds` on, every 512-sample chunk whose
// peak exceeds -80 dBFS, until `seconds` of signal are held. Reads only as far
// as it needs.
ListenRequest captureLikeListen (AudioInput& input, double fromSeconds, double seconds)
{
    ListenRequest capture;
    capture.sampleRate = input.getSampleRate();
    // The capture's full length in samples per channel: 20 s at 44100 Hz is 882000.
    const int wanted = (int) (seconds * input.getSampleRate());
    // A mono file feeds channel 0 to both sides, so left and right come out identical.
    const int rightChannel = input.getNumChannels() > 1 ? 1 : 0;
    juce::AudioBuffer<float> chunk (input.getNumChannels(), kChunk);

    for (int start = (int) (fromSeconds * input.getSampleRate()); start < input.getLength(); start += kChunk)
    {
        // The smallest of a full chunk, what the file has left and what is still wanted, so no
        // read passes the end and the capture never overshoots. At 882000 wanted, 1722 full chunks
        // leave 336 samples for the last; after that n is 0 and the loop ends.
        const int n = std::min ({ kChunk, input.getLength() - start, wanted - (int) capture.left.size() });
        if (n <= 0)
            break;
        juce::String error;
        if (! input.read (chunk, start, n, error))
            failWith (error);
        // The louder channel decides for both, so signal on one side alone keeps the chunk. A peak
        // exactly at the gate counts as silence.
        const float peak = std::max (chunk.getMagnitude (0, 0, n), chunk.getMagnitude (rightChannel, 0, n));
        if (peak <= kSilencePeak)
            continue;
        // Kept chunks are joined without the gaps between them, and both sides grow by the same n,
        // so they stay equally long.
        capture.left.insert (capture.left.end(), chunk.getReadPointer (0), chunk.getReadPointer (0) + n);
        capture.right.insert (capture.right.end(), chunk.getReadPointer (rightChannel), chunk.getReadPointer (rightChannel) + n);
    }
    return capture;
}

// A count of zero gives an empty array, which is how a track without bass peaks appears in the
// JSON.
juce::var toVar (const float* values, int count)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < count; ++i)
        list.add (juce::var ((double) values[i]));
    return list;
}

juce::var toJson (const TrackAnalysis& a)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("lufsIntegrated", a.lufsIntegrated);
    o->setProperty ("loudnessRange", a.loudnessRange);
    o->setProperty ("truePeakDb", a.truePeakDb);
    o->setProperty ("samplePeakDb", a.samplePeakDb);
    o->setProperty ("maxMomentary", a.maxMomentary);
    o->setProperty ("plr", a.plr);
    o->setProperty ("bandLevel", toVar (a.bandLevel, kNumBands));
    o->setProperty ("bandSideToMid", toVar (a.bandSideToMid, kNumBands));
    o->setProperty ("bandCorrelation", toVar (a.bandCorrelation, kNumBands));
    o->setProperty ("bandP50", toVar (a.bandP50, kNumBands));
    o->setProperty ("bandP90", toVar (a.bandP90, kNumBands));
    o->setProperty ("bandP98", toVar (a.bandP98, kNumBands));
    o->setProperty ("bandRingP90", toVar (a.bandRingP90, kNumBands));
    // Only the first bassPeakCount entries are reported, here and in toText.
    o->setProperty ("bassPeakHz", toVar (a.bassPeakHz, a.bassPeakCount));
    o->setProperty ("bassPeakProminence", toVar (a.bassPeakProminence, a.bassPeakCount));
    o->setProperty ("bassPeakCount", a.bassPeakCount);
    o->setProperty ("lowCrest", a.lowCrest);
    o->setProperty ("highCrest", a.highCrest);
    o->setProperty ("envelopeFull", toVar (a.envelopeFull, kEnvelopePercentiles));
    o->setProperty ("envelopeAbove100", toVar (a.envelopeAbove100, kEnvelopePercentiles));
    o->setProperty ("seconds", a.seconds);
    o->setProperty ("sampleRate", a.sampleRate);
    // Always true in the printed JSON, because analyseCommand fails on an invalid record before it
    // gets here.
    o->setProperty ("valid", a.valid != 0);
    return juce::var (o);
}

juce::String fixed (float v, int decimals = 1) { return juce::String (v, decimals); }

juce::String toText (const TrackAnalysis& a)
{
    juce::String t;
    t << "seconds analysed   " << fixed (a.seconds) << " s at " << juce::String (a.sampleRate, 0) << " Hz\n"
      << "integrated         " << fixed (a.lufsIntegrated) << " LUFS\n"
      << "loudness range     " << fixed (a.loudnessRange) << " LU\n"
      << "max momentary      " << fixed (a.maxMomentary) << " LUFS\n"
      << "true peak          " << fixed (a.truePeakDb) << " dBTP\n"
      << "sample peak        " << fixed (a.samplePeakDb) << " dBFS\n"
      << "PLR                " << fixed (a.plr) << " dB\n"
      << "crest low / high   " << fixed (a.lowCrest) << " / " << fixed (a.highCrest) << " dB\n"
      << "bass peaks        ";
    // The loop below does not run for a count of zero, so this word fills the line instead.
    if (a.bassPeakCount == 0)
        t << " none";
    for (int i = 0; i < a.bassPeakCount; ++i)
        t << " " << fixed (a.bassPeakHz[i]) << " Hz (" << fixed (a.bassPeakProminence[i]) << " dB)";
    t << "\n\nband      level   side/mid  corr    p50    p90    p98   ring p90\n";
    for (int b = 0; b < kNumBands; ++b)
    {
        const float centre = kBandCentres[(size_t) b];
        // Centres from 1000 Hz up are shown in thousands, 2000 as "2.0k"; lower ones lose their
        // fraction.
        const auto name = centre >= 1000.0f ? juce::String (centre / 1000.0f, 1) + "k" : juce::String ((int) centre);
        // The heading above is spaced by hand to these column widths, so change the two together.
        t << name.paddedRight (' ', 8) << fixed (a.bandLevel[b]).paddedLeft (' ', 7) << fixed (a.bandSideToMid[b]).paddedLeft (' ', 10)
          << fixed (a.bandCorrelation[b], 2).paddedLeft (' ', 7) << fixed (a.bandP50[b]).paddedLeft (' ', 7)
          << fixed (a.bandP90[b]).paddedLeft (' ', 7) << fixed (a.bandP98[b]).paddedLeft (' ', 7)
          << fixed (a.bandRingP90[b]).paddedLeft (' ', 9) << "\n";
    }
    return t;
}

// Accepts lo and hi themselves. Only digits and points get through, so a sign or an exponent such
// as "-5" or "1e3" is refused before it is converted.
double parseSeconds (const juce::String& option, const juce::String& text, double lo, double hi)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.getDoubleValue() < lo || trimmed.getDoubleValue() > hi)
        failWith (option + " needs a number of seconds from " + juce::String (lo) + " to " + juce::String (hi) + ", got '" + text + "'");
    return trimmed.getDoubleValue();
}
} // namespace

void analyseCommand (const CommandLine& cl)
{
    if (cl.positional.size() != 1)
        failWith ("analyse needs one audio file (try vorlane analyse --help)");

    const double from = parseSeconds ("--from", cl.last ("--from", "0"), 0.0, 1.0e6);
    // The default is also the upper limit, and the lower limit is the least that is analysed, so a
    // shorter request fails here rather than after the capture.
    const double seconds = parseSeconds ("--seconds", cl.last ("--seconds", "20"), kMinimumSeconds, 20.0);

    auto input = openAudioOrFail (cl.positional[0]);
    const auto capture = captureLikeListen (input, from, seconds);
    // Seconds of signal kept, not of file read: 8 s that include 3 s of silent chunks give 5 and
    // are refused.
    const double captured = (double) capture.left.size() / input.getSampleRate();
    const auto record = captured >= kMinimumSeconds ? analyseTrack (capture, false) : TrackAnalysis {};
    if (! record.valid)
        failWith ("Not enough signal to listen to. Play the main part of the track for at least 6 seconds. ("
                  + juce::String (captured, 1) + " s of signal from " + juce::String (from, 1) + " s)");

    // The flag puts the whole JSON on one line.
    if (cl.has ("--json"))
        std::cout << juce::JSON::toString (toJson (record), true) << std::endl;
    else
        std::cout << toText (record);
}

} // namespace vl::cli
