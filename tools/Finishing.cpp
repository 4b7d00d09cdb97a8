#include "tools/Finishing.h"

#include "tools/Measurement.h"
#include "tools/Resampler.h"

namespace vl::cli
{

namespace
{
// Re-plans for a written peak over the ceiling, and how far under the excess
// each one aims.
constexpr int kMaxCorrections = 3;
constexpr double kCorrectionSlackDb = 0.005;

BufferSource sourceOf (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    return BufferSource (audio.getArrayOfReadPointers(), audio.getNumChannels(), audio.getNumSamples(), sampleRate);
}

// A sink that keeps the last render whole.
FinishedChunk into (juce::AudioBuffer<float>& finished)
{
    return [&finished] (const float* const* channels, int numChannels, int64_t position, int frames) {
        for (int ch = 0; ch < numChannels; ++ch)
            finished.copyFrom (ch, (int) position, channels[ch], frames);
    };
}
} // namespace

juce::AudioBuffer<float> finishedAudio (const juce::AudioBuffer<float>& atDeliveryRate, double sampleRate,
                                        const dsp::LimiterSettings& settings, LimiterReduction* reduction)
{
    juce::AudioBuffer<float> finished (atDeliveryRate.getNumChannels(), atDeliveryRate.getNumSamples());
    auto source = sourceOf (atDeliveryRate, sampleRate);
    const auto r = renderFinished (source, settings, into (finished));
    if (reduction != nullptr)
        *reduction = r;
    return finished;
}

bool finishAndDeliver (const juce::AudioBuffer<float>& rendered, double sampleRate, const LoudnessTarget& target,
                       const Delivery& delivery, FinishedDelivery& result, juce::String& error)
{
    result = {};
    result.outputRate = delivery.rateFor (sampleRate);
    juce::AudioBuffer<float> converted;
    if (result.outputRate != sampleRate && ! resample (rendered, sampleRate, result.outputRate, converted, error))
        return false;
    const auto& programme = result.outputRate != sampleRate ? converted : rendered;

    auto source = sourceOf (programme, result.outputRate);
    juce::AudioBuffer<float> finished (programme.getNumChannels(), programme.getNumSamples());
    PlanStart start;
    while (true)
    {
        result.plan = planLoudness (source, target, start, into (finished));
        result.output.makeCopyOf (finished);
        toSampleGrid (result.output, delivery);
        result.measured = measureAudio (result.output, result.outputRate);

        const double excess = result.measured.truePeakDb - target.ceilingDb;
        if (excess <= 0.0 || result.corrections == kMaxCorrections)
            return true;
        // The limiter's ceiling down by the excess, planned again from the gain and
        // slope found: the loudness moves only by what the deeper limiting takes.
        ++result.corrections;
        start.inputLufs = result.plan.inputLufs;
        start.gainDb = result.plan.limiter.gainDb;
        start.slope = result.plan.slope;
        start.marginDb = target.ceilingDb - result.plan.limiter.ceilingDb + excess + kCorrectionSlackDb;
    }
}

} // namespace vl::cli
