#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Pairs of a pre-master and a finished reference for `vorlane master --match`,
// as files, and the figures the match is judged by. The table program
// (vorlane_match_table) prints them for every pair; the tests assert the goals
// on a few.
namespace vl::test
{

// The music of a file: the tool's demo loop or one of the builder's test tracks.
enum class Music
{
    demo,
    loop,      // the builder's plain loop
    brightMix, // hats and a top-end tilt
    boomy,     // one bass note rings out
    wide,      // most of the mids and highs in side
    sparse     // plucks and hats over a pad, no kick or bass
};

// A tonal balance put on the music, as a mix or a master might have it.
enum class Tone
{
    plain,
    dark,      // -6 dB shelf above 3 kHz, +3 dB below 120 Hz
    bright,    // +6 dB shelf above 5 kHz, -2 dB at 300 Hz
    lowPassed, // 12 dB/octave above 6 kHz
    scooped,   // -6 dB bell at 800 Hz
    tiltDown,  // -1.5 dB per octave about 1 kHz
    tiltUp,    // +1.5 dB per octave about 1 kHz
    bump,      // a narrow +6 dB bell at 2 kHz (a third of an octave wide) and tiltUp
    bassHeavy, // +6 dB shelf below 100 Hz
    thin       // 12 dB/octave high-pass at 120 Hz
};

struct MatchPair
{
    const char* name;
    Music inputMusic;
    Tone inputTone;
    double inputRate;
    Music referenceMusic;
    Tone referenceTone;
    double referenceRate;
    double referenceLufs; // the reference is finished to it under -1 dBTP
};

// Every pair of the table: the demo and the test tracks, tilted, low-passed,
// scooped and brightened, at 44.1, 48 and 96 kHz, references at other rates,
// quieter and louder than the inputs.
const std::vector<MatchPair>& matchPairs();
const MatchPair& matchPair (const juce::String& name);

struct PairFiles
{
    juce::File input, reference;
};

// The pair's files in `folder`, `seconds` long: the input as a pre-master
// (its sample peak at -3 dBFS), the reference finished to its loudness, both
// 24-bit WAV. False with a reason.
bool writePair (const MatchPair& pair, const juce::File& folder, double seconds, PairFiles& files, juce::String& error);

struct PairFigures
{
    double inputDistanceDb = 0.0, outputDistanceDb = 0.0; // to the reference, as the 31-band measure takes it
    double monoHz = 0.0;                                  // the chain's mono frequency (0: none)
    double inputBesideMonoDb = 0.0, outputBesideMonoDb = 0.0; // the same with the side under monoHz left out
    double lufs = 0.0, referenceLufs = 0.0;               // of the written file and of the reference
    double truePeakDb = 0.0, ceilingDb = 0.0;             // of the written file; the report's ceiling
    double matchCpuMsPerSecond = 0.0;                     // of the match stage, per second of the input
    juce::String printed;                                 // what vorlane printed

    double cut() const { return 1.0 - outputDistanceDb / inputDistanceDb; }
    double cutBesideMono() const { return 1.0 - outputBesideMonoDb / inputBesideMonoDb; }
};

// Masters the pair's input with `vorlane master IN OUT --reference REF --mode
// self-master` plus `options` ("--match" and what else the run needs), then
// measures the files. The match stage's CPU is timed in-process on the input,
// as the tool runs it. False with a reason.
bool runPair (const PairFiles& files, const juce::File& output, const juce::StringArray& options, PairFigures& figures,
              juce::String& error);

} // namespace vl::test
