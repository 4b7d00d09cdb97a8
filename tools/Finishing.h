#pragma once

#include "core/LoudnessPlan.h"
#include "core/ProgrammeMeter.h"
#include "tools/ChainOutputSpool.h"
#include "tools/Delivery.h"
#include "tools/LoudnessTargets.h"
#include "tools/MatchStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace vl::cli
{

// What the finishing stage did: the loudness plan it rendered with and the
// whole-file measurement of the samples written.
struct FinishedDelivery
{
    LoudnessPlan plan;
    ProgrammeMeasurement measured;
    // Plans made again with the limiter's ceiling lower, because the written
    // samples peaked over the target's ceiling (the dither's step, at most).
    int corrections = 0;
};

// The finishing stage over the programme at the delivery rate (the chain's
// output after OUTPUT and the rate conversion, read as often as the plan
// needs), so that the limiter works on the samples that will be written and
// no later filter can raise their peaks: the loudness plan lands the whole
// programme on `target`, and the plan's render goes through `tries` to the
// delivery's grid with its dither, is measured and written. While the written
// true peak is over the ceiling, the limiter's ceiling comes down by the
// excess and the gain is planned again from where it was (at most three
// times). False with a reason. Offline; allocates.
bool finishAndDeliver (ProgrammeSource& programme, const LoudnessTarget& target, OutputTries& tries,
                       FinishedDelivery& result, juce::String& error);

// A plan replayed: the programme limited with `settings` (a plan's `limiter`)
// into `tries` as finishAndDeliver does it, so the same settings give the same
// file. False with a reason.
bool deliverFinished (ProgrammeSource& programme, const dsp::LimiterSettings& settings, OutputTries& tries,
                      LimiterReduction& reduction, juce::String& error);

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
    PlanBound bound = PlanBound::none; // what held the plan under the target, if anything
};

// How a delivery finishes the chain's output: not at all, to a target by a
// new plan, or with a report's settings again (the target wins if both).
struct FinishingRequest
{
    std::optional<FinishingTarget> target;
    std::optional<FinishingRecord> replay;
};

// What a delivery did on its way: the match and the finishing, when it made them.
struct DeliveryRecords
{
    std::optional<MatchRecord> match;
    std::optional<FinishingRecord> finishing;
};

// The one delivery of the tool's commands, from the chain's output (`chain`,
// two channels at the input's rate before OUTPUT) on: OUTPUT's gain, the
// reference match when `match` asks for one (a new design first takes a pass
// of its own over the chain's output, to analyse it), the rate conversion,
// then either the file's stages in the same pass or, to finish as `finishing`
// asks, a spool of the programme at the delivery rate beside the output and
// the finishing stage's passes over it; with a match toward a reference, the
// written file's distance to it. False with a reason.
bool deliverRender (ChainPasses& chain, const ProgrammeStages::ChainOutput& chainOutput, float outputDb,
                    const MatchRequest& match, const FinishingRequest& finishing, OutputTries& tries,
                    DeliveryRecords& records, const std::function<void (double)>& progress, juce::String& error);

// "finishing: -9.0 LUFS (loud) under -1.0 dBTP: gain +7.6 dB, limiter up to 3.1 dB (0.4 dB on average)",
// or with "as the report gives it" for a replay.
juce::String finishingLine (const FinishingRecord& f, bool replayed);

// The note for heavy limiting (how much it took, and a target that would not
// need it) or for a target out of reach (where it landed, and what held it
// there), when either applies.
std::optional<juce::String> finishingNote (const FinishingRecord& f, const ProgrammeMeasurement& written);

} // namespace vl::cli
