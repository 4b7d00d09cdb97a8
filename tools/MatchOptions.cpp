/*
 * Turns the match's command-line options into a percentage, an analysed reference and a finishing
 * target. The percentage is checked first, as it needs no audio; the setup then streams the
 * reference through its analysis and its meter, and the finishing target is taken from that
 * measurement, so the calls belong in this order. Values that had to be held to a range leave
 * notes in the setup.
 */
#include "tools/MatchOptions.h"

#include "builder/NoteFormat.h"
#include "tools/CommandLine.h"
#include "tools/Delivery.h"

#include <cmath>

namespace vl::cli
{

namespace
{
// The ceiling a match finishes under when the reference peaks higher.
constexpr double kMatchCeilingDb = -1.0;

juce::String db (double v) { return notes::x1 (v); }
} // namespace

std::optional<int> matchPercentOrFail (const CommandLine& cl)
{
    if (! cl.has ("--match") && cl.all ("--match").isEmpty())
        return {};
    if (cl.last ("--reference").isEmpty())
        failWith ("--match needs --reference REF: the file to match");
    if (cl.has ("--album"))
        failWith ("--match finishes at the reference's loudness and --album at the album's plan: give one of them");
    // A bare option counts as 100. A given 0 is still a value, distinct from the empty result that
    // means no match was asked for.
    return parseIntOption ("--match", cl.last ("--match", "100"), 0, 100);
}

MatchSetup matchSetupOrFail (const CommandLine& cl, AudioInput& reference, int percent, AudioInput* input)
{
    MatchSetup setup;
    setup.percent = percent;
    setup.reference.name = cl.last ("--reference");
    // The meter follows the analysis in one chain, so a single pass over the reference feeds both.
    // It is declared first because the analysis stage keeps a pointer to it.
    MeasureStage measure (reference.getSampleRate(), reference.getNumChannels());
    MatchAnalysisStage analysis (reference.getSampleRate(), reference.getNumChannels(), &measure);
    juce::String error;
    if (! streamInto (reference, analysis, error))
        failWith (error);
    setup.reference.analysis = analysis.analysis();
    if (const auto why = matchProblem (setup.reference.analysis); why.isNotEmpty())
        failWith (setup.reference.name + " " + why);
    setup.reference.measured = measure.measurement();
    if (input != nullptr)
    {
        // Only the input's tonal balance is kept, so no meter follows this stage.
        MatchAnalysisStage balance (input->getSampleRate(), input->getNumChannels());
        if (! streamInto (*input, balance, error))
            failWith (error);
        setup.input = balance.analysis().balance;
    }
    return setup;
}

std::optional<FinishingTarget> matchFinishingOrFail (const CommandLine& cl, int mode, MatchSetup& setup)
{
    const auto& reference = setup.reference.measured;
    if (mode == 0)
    {
        setup.notes.add ("The match moved the tone toward the reference only: a hand-off leaves its loudness ("
                         + db (reference.lufsIntegrated) + " LUFS) to the engineer.");
        return {};
    }

    if (cl.last ("--target").isNotEmpty()) // it names both
        return finishingTargetOrFail (cl);
    FinishingTarget result;
    auto& target = result.target;
    const auto ceiling = givenCeilingOrFail (cl);
    const double peak = onSettingsGrid (reference.truePeakDb);
    // The lower of -1 and the reference's peak: a peak of -0.3 gives -1, a peak of -2.4 gives
    // -2.4, as far as the ceiling's range allows. A given ceiling skips this choice.
    target.ceilingDb = ceiling.value_or (std::clamp (std::min (kMatchCeilingDb, peak), kMinCeilingDb, kMaxCeilingDb));
    if (! ceiling && peak < target.ceilingDb)
        setup.notes.add ("The reference peaks at " + db (peak) + " dBTP, under the lowest ceiling finishing holds: finished under "
                         + db (target.ceilingDb) + " dBTP.");
    // A loudness the user gives is checked and refused if it leaves too little headroom; one taken
    // from the reference is moved into range instead, with a note.
    if (const auto lufs = givenLoudnessOrFail (cl))
    {
        target.lufs = *lufs;
        checkHeadroomOrFail (target, ceiling ? "the ceiling" : "the reference's ceiling", ceiling ? "" : " (or give --ceiling)");
        return result;
    }

    const double highest = target.ceilingDb - kMinHeadroomDb;
    // A loudness that is not finite starts at the lowest target, so the clamp has nothing to move
    // and no note quotes it.
    const double lufs = std::isfinite (reference.lufsIntegrated) ? onSettingsGrid (reference.lufsIntegrated) : kMinTargetLufs;
    // With 3 dB of headroom a ceiling of -1 allows at most -4 LUFS, or kMaxTargetLufs if that is
    // lower. std::clamp needs its lower bound at or under its upper one, so keep that true when
    // changing these constants.
    target.lufs = std::clamp (lufs, kMinTargetLufs, std::min (kMaxTargetLufs, highest));
    if (target.lufs != lufs)
        setup.notes.add ("The reference measures " + db (lufs) + " LUFS, "
                         + (lufs < target.lufs ? juce::String ("quieter") : juce::String ("louder")) + " than finishing goes under "
                         + db (target.ceilingDb) + " dBTP: finished to " + db (target.lufs) + " LUFS.");
    return result;
}

} // namespace vl::cli
