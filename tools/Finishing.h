#pragma once

#include "core/LoudnessPlan.h"
#include "core/ProgrammeMeter.h"
#include "tools/Delivery.h"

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

} // namespace vl::cli
