#pragma once

#include "core/LoudnessPlan.h"
#include "core/ProgrammeMeter.h"
#include "tools/Delivery.h"
#include "tools/LoudnessTargets.h"
#include "tools/MatchStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace vl::cli
{

// A finished programme as it is written: the loudness plan it was rendered
// with, the samples after the limiter and the delivery's grid and dither, and
// their whole-file measurement.
struct FinishedDelivery
{
    LoudnessPlan plan;
    juce::AudioBuffer<float> output;
    double outputRate = 0.0;
    ProgrammeMeasurement measured;
    // Plans made again with the limiter's ceiling lower, because the written
    // samples peaked over the target's ceiling (the dither's step, at most).
    int corrections = 0;
};

// The delivery stage with finishing. The chain's output is first converted to
// the delivery rate, so that the limiter works on the samples that will be
// written and no later filter can raise their peaks; then the loudness plan
// lands the whole programme on `target`, and the result goes to the delivery's
// grid with its dither and is measured. While the written true peak is over
// the ceiling, the limiter's ceiling comes down by the excess and the gain is
// planned again from where it was (at most three times). False with a reason
// when the rate conversion fails. Offline; allocates.
bool finishAndDeliver (const juce::AudioBuffer<float>& rendered, double sampleRate, const LoudnessTarget& target,
                       const Delivery& delivery, FinishedDelivery& result, juce::String& error);

// A plan replayed: the chain's output converted, limited with `settings` (a
// plan's `limiter`) and put on the grid as finishAndDeliver does it, so the
// same settings give the same file. False with a reason when the rate
// conversion fails.
bool deliverFinished (const juce::AudioBuffer<float>& rendered, double sampleRate, const dsp::LimiterSettings& settings,
                      const Delivery& delivery, juce::AudioBuffer<float>& result, juce::String& error,
                      LimiterReduction* reduction = nullptr);

// What finishing did to a master, as its report carries it: the target asked
// for and the plan's settings, which replay it.
struct FinishingRecord
{
    FinishingTarget asked;
    bool solved = false;          // false: nothing above the gates; the limiter held the ceiling at 0 dB
    dsp::LimiterSettings limiter; // on the settings grid
    LimiterReduction reduction;
    double inputLufs = -100.0;    // the chain's output, before finishing
    bool heavy = false;           // LoudnessPlan::heavy, and its gentler target
    double gentleLufs = 0.0;
};

// How a delivery finishes the chain's output: not at all, to a target by a
// new plan, or with a report's settings again (the target wins if both).
struct FinishingRequest
{
    std::optional<FinishingTarget> target;
    std::optional<FinishingRecord> replay;
};

// The programme as it is written, with its measurement and what finishing did.
struct DeliveredProgramme
{
    juce::AudioBuffer<float> output;
    double outputRate = 0.0;
    ProgrammeMeasurement measured;
    std::optional<MatchRecord> match;
    std::optional<FinishingRecord> finishing;
};

// The one delivery of the tool's commands: the chain's output through the
// reference match when `match` asks for one, then deliver(), finishAndDeliver()
// or deliverFinished() as `request` asks, then the whole-file measurement (and
// the written file's distance to the reference). False with a reason when the
// chain's output cannot be matched or the rate conversion fails.
bool deliverProgramme (const juce::AudioBuffer<float>& rendered, double sampleRate, const Delivery& delivery,
                       const MatchRequest& match, const FinishingRequest& request, DeliveredProgramme& result,
                       juce::String& error);

// "finishing: -9.0 LUFS (loud) under -1.0 dBTP: gain +7.6 dB, limiter up to 3.1 dB (0.4 dB on average)",
// or with "as the report gives it" for a replay.
juce::String finishingLine (const FinishingRecord& f, bool replayed);

// The note for heavy limiting (how much it took, and a target that would not
// need it) or for a target out of reach, when either applies.
std::optional<juce::String> finishingNote (const FinishingRecord& f, const ProgrammeMeasurement& written);

} // namespace vl::cli
