/*
 * Makes the audio for the match tests and judges the result from the files. A pair is synthesised
 * music run through tone filters: the input is only scaled to a fixed peak, while the reference
 * goes through the tool's own delivery and finishing to reach its loudness. The built executable
 * then masters the input in a child process, and the figures come from reading the written files
 * and the JSON report back. The files of a pair must therefore be written before a run can use
 * them.
 */
#include "tools/MatchPairs.h"

#include "support/ToolRuns.h"

#include "builder/TestTracks.h"
#include "dsp/Filters.h"
#include "tools/AudioFiles.h"
#include "tools/DemoTrack.h"
#include "tools/Finishing.h"
#include "tools/Measurement.h"

#include <ctime>

namespace vl::test
{

namespace
{
using namespace vl::dsp;

juce::AudioBuffer<float> music (Music m, double rate, double seconds)
{
    if (m == Music::demo)
        return cli::makeDemoTrack (rate, seconds);
    // Indexed by the enumerator's value, so the entries must keep the order of Music, and a new
    // enumerator needs an entry here or the lookup reads past the end. The demo never gets this
    // far.
    const TrackKind kinds[] = { TrackKind::balanced, TrackKind::balanced, TrackKind::bright,
                                TrackKind::boomy,    TrackKind::wide,     TrackKind::sparse };
    const auto track = makeTrack (kinds[(int) m], rate, seconds);
    // The left channel sets the length of both, so the right one must hold at least as many
    // samples.
    juce::AudioBuffer<float> audio (2, (int) track.left.size());
    audio.copyFrom (0, 0, track.left.data(), audio.getNumSamples());
    audio.copyFrom (1, 0, track.right.data(), audio.getNumSamples());
    return audio;
}

// Shelves a octave or two apart whose steps add up to about `dbPerOctave`, 0 dB near 1 kHz.
std::vector<Biquad> tilt (double dbPerOctave, double rate)
{
    const double step = 2.0 * dbPerOctave; // per two octaves
    // For 1.5 dB per octave the step is 3 dB: the three low shelves take up to 9 dB off the bottom
    // and the two high ones add up to 6 dB at the top. The corners nearest 1 kHz lie an octave to
    // either side of it. A negative slope swaps cut and boost.
    return { lowShelfMatched (500.0, -step, 0.5, rate), lowShelfMatched (125.0, -step, 0.5, rate),
             lowShelfMatched (31.0, -step, 0.5, rate), highShelfMatched (2000.0, step, 0.5, rate),
             highShelfMatched (8000.0, step, 0.5, rate) };
}

// The filters that give a tone, to be run one after another; an empty list leaves the music as it
// is.
std::vector<Biquad> sections (Tone tone, double rate)
{
    switch (tone)
    {
        case Tone::plain: return {};
        case Tone::dark: return { highShelfMatched (3000.0, -6.0, 0.7, rate), lowShelfMatched (120.0, 3.0, 0.7, rate) };
        case Tone::bright: return { highShelfMatched (5000.0, 6.0, 0.7, rate), peakMatched (300.0, -2.0, 0.8, rate) };
        case Tone::lowPassed: return { lowPass2Matched (6000.0, 0.707, rate) };
        case Tone::scooped: return { peakMatched (800.0, -6.0, 0.7, rate) };
        case Tone::tiltDown: return tilt (-1.5, rate);
        case Tone::tiltUp: return tilt (1.5, rate);
        case Tone::bump:
        {
            auto s = tilt (1.5, rate);
            // The Q follows from the width: 1 / (2^(1/6) - 2^(-1/6)) is about 4.3. It sits on top
            // of the upward tilt, so the reference differs from a plain input in both.
            s.push_back (peakMatched (2000.0, 6.0, 4.3, rate)); // a third of an octave at half height
            return s;
        }
        case Tone::bassHeavy: return { lowShelfMatched (100.0, 6.0, 0.7, rate) };
        case Tone::thin: return { highPass2Matched (120.0, 0.707, rate) };
    }
    return {};
}

// Runs the sections in series and in place: each filters what the one before it left in the
// buffer.
juce::AudioBuffer<float> toned (Music m, Tone tone, double rate, double seconds)
{
    auto audio = music (m, rate, seconds);
    for (const auto& section : sections (tone, rate))
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            // Fresh for each section and channel, so that no filter memory passes from left to
            // right or from one section to the next.
            BiquadState state;
            float* x = audio.getWritePointer (ch);
            for (int i = 0; i < audio.getNumSamples(); ++i)
                x[i] = (float) state.process (section, x[i]);
        }
    return audio;
}

bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, juce::String& error)
{
    return cli::writeAudioFile (file, audio, rate, cli::FileFormat::wav, cli::SampleBits::int24, error);
}

bool read (const juce::File& file, cli::AudioFile& audio, juce::String& error)
{
    return cli::readAudioFile (file, audio, error);
}

// Inputs, references and masters all go through this one analysis, which keeps their balances
// comparable.
MatchAnalysis analyse (const cli::AudioFile& file)
{
    return cli::matchAnalysisOf (file.audio, file.sampleRate);
}

// CPU seconds of what the match adds to a master: both files' analyses, the
// design and the filters over the input (standing in for the chain's output,
// the same length at the same rate), and the written file's balance.
double matchCpuSeconds (const cli::AudioFile& input, const cli::AudioFile& reference)
{
    const auto started = std::clock();
    cli::MatchSetup setup;
    setup.reference.analysis = analyse (reference);
    setup.input = analyse (input).balance;
    juce::AudioBuffer<float> matched;
    cli::MatchRecord record;
    juce::String error;
    cli::matchProgramme (input.audio, input.sampleRate, { &setup, {} }, matched, record, error);
    // The result is dropped: the call is here for the time it takes.
    cli::matchAnalysisOf (matched, input.sampleRate);
    return (double) (std::clock() - started) / CLOCKS_PER_SEC;
}
} // namespace

const std::vector<MatchPair>& matchPairs()
{
    // The name is the key matchPair looks up and also the stem of the file names; then come music,
    // tone and rate of the input, the same three of the reference, and the reference's loudness in
    // LUFS.
    static const std::vector<MatchPair> pairs {
        { "demo dark to plain, louder", Music::demo, Tone::dark, 48000.0, Music::demo, Tone::plain, 48000.0, -9.0 },
        { "demo plain to bright 44k", Music::demo, Tone::plain, 44100.0, Music::demo, Tone::bright, 44100.0, -11.0 },
        { "demo low-passed to plain 96k", Music::demo, Tone::lowPassed, 96000.0, Music::demo, Tone::plain, 96000.0, -10.0 },
        { "demo scooped to bright, ref 44k", Music::demo, Tone::scooped, 48000.0, Music::demo, Tone::bright, 44100.0, -12.0 },
        { "demo tilt and bump, quieter", Music::demo, Tone::plain, 48000.0, Music::demo, Tone::bump, 48000.0, -20.0 },
        { "loop tilted down to up, ref 96k", Music::loop, Tone::tiltDown, 48000.0, Music::loop, Tone::tiltUp, 96000.0, -9.0 },
        { "bright mix to loop 44k", Music::brightMix, Tone::plain, 44100.0, Music::loop, Tone::plain, 44100.0, -10.0 },
        { "boomy to loop", Music::boomy, Tone::plain, 48000.0, Music::loop, Tone::plain, 48000.0, -8.0 },
        { "wide to loop dark", Music::wide, Tone::plain, 48000.0, Music::loop, Tone::dark, 48000.0, -11.0 },
        { "loop bass-heavy to thin 96k", Music::loop, Tone::bassHeavy, 96000.0, Music::loop, Tone::thin, 96000.0, -10.0 },
        { "sparse bright to dark, ref 48k", Music::sparse, Tone::bright, 44100.0, Music::sparse, Tone::dark, 48000.0, -16.0 },
        { "demo to loop, other music", Music::demo, Tone::plain, 48000.0, Music::loop, Tone::bright, 48000.0, -9.0 },
    };
    return pairs;
}

// The reference returned stays valid for the whole run, as the table is static and built once.
// Names must match exactly.
const MatchPair& matchPair (const juce::String& name)
{
    for (const auto& p : matchPairs())
        if (name == p.name)
            return p;
    // An unknown name asserts in a debug build; elsewhere the caller gets the first pair.
    jassertfalse;
    return matchPairs().front();
}

bool writePair (const MatchPair& pair, const juce::File& folder, double seconds, PairFiles& files, juce::String& error)
{
    // Spaces and commas each become a hyphen, so "boomy to loop" gives boomy-to-loop-in.wav and
    // boomy-to-loop-ref.wav.
    const auto stem = juce::String (pair.name).replaceCharacters (" ,", "--");
    files = { folder.getChildFile (stem + "-in.wav"), folder.getChildFile (stem + "-ref.wav") };

    auto input = toned (pair.inputMusic, pair.inputTone, pair.inputRate, seconds);
    // Brings the peak to -3 dBFS: a peak of 0.5 gets a gain of about 0.708 / 0.5 = 1.42. The floor
    // keeps silence from dividing by zero.
    input.applyGain (juce::Decibels::decibelsToGain (-3.0f) / std::max (1.0e-6f, input.getMagnitude (0, input.getNumSamples())));
    if (! write (files.input, input, pair.inputRate, error))
        return false;

    const auto reference = toned (pair.referenceMusic, pair.referenceTone, pair.referenceRate, seconds);
    cli::OutputTries tries (files.reference, cli::Delivery {}, pair.referenceRate, reference.getNumChannels());
    // The lambda holds the buffer by reference, so the buffer must outlive the delivery below.
    cli::ChainPasses programme ([&reference] (cli::AudioStage& into, juce::String&) { return pushInBlocks (into, reference, 4096); },
                                files.reference, pair.referenceRate, false, false);
    const cli::FinishingRequest finishing { cli::FinishingTarget { {}, { pair.referenceLufs, -1.0 } }, {} };
    cli::DeliveryRecords records;
    // The order matters: the written try is only touched and committed once the delivery has
    // succeeded.
    return cli::deliverRender (programme, { pair.referenceRate, reference.getNumChannels(), reference.getNumSamples() }, 0.0f, {},
                               finishing, tries, records, {}, error)
        && tries.written->commit (error);
}

bool runPair (const PairFiles& files, const juce::File& output, const juce::StringArray& options, PairFigures& figures,
              juce::String& error)
{
    // Beside the output under the same name, out.wav giving out.json, where the tests look for it
    // too. Runs into one folder need different output names to keep their reports apart.
    const auto report = output.withFileExtension ("json");
    juce::StringArray arguments { VORLANE_EXECUTABLE, "master", files.input.getFullPathName(), output.getFullPathName(),
                                  "--reference", files.reference.getFullPathName(), "--mode", "self-master",
                                  "--report", report.getFullPathName() };
    // Neither --match nor a loudness is set above, so a caller can also make a master without the
    // match. The options go last, after the default --mode.
    arguments.addArray (options);
    juce::ChildProcess vorlane;
    if (! vorlane.start (arguments))
    {
        error = "cannot start vorlane";
        return false;
    }
    // Drains the output before waiting, since a child blocked on a full pipe would never exit. The
    // text is kept in the figures even when the run fails.
    figures.printed = vorlane.readAllProcessOutput();
    if (! vorlane.waitForProcessToFinish (300000) || vorlane.getExitCode() != 0)
    {
        error = "vorlane failed: " + figures.printed;
        return false;
    }

    cli::AudioFile input, written, reference;
    ProgrammeMeasurement out, ref;
    if (! read (files.input, input, error) || ! read (output, written, error) || ! read (files.reference, reference, error)
        || ! cli::measureFile (output, out, error) || ! cli::measureFile (files.reference, ref, error))
        return false;
    // Both distances are taken to this one balance, so they can be compared as before and after.
    const auto referenceBalance = analyse (reference).balance;
    figures.inputDistanceDb = tonalDistanceDb (analyse (input).balance, referenceBalance);
    figures.outputDistanceDb = tonalDistanceDb (analyse (written).balance, referenceBalance);
    figures.lufs = out.lufsIntegrated;
    figures.referenceLufs = ref.lufsIntegrated;
    figures.truePeakDb = out.truePeakDb;
    // The ceiling the tool reports having used, not a measurement; the true peak above is measured
    // from the file.
    figures.ceilingDb = juce::JSON::parse (report)["finishing"]["ceilingDb"];
    // Repeats the match's work in this process, apart from the child's run, and divides by the
    // input's length: 0.24 CPU seconds for a 12 s file gives 20 ms per second.
    figures.matchCpuMsPerSecond = 1000.0 * matchCpuSeconds (input, reference) / (input.audio.getNumSamples() / input.sampleRate);
    return true;
}

} // namespace vl::test
