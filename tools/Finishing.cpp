/*
 * Takes the chain's output to a written file, with or without loudness finishing, and words what
 * finishing did. Without finishing, the audio streams through the programme stages straight into
 * the output try. With it, the programme is first spooled at the delivery rate, because planning
 * reads it repeatedly, and the plan's last render is spooled too before it is delivered. The true
 * peak measured on the written samples feeds a new plan while it is over the ceiling. A new match
 * is designed in a pass of its own beforehand, because its curve must exist before the stages that
 * apply it.
 */
#include "tools/Finishing.h"

#include "builder/NoteFormat.h"
#include "tools/ChainOutputSpool.h"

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

// renderFinished into a stage, which is then finished.
bool renderFinishedInto (ProgrammeSource& programme, const dsp::LimiterSettings& settings, AudioStage& into,
                         LimiterReduction& reduction, juce::String& error)
{
    // The render callback returns nothing and so cannot stop the render. This flag keeps later
    // blocks from being pushed after one has failed, and keeps finish from running on an
    // incomplete file.
    bool pushed = true;
    reduction = renderFinished (programme, settings, [&] (const float* const* channels, int, int64_t, int frames) {
        pushed = pushed && into.push (channels, frames);
    });
    if (pushed && into.finish())
        return true;
    error = into.error();
    return false;
}

// Plans the gain, keeping each of the planner's renders over the one before
// (the last is the plan's), then delivers the kept render through `tries`.
bool planAndDeliver (ProgrammeSource& programme, const LoudnessTarget& target, const PlanStart& start, OutputTries& tries,
                     LoudnessPlan& plan, juce::String& error)
{
    // Keeping the planner's last render saves limiting the programme once more just to deliver it.
    ChainOutputSpool renders (tries.getTarget(), programme.numChannels(), programme.sampleRate());
    plan = planLoudness (programme, target, start, [&renders] (const float* const* channels, int, int64_t position, int frames) {
        // Position 0 marks the start of another render, which discards the one before. Without the
        // restart, the renders would be joined end to end.
        if (position == 0)
            renders.restart();
        renders.push (channels, frames);
    });
    if (! renders.finish())
    {
        error = renders.error();
        return false;
    }
    // The replay runs on this thread while measuring and writing go on beside it.
    return tries.deliver ([&renders] (AudioStage& into, juce::String& why) { return renders.replay (into, {}, why); }, true, error);
}

// Filled by position, so the order here must follow the fields of FinishingRecord.
FinishingRecord recordOf (const FinishingTarget& asked, const LoudnessPlan& plan)
{
    return { asked, plan.solved, plan.limiter, plan.reduction, plan.inputLufs, plan.heavy, plan.gentleLufs, plan.bound };
}
} // namespace

// Makes a single pass with no plan and no peak correction: the settings of a finished plan already
// include any ceiling lowered by corrections.
bool deliverFinished (ProgrammeSource& programme, const dsp::LimiterSettings& settings, OutputTries& tries,
                      LimiterReduction& reduction, juce::String& error)
{
    return tries.deliver ([&] (AudioStage& into, juce::String& why) { return renderFinishedInto (programme, settings, into, reduction, why); },
                          true, error);
}

// Each round plans, delivers a complete try and measures it, so three corrections can mean four
// written tries, of which the last is kept.
bool finishAndDeliver (ProgrammeSource& programme, const LoudnessTarget& target, OutputTries& tries,
                       FinishedDelivery& result, juce::String& error)
{
    result = {};
    PlanStart start;
    while (true)
    {
        if (! planAndDeliver (programme, target, start, tries, result.plan, error))
            return false;
        result.measured = tries.measured;

        const double excess = result.measured.truePeakDb - target.ceilingDb;
        // After the last correction the try is accepted even if its peak is still over the
        // ceiling.
        if (excess <= 0.0 || result.corrections == kMaxCorrections)
            return true;
        // The limiter's ceiling down by the excess, planned again from the gain and
        // slope found: the loudness moves only by what the deeper limiting takes.
        ++result.corrections;
        start.inputLufs = result.plan.inputLufs;
        start.gainDb = result.plan.limiter.gainDb;
        start.slope = result.plan.slope;
        // The margin is counted from the target's ceiling, so it includes what earlier rounds took
        // off. With a target of -1.0, a limiter ceiling of -1.03 and a written peak of -0.99, it
        // becomes 0.03 + 0.01 + 0.005 = 0.045 dB.
        start.marginDb = target.ceilingDb - result.plan.limiter.ceilingDb + excess + kCorrectionSlackDb;
    }
}

// A new match plays the chain twice, so the chain must be able to run again from the start. On
// false, nothing in tries should be committed, even if a try was kept.
bool deliverRender (ChainPasses& chain, const ProgrammeStages::ChainOutput& chainOutput, float outputDb,
                    const MatchRequest& match, const FinishingRequest& finishing, OutputTries& tries,
                    DeliveryRecords& records, const std::function<void (double)>& progress, juce::String& error)
{
    records = {};
    std::optional<MatchAnalysis> chainAnalysis;
    // A replayed match brings its own curve and needs no analysis. For a new one, the pass
    // includes the output gain, so the analysis hears the same level and channel count that the
    // match filter will get.
    if (match.setup != nullptr && ! match.replay)
    {
        MatchAnalysisStage analysis (chainOutput.sampleRate, chainOutput.fileChannels);
        OutputGainStage gain (outputDb, chainOutput.fileChannels, analysis);
        if (! chain.play (gain, progress, error))
            return false;
        chainAnalysis = analysis.analysis();
    }
    if (match.wanted())
    {
        records.match.emplace();
        if (! recordMatch (match, chainAnalysis ? &*chainAnalysis : nullptr, *records.match, error))
            return false;
    }
    // Points into records, so the match record must stay in place while the stages run.
    const dsp::MatchCurve* curve = records.match ? &records.match->curve : nullptr;
    tries.analyseWritten = match.setup != nullptr;

    bool delivered = false;
    if (! finishing.target && ! finishing.replay)
    {
        delivered = tries.deliver (
            [&] (AudioStage& into, juce::String& why) {
                // Built inside the callback because the stage it feeds exists only once deliver
                // has set up the try.
                ProgrammeStages programme (tries.delivery, chainOutput, outputDb, curve, into);
                return chain.play (programme.input(), progress, why);
            },
            false, error);
    }
    else
    {
        // The spool sits after the rate conversion, hence the delivery's rate here and not the
        // chain's.
        ChainOutputSpool spool (tries.getTarget(), tries.numChannels, tries.sampleRate);
        ProgrammeStages programme (tries.delivery, chainOutput, outputDb, curve, spool);
        if (! chain.play (programme.input(), progress, error))
            return false;
        ChainOutputSpool::Reader reader (spool);
        if (finishing.target)
        {
            FinishedDelivery finished;
            delivered = finishAndDeliver (reader, finishing.target->target, tries, finished, error);
            // Recorded even when delivery failed; the record counts only if this function returns
            // true.
            records.finishing = recordOf (*finishing.target, finished.plan);
        }
        else
        {
            // The copy keeps the report's target and settings, while its reduction is overwritten
            // by what this render measures.
            records.finishing = finishing.replay;
            delivered = deliverFinished (reader, finishing.replay->limiter, tries, records.finishing->reduction, error);
        }
        // Checked whatever delivered says: the passes read through the reader, and a failed read
        // could still end in a complete-looking file made from wrong audio.
        if (reader.hasFailed())
        {
            error = "cannot read back the temporary file beside " + tries.getTarget().getFullPathName();
            return false;
        }
    }
    // Compares the samples as written, after any limiting and rounding, so it needs a successful
    // try and its analysis.
    if (delivered && records.match && match.setup != nullptr)
        records.match->outputDistanceDb = tonalDistanceDb (tries.writtenAnalysis.balance, match.setup->reference.analysis.balance);
    return delivered;
}

juce::String finishingLine (const FinishingRecord& f, bool replayed)
{
    return "finishing: " + (replayed ? juce::String ("as the report gives it") : targetText (f.asked)) + ": gain "
         + notes::signedDb (f.limiter.gainDb) + ", limiter up to " + notes::plainDb (f.reduction.maxDb) + " ("
         + notes::plainDb (f.reduction.averageDb) + " on average)";
}

namespace
{
// Why a plan stopped under its target: ", where more gain makes it no louder".
juce::String heldBy (PlanBound bound)
{
    switch (bound)
    {
        case PlanBound::gain: return ", with the most gain finishing gives (" + notes::signedDb (kMaxPlanGainDb) + ")";
        case PlanBound::averageReduction:
            return ", where more gain would take over " + notes::plainDb (kMaxAverageReductionDb) + " of limiting on average";
        case PlanBound::peakReduction: return ", where more gain would take over " + notes::plainDb (kMaxPeakReductionDb) + " off the peaks";
        case PlanBound::noLouder: return ", where more gain makes it no louder";
        // Adds nothing, so the note's sentence ends at the LUFS figure.
        case PlanBound::none: break;
    }
    return {};
}
} // namespace

std::optional<juce::String> finishingNote (const FinishingRecord& f, const ProgrammeMeasurement& written)
{
    const auto ceiling = notes::x1 (f.asked.target.ceilingDb) + " dBTP";
    if (! f.solved)
        return "Nothing here is loud enough to measure: finishing only held the " + ceiling + " ceiling.";
    // Judged on the written file and not on the plan: for a target of -9.0 LUFS, -9.08 counts as
    // reached and -9.12 does not.
    const bool reached = std::abs (written.lufsIntegrated - f.asked.target.lufs) <= kReachedLu;
    if (reached && ! f.heavy)
        return {};

    const auto target = notes::x1 (f.asked.target.lufs) + " LUFS";
    // Begins in mid-sentence because both branches below put their own words before it. The last
    // figure is the ceiling minus the loudness: -1.0 dBTP and -9.0 LUFS give 8 dB.
    const auto limiting = "limiting: up to " + notes::plainDb (f.reduction.maxDb) + " of peak reduction ("
                        + notes::plainDb (f.reduction.averageDb) + " on average), "
                        + notes::plainDb (f.asked.target.ceilingDb - written.lufsIntegrated) + " from the loudness to the ceiling.";
    juce::String text;
    // A reached target gets this far only with heavy limiting, so the word is fixed here but
    // conditional in the other branch.
    if (reached)
        text << "Reaching " << target << " under " << ceiling << " took heavy " << limiting;
    else
    {
        text << "Finishing could not reach " << target << " under " << ceiling << ": it lands at "
             << notes::x1 (written.lufsIntegrated) << " LUFS" << heldBy (f.bound) << ".";
        // A quiet result held back without any limiting has no reduction to report.
        if (f.reduction.maxDb > 0.0)
            text << " It took " << (f.heavy ? "heavy " : "") << limiting;
    }
    if (f.heavy)
        text << " A target of " << notes::x1 (f.gentleLufs) << " LUFS would not need it.";
    return text;
}

} // namespace vl::cli
