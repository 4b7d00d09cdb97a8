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
    if ((format != "wav" && format != "flac") || (bits != "16" && bits != "24" && bits != "32f"))
    {
        error = "its delivery is not one vorlane writes";
        return false;
    }
    delivery.format = format == "flac" ? FileFormat::flac : FileFormat::wav;
    delivery.bits = bits == "16" ? SampleBits::int16 : bits == "24" ? SampleBits::int24 : SampleBits::float32;
    delivery.sampleRate = v.hasProperty ("sampleRate") ? (double) v["sampleRate"] : 0.0;
    return true;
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

    auto measured = toJson (outcome.measured);
    measured.getDynamicObject()->setProperty ("normaliser", normaliserText (outcome.measured));
    root->setProperty ("measured", measured);
    return juce::var (root);
}

bool readParameterFile (const juce::File& file, ParameterFile& result, juce::String& error)
{
    const auto fail = [&error, &file] (const juce::String& reason) {
        error = file.getFullPathName() + ": " + reason;
        return false;
    };
    if (! file.existsAsFile())
        return fail ("no such file");
    if (file.getSize() > kMaxReportBytes)
        return fail ("too large for a parameter list");

    juce::var root;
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
        if (bare && (id == "order" || id == "delivery" || id == "tempo"))
            continue;
        ParameterSetting setting;
        juce::String reason;
        if (! settingFromJson (id, entry.value, setting, reason))
            return fail (reason);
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
        if (! (bpm.isDouble() || bpm.isInt() || bpm.isInt64()) || ! ((double) bpm >= kMinGivenBpm && (double) bpm <= kMaxGivenBpm))
            return fail ("its tempo is not a number of BPM from " + juce::String (kMinGivenBpm, 0) + " to "
                         + juce::String (kMaxGivenBpm, 0));
        result.settings.bpm = (double) bpm;
    }
    if (root.hasProperty ("delivery"))
    {
        Delivery delivery;
        juce::String reason;
        if (! deliveryFrom (root["delivery"], delivery, reason))
            return fail (reason);
        result.delivery = delivery;
    }
    return true;
}

} // namespace vl::cli
