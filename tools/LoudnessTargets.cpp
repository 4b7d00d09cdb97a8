/*
 * Turns the finishing options into one checked loudness and ceiling. A name is looked up in a
 * fixed table; numbers go through one shared parse, grid and range step, and a missing one keeps
 * the default already in FinishingTarget. The headroom is tested last, when both values are known.
 * A failure ends in failWith, which does not return, so the code after a check may rely on it.
 */
#include "tools/LoudnessTargets.h"

#include "builder/NoteFormat.h"
#include "tools/CommandLine.h"

namespace vl::cli
{

namespace
{
// The options that ask for finishing, in the order a refusal names them.
const juce::StringArray kFinishingOptions { "--loudness", "--ceiling", "--target", "--album" };

// A plain decimal number ("-14", "-0.5"), on the settings grid, within [lo, hi].
std::optional<double> numberWithin (const juce::String& text, double lo, double hi)
{
    const auto t = text.trim();
    const auto digits = t.startsWithChar ('-') || t.startsWithChar ('+') ? t.substring (1) : t;
    // After one optional sign only digits and a single dot may remain, so "1e3", "--5" and "-14dB"
    // are refused here; getDoubleValue alone would read a leading number and drop the rest.
    if (digits.isEmpty() || ! digits.containsOnly ("0123456789.") || ! digits.containsAnyOf ("0123456789")
        || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.') || digits.length() > 12)
        return {};
    // Rounded before the range test, so the value tested is the very value returned.
    const double v = onSettingsGrid (t.getDoubleValue());
    if (v < lo || v > hi)
        return {};
    return v;
}

juce::String shortDb (double v) { return notes::shortest (v); }

// The option's number, or nothing when it is not given; fails naming the range.
std::optional<double> valueOrFail (const CommandLine& cl, const juce::String& option, const juce::String& what, double lo,
                                   double hi, const juce::String& unit)
{
    const auto text = cl.last (option);
    if (text.isEmpty())
        return {};
    const auto v = numberWithin (text, lo, hi);
    if (! v)
        failWith (option + " needs " + what + " from " + shortDb (lo) + " to " + shortDb (hi) + " " + unit + ", got '" + text + "'");
    return v;
}
} // namespace

std::optional<double> givenLoudnessOrFail (const CommandLine& cl)
{
    return valueOrFail (cl, "--loudness", "a loudness", kMinTargetLufs, kMaxTargetLufs, "LUFS");
}

std::optional<double> givenCeilingOrFail (const CommandLine& cl)
{
    return valueOrFail (cl, "--ceiling", "a true peak", kMinCeilingDb, kMaxCeilingDb, "dBTP");
}

const std::vector<NamedTarget>& namedTargets()
{
    static const std::vector<NamedTarget> targets {
        { "streaming", -14.0, -1.0, "where streaming players normalise" },
        { "loud", -9.0, -1.0, "club and loud electronic releases" },
        { "dynamic", -16.0, -1.0, "quieter, more open masters" },
        { "broadcast", -23.0, -1.0, "EBU R128" },
    };
    return targets;
}

std::optional<FinishingTarget> finishingTargetOrFail (const CommandLine& cl, bool asked)
{
    const auto name = cl.last ("--target").trim();
    const bool numbers = cl.last ("--loudness").isNotEmpty() || cl.last ("--ceiling").isNotEmpty();
    if (! asked && name.isEmpty() && ! numbers)
        return {};

    FinishingTarget result;
    if (name.isNotEmpty())
    {
        juce::StringArray known;
        for (const auto& t : namedTargets())
        {
            known.add (t.name);
            // Takes the table's spelling, so "LOUD" is reported as "loud". The loop runs on after
            // a hit; without one, `known` then lists every name.
            if (name.equalsIgnoreCase (t.name))
                result = { t.name, { t.lufs, t.ceilingDb } };
        }
        if (result.name.isEmpty())
            failWith ("--target: unknown target '" + name + "'; choose one of " + known.joinIntoString (", "));
        if (numbers)
            failWith ("--target " + result.name + " sets the loudness and the ceiling: give it or --loudness and --ceiling, not both");
        // Named targets skip the headroom check, so a table row must keep it by itself: the
        // tightest, loud, has -1 - (-9) = 8 dB.
        return result;
    }

    result.target.lufs = givenLoudnessOrFail (cl).value_or (result.target.lufs);
    result.target.ceilingDb = givenCeilingOrFail (cl).value_or (result.target.ceilingDb);
    // Needs both values: -5 LUFS passes under -1 dBTP with 4 dB, but fails under -3 dBTP with 2
    // dB.
    checkHeadroomOrFail (result.target, "the ceiling");
    return result;
}

void checkHeadroomOrFail (const LoudnessTarget& target, const juce::String& ceilingName, const juce::String& hint)
{
    const double headroom = target.ceilingDb - target.lufs;
    // Exactly kMinHeadroomDb still passes.
    if (headroom < kMinHeadroomDb)
        failWith ("--loudness " + shortDb (target.lufs) + " LUFS is " + shortDb (headroom) + " dB under " + ceilingName + " of "
                  + shortDb (target.ceilingDb) + " dBTP: leave at least " + shortDb (kMinHeadroomDb) + " dB" + hint);
}

void failHandOffFinishing (const CommandLine& cl, const juce::String& hint)
{
    // The last entry stands when the loop finds none, so the message still names an option.
    juce::String option = kFinishingOptions[kFinishingOptions.size() - 1];
    // Both lookups are needed: --album is a flag, the others carry values.
    for (const auto& o : kFinishingOptions)
        if (cl.all (o).size() > 0 || cl.has (o))
        {
            option = o;
            break;
        }
    failWith (option + " finishes a self-master: a hand-off leaves limiting to the engineer (" + hint + ")");
}

juce::String targetText (const FinishingTarget& t)
{
    return notes::x1 (t.target.lufs) + " LUFS" + (t.name.isEmpty() ? juce::String() : " (" + t.name + ")") + " under "
         + notes::x1 (t.target.ceilingDb) + " dBTP";
}

} // namespace vl::cli
