#include "tools/Finishing.h"

#include "builder/NoteFormat.h"
#include "tools/Measurement.h"
#include "tools/Resampler.h"

#include <cmath>

namespace vl::cli
{

namespace
{
// Re-plans for a written peak over the ceiling, and how far under the excess
// each one aims.
constexpr int kMaxCorrections = 3;
constexpr double kCorrectionSlackDb = 0.005;
// How far off the target a written file may land before a note says so.
constexpr double kReachedLu = 0.1;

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
    // Every render writes the whole programme, so a correction's plan overwrites the grid's samples.
    result.output.setSize (programme->getNumChannels(), programme->getNumSamples());
    PlanStart start;
    while (true)
    {
        result.plan = planLoudness (source, target, start, into (result.output));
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

namespace
{
FinishingRecord recordOf (const FinishingTarget& asked, const LoudnessPlan& plan)
{
    return { asked, plan.solved, plan.limiter, plan.reduction, plan.inputLufs, plan.heavy, plan.gentleLufs };
}
} // namespace

bool deliverProgramme (const juce::AudioBuffer<float>& rendered, double sampleRate, const Delivery& delivery,
                       const MatchRequest& match, const FinishingRequest& request, DeliveredProgramme& result,
                       juce::String& error)
{
    result = {};
    result.outputRate = delivery.rateFor (sampleRate);
    juce::AudioBuffer<float> matched;
    if (match.wanted())
    {
        MatchRecord record;
        if (! matchProgramme (rendered, sampleRate, match, matched, record, error))
            return false;
        result.match = record;
    }
    const auto& programme = match.wanted() ? matched : rendered;

    if (request.target)
    {
        FinishedDelivery finished;
        if (! finishAndDeliver (programme, sampleRate, request.target->target, delivery, finished, error))
            return false;
        result.output = std::move (finished.output);
        result.measured = finished.measured;
        result.finishing = recordOf (*request.target, finished.plan);
    }
    else
    {
        if (request.replay)
        {
            result.finishing = request.replay;
            if (! deliverFinished (programme, sampleRate, request.replay->limiter, delivery, result.output, error,
                                   &result.finishing->reduction))
                return false;
        }
        else if (! deliver (programme, sampleRate, delivery, result.output, error))
        {
            return false;
        }
        result.measured = measureAudio (result.output, result.outputRate);
    }

    if (result.match && match.setup != nullptr)
        result.match->outputDistanceDb = tonalDistanceDb (matchAnalysisOf (result.output, result.outputRate).balance,
                                                          match.setup->reference.analysis.balance);
    return true;
}

juce::String finishingLine (const FinishingRecord& f, bool replayed)
{
    return "finishing: " + (replayed ? juce::String ("as the report gives it") : targetText (f.asked)) + ": gain "
         + notes::signedDb (f.limiter.gainDb) + ", limiter up to " + notes::plainDb (f.reduction.maxDb) + " ("
         + notes::plainDb (f.reduction.averageDb) + " on average)";
}

std::optional<juce::String> finishingNote (const FinishingRecord& f, const ProgrammeMeasurement& written)
{
    const auto ceiling = notes::x1 (f.asked.target.ceilingDb) + " dBTP";
    if (! f.solved)
        return "Nothing here is loud enough to measure: finishing only held the " + ceiling + " ceiling.";
    const bool reached = std::abs (written.lufsIntegrated - f.asked.target.lufs) <= kReachedLu;
    if (reached && ! f.heavy)
        return {};

    const auto target = notes::x1 (f.asked.target.lufs) + " LUFS";
    juce::String text = reached ? "Reaching " + target + " under " + ceiling
                                : "Finishing could not reach " + target + " under " + ceiling + " (it lands at "
                                      + notes::x1 (written.lufsIntegrated) + " LUFS), and";
    text << " took " << (f.heavy ? "heavy " : "") << "limiting: up to " << notes::plainDb (f.reduction.maxDb)
         << " of peak reduction (" << notes::plainDb (f.reduction.averageDb) << " on average), "
         << notes::plainDb (f.asked.target.ceilingDb - written.lufsIntegrated) << " from the loudness to the ceiling.";
    if (f.heavy)
        text << " A target of " << notes::x1 (f.gentleLufs) << " LUFS would not need it.";
    return text;
}

} // namespace vl::cli
