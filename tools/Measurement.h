#pragma once

#include "core/ProgrammeMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// The whole-file meter on the command line: measuring files and buffers, and
// the figures as text and JSON (vorlane meter, the master report).
namespace vl::cli
{

// The loudness that streaming players commonly normalise to.
constexpr float kNormaliserLufs = -14.0f;

ProgrammeMeasurement measureAudio (const juce::AudioBuffer<float>& audio, double sampleRate);

// Reads and measures a file (checked as openAudioFile does) chunk by chunk, so
// any length fits in memory; `progress` gets the fraction read. False with a reason.
bool measureFile (const juce::File& file, ProgrammeMeasurement& result, juce::String& error,
                  const std::function<void (double)>& progress = {});

// Measures the files as one programme, each after the one before with no gap
// (an album's tracks end to end): they must share one rate; a mono file counts
// as its one channel. False with a reason.
bool measureEndToEnd (const juce::Array<juce::File>& files, ProgrammeMeasurement& result, juce::String& error);

// The level change (dB, negative: down) of a player that normalises to -14 LUFS
// integrated; 0 when nothing passes the gates.
float normaliserGainDb (const ProgrammeMeasurement& m);
// "a -14 LUFS normaliser would turn this down 2.1 dB" and its other forms.
juce::String normaliserText (const ProgrammeMeasurement& m);

// One object: lufsIntegrated, loudnessRange, truePeakDb, truePeakDbPerChannel,
// samplePeakDb, maxMomentary, maxShortTerm, normaliserGainDb, seconds,
// sampleRate, channels.
juce::var toJson (const ProgrammeMeasurement& m);
// Aligned lines of the same figures, each ending in a newline.
juce::String toText (const ProgrammeMeasurement& m);

} // namespace vl::cli
