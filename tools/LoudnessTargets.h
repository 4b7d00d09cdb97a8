#pragma once

#include "core/LoudnessPlan.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vl::cli
{

struct CommandLine;

// A loudness and ceiling to finish a programme to, as the user asked for it.
struct FinishingTarget
{
    juce::String name; // a named target's, else empty
    LoudnessTarget target;
};

struct NamedTarget
{
    const char* name;
    double lufs, ceilingDb;
    const char* use;
};

// streaming, loud, dynamic and broadcast, for --target and its help.
const std::vector<NamedTarget>& namedTargets();

// The ranges a finishing target must lie in, and how far under the ceiling its loudness must stay.
constexpr double kMinTargetLufs = -40.0, kMaxTargetLufs = -5.0;
constexpr double kMinCeilingDb = -12.0, kMaxCeilingDb = 0.0;
constexpr double kMinHeadroomDb = 3.0;

// From --target NAME or --loudness LUFS and --ceiling dBTP (each on the
// settings grid): nothing unless one of them is given or `asked`; what is not
// given is -14 LUFS and -1 dBTP. Fails with one line on a value out of range,
// an unknown name, a name with numbers, or a loudness too near the ceiling.
std::optional<FinishingTarget> finishingTargetOrFail (const CommandLine& cl, bool asked = false);

// --loudness and --ceiling, each on the settings grid and checked against its
// range as above; nothing when not given.
std::optional<double> givenLoudnessOrFail (const CommandLine& cl);
std::optional<double> givenCeilingOrFail (const CommandLine& cl);

// Fails naming --loudness where the target's loudness lies less than
// kMinHeadroomDb under its ceiling (`ceilingName`: "the ceiling"), with `hint` after.
void checkHeadroomOrFail (const LoudnessTarget& target, const juce::String& ceilingName, const juce::String& hint = {});

// The failure where the chain to finish is a hand-off, naming the option that
// asked for finishing; `hint` says how to make it a self-master.
[[noreturn]] void failHandOffFinishing (const CommandLine& cl, const juce::String& hint);

// "-9.0 LUFS (loud) under -1.0 dBTP"
juce::String targetText (const FinishingTarget& t);

} // namespace vl::cli
