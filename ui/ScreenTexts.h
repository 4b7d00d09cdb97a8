#pragma once

#include "core/ParamSet.h"

#include <juce_core/juce_core.h>

// The screen's words and numbers: module names, page subtitles and value lines,
// built from the parameter values and readouts alone. Message thread.
namespace vl::ui
{

// "EQ", "DYNAMIC EQ", ... "CLIPPER" for module 0-8; empty outside.
juce::String moduleScreenName (int module);

// Number formats.
juce::String oneDecimal (double v);          // -14.2
juce::String wholeNumber (double v);         // nearest integer
juce::String hzOrOff (float hz);             // a frequency, or "off" at or below 20.5 Hz

// EQ: seven lines (HP, LS, bells 1-3, HS, LP).
juce::StringArray eqValueLines (const ParamSet& p);
// The text of an EQ node while dragging: frequency, and for tone bands the gain.
juce::String eqNodeStatus (const ParamSet& p, int node);

// DYNAMIC EQ: one line per band.
juce::StringArray dynEqValueLines (const ParamSet& p);
juce::String dynEqNodeStatus (const ParamSet& p, int band);

juce::String resonanceSubtitle (bool delta, int latencySamples, double sampleRate);
juce::String resonanceValueLine (const ParamSet& p, float largestReductionDb);

// "release 234 ms at 128 BPM", "release 300 ms" or "auto release".
juce::String busCompReleaseText (const ParamSet& p, double bpm);
juce::String busCompReadingLine (float readoutDb, float averageDb, float maximumDb);
juce::String busCompSettingsLine (const ParamSet& p, double bpm);

// MULTIBAND, band 0-2 (low, mid, high).
juce::String multibandBandName (int band);
juce::String multibandColumnCaption (float ratio, float reductionDb);
juce::String multibandValueLine (const ParamSet& p, int band);

juce::String transientSubtitle (const ParamSet& p);
juce::String transientValueLine (const ParamSet& p);

juce::String saturationSubtitle (const ParamSet& p);
juce::String saturationValueLine (const ParamSet& p);

juce::String stereoSubtitle (const ParamSet& p);
juce::String stereoValueLine (const ParamSet& p, float correlation);

juce::String clipperSubtitle (const ParamSet& p);

} // namespace vl::ui
