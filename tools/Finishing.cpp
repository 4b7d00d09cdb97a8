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

// The chain's output at the delivery rate: `converted` when it had to be, else `rendered` itself.
const juce::AudioBuffer<float>* atDeliveryRate (const juce::AudioBuffer<float>& rendered, double sampleRate,
                                                const Delivery& delivery, juce::AudioBuffer<float>& converted,
                                                juce::String& error)
{
    const double rate = delivery.rateFor (sampleRate);
    if (rate == sampleRate)
        return &rendered;
    return resample (rendered, sampleRate, rate, converted, error) ? &converted : nullptr;
}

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

bool deliverFinished (const juce::AudioBuffer<float>& rendered, double sampleRate, const dsp::LimiterSettings& settings,
                      const Delivery& delivery, juce::AudioBuffer<float>& result, juce::String& error,
                      LimiterReduction* reduction)
{
    juce::AudioBuffer<float> converted;
    const auto* programme = atDeliveryRate (rendered, sampleRate, delivery, converted, error);
    if (programme == nullptr)
        return false;
    result.setSize (programme->getNumChannels(), programme->getNumSamples());
    auto source = sourceOf (*programme, delivery.rateFor (sampleRate));
    const auto r = renderFinished (source, settings, into (result));
    if (reduction != nullptr)
        *reduction = r;
    toSampleGrid (result, delivery);
    return true;
}

bool finishAndDeliver (const juce::AudioBuffer<float>& rendered, double sampleRate, const LoudnessTarget& target,
                       const Delivery& delivery, FinishedDelivery& result, juce::String& error)
{
    result = {};
    result.outputRate = delivery.rateFor (sampleRate);
    juce::AudioBuffer<float> converted;
    const auto* programme = atDeliveryRate (rendered, sampleRate, delivery, converted, error);
    if (programme == nullptr)
        return false;

    auto source = sourceOf (*programme, result.outputRate);
    juce::AudioBuffer<float> finished (programme->getNumChannels(), programme->getNumSamples());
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
