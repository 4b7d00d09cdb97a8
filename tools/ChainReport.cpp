/*
 * Turns a finished master into a JSON report, and turns such a report, or a plain list of
 * parameters, back into settings for a render. Writing builds one object from small helpers, one
 * for each nested section. Reading goes the other way: the parameters come first, then each
 * optional section is parsed into a local value and stored only if it passes its checks. The
 * writing and reading helpers share key names and the table of bound names, so a key changed on
 * one side must change on the other.
 */
#include "tools/ChainReport.h"

#include "core/ParamTable.h"
#include "core/Version.h"
#include "tools/Measurement.h"
#include "tools/ParamArguments.h"
#include "tools/Tempo.h"

namespace vl::cli
{

namespace
{
// Far above any real report; a larger file is not one.
constexpr juce::int64 kMaxReportBytes = 4 << 20;
// A plan's limiter ceiling lies under its target's by the few thousandths of a
// dB that a written peak over it cost; a report beyond this is not one.
constexpr double kMaxCeilingCorrectionDb = 1.0;

// Keyed by the table's row id, which is what readParameterFile() passes on to settingFromJson() as
// it walks the properties.
juce::var parametersOf (const ParamSet& parameters)
{
    auto* all = new juce::DynamicObject();
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& row = kParameterTable[(size_t) i];
        auto* p = new juce::DynamicObject();
        p->setProperty ("value", parameters.get (i));
        p->setProperty ("text", displayText (row, parameters.get (i)));
        all->setProperty (row.id, juce::var (p));
    }
    return juce::var (all);
}

// Goes through text so that parseOrder() makes all the checks: [2, 0, 1] is handed over as
// "2,0,1". Anything but an array becomes an empty string, which is left to parseOrder() to judge.
bool orderFrom (const juce::var& list, ChainOrder& order, juce::String& error)
{
    juce::StringArray indices;
    if (const auto* items = list.getArray())
        for (const auto& item : *items)
            indices.add (item.toString());
    return parseOrder (indices.joinIntoString (","), order, error);
}

bool deliveryFrom (const juce::var& v, Delivery& delivery, juce::String& error)
{
    const auto format = v["format"].toString(), bits = v["bits"].toString();
    // A section that is not an object, or lacks a key, gives empty strings and is refused here
    // too.
    if ((format != "wav" && format != "flac") || (bits != "16" && bits != "24" && bits != "32f"))
    {
        error = "its delivery is not one vorlane writes";
        return false;
    }
    delivery.format = format == "flac" ? FileFormat::flac : FileFormat::wav;
    // The check above leaves "32f" as the only other text that can reach the last case.
    delivery.bits = bits == "16" ? SampleBits::int16 : bits == "24" ? SampleBits::int24 : SampleBits::float32;
    // A report without a rate gives 0.0, so code that uses the delivery has to tell this from a
    // real rate.
    delivery.sampleRate = v.hasProperty ("sampleRate") ? (double) v["sampleRate"] : 0.0;
    return true;
}
// What held a plan, as a report names it; none is not written.
const std::pair<PlanBound, const char*> kBoundNames[] = { { PlanBound::gain, "gain" },
                                                          { PlanBound::averageReduction, "averageReduction" },
                                                          { PlanBound::peakReduction, "peakReduction" },
                                                          { PlanBound::noLouder, "noLouder" } };

juce::var finishingOf (const FinishingRecord& f)
{
    auto* o = new juce::DynamicObject();
    if (f.asked.name.isNotEmpty())
        o->setProperty ("target", f.asked.name);
    o->setProperty ("lufs", f.asked.target.lufs);
    o->setProperty ("ceilingDb", f.asked.target.ceilingDb);
    o->setProperty ("solved", f.solved);
    o->setProperty ("gainDb", f.limiter.gainDb);
    o->setProperty ("limiterCeilingDb", f.limiter.ceilingDb);
    o->setProperty ("maxReductionDb", f.reduction.maxDb);
    o->setProperty ("averageReductionDb", f.reduction.averageDb);
    o->setProperty ("inputLufs", f.inputLufs);
    o->setProperty ("heavy", f.heavy);
    if (f.heavy)
        o->setProperty ("gentleLufs", f.gentleLufs);
    // PlanBound::none has no row in the table, so nothing matches and the key is left out.
    // finishingFrom() reads a missing key as none.
    for (const auto& [bound, name] : kBoundNames)
        if (f.bound == bound)
            o->setProperty ("heldBy", name);
    return juce::var (o);
}

// A number of the report within [lo, hi], the grid's values snapped back onto it.
bool numberFrom (const juce::var& v, double lo, double hi, double& result, bool onGrid = false)
{
    // A var would quietly convert text or a boolean to a number, so the type is checked first: "3"
    // in quotes is refused.
    if (! (v.isDouble() || v.isInt() || v.isInt64()))
        return false;
    // Snapping comes before the range check, so the limits apply to the value that will be used.
    // `result` is written even when the answer is false.
    result = onGrid ? onSettingsGrid ((double) v) : (double) v;
    return result >= lo && result <= hi;
}

bool finishingFrom (const juce::var& v, FinishingRecord& f)
{
    if (! v.isObject())
        return false;
    f.asked.name = v["target"].toString();
    // A report without a target name is accepted, as finishingOf() leaves the name out when it is
    // empty. A name that is given must be among the named targets.
    bool known = f.asked.name.isEmpty();
    for (const auto& t : namedTargets())
        known = known || f.asked.name == t.name;
    auto& target = f.asked.target;
    // The order of these checks matters, as later ranges use values read earlier. With a target
    // ceiling of -1.0 dB, the limiter's ceiling must lie from -2.0 to -1.0; the average reduction
    // may not exceed the maximum just read. The chain stops at the first failure and leaves the
    // remaining fields as they were.
    const bool ok = known && numberFrom (v["lufs"], kMinTargetLufs, kMaxTargetLufs, target.lufs, true)
                 && numberFrom (v["ceilingDb"], kMinCeilingDb, kMaxCeilingDb, target.ceilingDb, true)
                 && numberFrom (v["gainDb"], kMinPlanGainDb, kMaxStoredGainDb, f.limiter.gainDb, true)
                 && numberFrom (v["limiterCeilingDb"], target.ceilingDb - kMaxCeilingCorrectionDb, target.ceilingDb,
                                f.limiter.ceilingDb, true)
                 && numberFrom (v["maxReductionDb"], 0.0, 1.0e3, f.reduction.maxDb)
                 && numberFrom (v["averageReductionDb"], 0.0, f.reduction.maxDb, f.reduction.averageDb)
                 && numberFrom (v["inputLufs"], -1.0e3, 1.0e3, f.inputLufs);
    f.solved = (bool) v["solved"];
    f.heavy = (bool) v["heavy"];
    // finishingOf() writes this value only for a heavy plan; otherwise the target's loudness
    // stands in for it.
    f.gentleLufs = f.heavy ? (double) v["gentleLufs"] : target.lufs;
    f.bound = PlanBound::none;
    bool boundKnown = ! v.hasProperty ("heldBy"); // reports before it have none
    // A name that matches no row leaves `boundKnown` false, so the whole record is refused rather
    // than read as none.
    for (const auto& [bound, name] : kBoundNames)
        if (v["heldBy"].toString() == name)
        {
            f.bound = bound;
            boundKnown = true;
        }
    return ok && boundKnown;
}
} // namespace

juce::var reportOf (const MasterOutcome& outcome, const juce::String& input, const juce::String& output,
                    const Delivery& delivery)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("vorlaneVersion", productVersion());
    root->setProperty ("input", input);
    root->setProperty ("output", output);
    root->setProperty ("listenFromSeconds", outcome.listenFromSeconds);
    root->setProperty ("headline", outcome.headline);
    auto* tempo = new juce::DynamicObject();
    tempo->setProperty ("bpm", outcome.tempo.bpm);
    tempo->setProperty ("source", outcome.tempo.sourceName());
    root->setProperty ("tempo", juce::var (tempo));

    juce::Array<juce::var> notes;
    for (const auto& note : outcome.notes)
    {
        auto* n = new juce::DynamicObject();
        n->setProperty ("module", note.module);
        n->setProperty ("text", note.text);
        notes.add (juce::var (n));
    }
    root->setProperty ("notes", notes);
    root->setProperty ("parameters", parametersOf (outcome.parameters));

    juce::Array<juce::var> order;
    for (int m : outcome.order)
        order.add (m);
    root->setProperty ("order", order);
    root->setProperty ("delivery", delivery.toVar());
    root->setProperty ("outputLoweredDb", outcome.outputLoweredDb);
    // Match and finishing are written only when the master had them. The reader tests for the key,
    // so its optionals stay empty in the same cases.
    if (outcome.match)
        root->setProperty ("match", outcome.match->toVar());
    if (outcome.finishing)
        root->setProperty ("finishing", finishingOf (*outcome.finishing));

    auto measured = toJson (outcome.measured);
    // A var holding an object refers to it rather than copying it, so the property set through
    // this pointer shows up in `measured`.
    measured.getDynamicObject()->setProperty ("normaliser", normaliserText (outcome.measured));
    root->setProperty ("measured", measured);
    return juce::var (root);
}

// Reads a report or a bare list into `result` and stops at the first problem, with the file's path
// in front of the reason. `result` is reset only once the JSON has proved usable, and a later
// failure can leave it partly filled, so use it only when this returns true.
bool readParameterFile (const juce::File& file, ParameterFile& result, juce::String& error)
{
    const auto fail = [&error, &file] (const juce::String& reason) {
        error = file.getFullPathName() + ": " + reason;
        return false;
    };
    if (! file.existsAsFile())
        return fail ("no such file");
    // Checked before loading, since the next step takes the whole file into memory as text.
    if (file.getSize() > kMaxReportBytes)
        return fail ("too large for a parameter list");

    juce::var root;
    // Valid JSON can still be the wrong kind: a file holding just [1, 2] parses but is refused for
    // not being an object.
    if (const auto parsed = juce::JSON::parse (file.loadFileAsString(), root); parsed.failed() || ! root.isObject())
        return fail ("not a JSON object of parameters (" + (parsed.failed() ? parsed.getErrorMessage() : juce::String ("no object")) + ")");

    const bool bare = ! root.hasProperty ("parameters"); // a list of its own, not a report
    const auto parameters = bare ? root : root["parameters"];
    auto* values = parameters.getDynamicObject();
    if (values == nullptr)
        return fail ("\"parameters\" is not an object");

    result = {};
    for (const auto& entry : values->getProperties())
    {
        const auto id = entry.name.toString();
        // In a bare list these sections sit beside the parameter IDs and are read further down.
        // Inside a report's "parameters" the same names get no such exception and are treated as
        // IDs. A new top-level section must be added here, or bare lists that carry it would have
        // it read as a parameter.
        if (bare && (id == "order" || id == "delivery" || id == "tempo" || id == "match" || id == "finishing"))
            continue;
        ParameterSetting setting;
        juce::String reason;
        if (! settingFromJson (id, entry.value, setting, reason))
            return fail (reason);
        // A warning does not stop the read: the setting is still stored, and the caller finds the
        // text in `warnings`.
        if (setting.warning.isNotEmpty())
            result.warnings.add (setting.warning);
        result.settings.settings.emplace_back (setting.id, setting.value);
    }

    if (root.hasProperty ("order"))
    {
        ChainOrder order {};
        juce::String reason;
        if (! orderFrom (root["order"], order, reason))
            return fail (reason);
        result.settings.order = order;
    }
    if (root.hasProperty ("tempo"))
    {
        const auto bpm = root["tempo"]["bpm"];
        // A tempo that is not an object, or has no "bpm", yields a void value, which fails the
        // type test and gets the same message as a number out of range.
        if (! (bpm.isDouble() || bpm.isInt() || bpm.isInt64()) || ! ((double) bpm >= kMinGivenBpm && (double) bpm <= kMaxGivenBpm))
            return fail ("its tempo is not a number of BPM from " + juce::String (kMinGivenBpm, 0) + " to "
                         + juce::String (kMaxGivenBpm, 0));
        result.settings.bpm = (double) bpm;
    }
    if (root.hasProperty ("delivery"))
    {
        // Filled as a local first, so result.delivery is set only when the whole section is
        // accepted. Match and finishing below work the same way.
        Delivery delivery;
        juce::String reason;
        if (! deliveryFrom (root["delivery"], delivery, reason))
            return fail (reason);
        result.delivery = delivery;
    }
    if (root.hasProperty ("match"))
    {
        MatchRecord match;
        if (! MatchRecord::fromVar (root["match"], match))
            return fail ("its match is not one vorlane writes");
        result.match = match;
    }
    if (root.hasProperty ("finishing"))
    {
        FinishingRecord finishing;
        if (! finishingFrom (root["finishing"], finishing))
            return fail ("its finishing is not one vorlane writes");
        result.finishing = finishing;
    }
    return true;
}

} // namespace vl::cli
