/*
 * Runs the render, params and version commands and lays out text tables. Rendering merges a
 * parameter file with the command line, checks the output path, and sets up a processor from
 * state, preset and settings in that order. The chain then goes through deliverRender, and the
 * finished file is moved into place last, before the summary is printed. Helpers hand back an
 * error text, and failWith throws it, so no step runs after one that failed.
 */
#include "tools/Commands.h"

#include "core/ParamTable.h"
#include "core/Version.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/AudioFiles.h"
#include "tools/ChainReport.h"
#include "tools/CommandLine.h"
#include "tools/Delivery.h"
#include "tools/Finishing.h"
#include "tools/OfflineRender.h"
#include "tools/ParamArguments.h"
#include "tools/Progress.h"
#include "tools/SafeFiles.h"
#include "tools/SessionFiles.h"
#include "tools/Tempo.h"

#include <iostream>

namespace vl::cli
{

namespace
{
// Choices are numbered by their index, which --set accepts as a value: "A|B" becomes "0 A, 1 B".
juce::String rangeText (const ParamRow& row)
{
    if (row.type == ParamType::Bool)
        return "0 | 1 (off | on)";
    if (row.type == ParamType::Choice)
    {
        const auto items = juce::StringArray::fromTokens (row.choices, "|", "");
        juce::StringArray numbered;
        for (int i = 0; i < items.size(); ++i)
            numbered.add (juce::String (i) + " " + items[i]);
        return numbered.joinIntoString (", ");
    }
    return juce::String (row.minimum) + " ... " + juce::String (row.maximum) + (row.logarithmic ? " (log)" : "");
}

// The parameter file's settings (and a report's delivery, match and
// finishing) first, then --set and --order on top.
ParameterFile renderSettingsFrom (const CommandLine& cl)
{
    ParameterFile file;
    if (const auto path = cl.last ("--params"); path.isNotEmpty())
    {
        juce::String error;
        if (! readParameterFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), file, error))
            failWith (error);
        for (const auto& warning : file.warnings)
            warn (warning);
    }
    // A reference into `file`, so the edits below are part of what is returned.
    auto& options = file.settings;
    for (const auto& text : cl.all ("--set"))
    {
        ParameterSetting setting;
        juce::String error;
        if (! parseSetting (text, setting, error))
            failWith (error);
        if (setting.warning.isNotEmpty())
            warn (setting.warning);
        // Added behind the file's settings without removing any, so an ID given in both places is
        // in the list twice, the --set entry later.
        options.settings.emplace_back (setting.id, setting.value);
    }
    // Without --order the order read from the file, if there was one, stays.
    if (const auto orderText = cl.last ("--order"); orderText.isNotEmpty())
    {
        ChainOrder order {};
        juce::String error;
        if (! parseOrder (orderText, order, error))
            failWith (error);
        options.order = order;
    }
    // Assigned unconditionally: with no --block the size becomes 512, whatever the settings held
    // before. The default goes through the same range check as a typed value.
    options.blockSize = parseIntOption ("--block", cl.last ("--block", "512"), 1, 65536);
    return file;
}
} // namespace

void renderCommand (const CommandLine& cl)
{
    // The command's row already refuses a third operand, so for a parsed command line this catches
    // too few.
    if (cl.positional.size() != 2)
        failWith ("render needs an input and an output file (try vorlane render --help)");

    const auto file = renderSettingsFrom (cl);
    const auto& options = file.settings;
    // A report's match replays its curve, and its finishing its plan; a target given here plans again.
    const MatchRequest match { nullptr, file.match };
    const FinishingRequest finishing { finishingTargetOrFail (cl), file.finishing };
    // A report's delivery replays the master it describes; options given here change it.
    Delivery delivery = file.delivery.value_or (Delivery {});
    juce::String error;
    if (! parseDelivery (cl, cl.positional[1], delivery, error))
        failWith (error);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto outFile = cwd.getChildFile (cl.positional[1]);
    // Done before the processor exists, so a bad path costs no rendering time.
    checkOutputsOrFail ({ cwd.getChildFile (cl.positional[0]) }, { outFile }, cl.has ("--overwrite"));

    // A saved state or preset first; the parameter file, --set and --order change it from there.
    VorlaneProcessor processor;
    if (const auto state = cl.last ("--state"); state.isNotEmpty())
        loadStateOrFail (processor, state);
    if (const auto preset = cl.last ("--preset"); preset.isNotEmpty())
        loadPresetOrFail (processor, preset);
    applyRenderOptions (processor, options);
    // Tested after state, preset and settings are applied, since any of them may choose the mode.
    // Mode 0 is the hand-off, which takes no finishing target.
    if (finishing.target && processor.getCurrentParamSet().mode == 0)
        failHandOffFinishing (cl, "add --set mode=self-master");

    const auto given = bpmOption (cl);
    auto input = openAudioOrFail (cl.positional[0]);
    Tempo tempo;
    // --bpm comes before the report's tempo, and the source tag goes with the choice.
    if (! tempoFor (input, given ? given : options.bpm, given ? Tempo::Source::given : Tempo::Source::report, tempo, error))
        failWith (error);
    // Has to be a named local: it stays in force until the function ends, whereas a temporary
    // would be gone before rendering began.
    const ScopedTempo hostTempo (processor, tempo.bpm);

    ProgressBar bar;
    const auto progress = bar.callback();
    RenderRun run;
    run.blockSize = options.blockSize;
    // The lambda refers to `progress`, which is declared before `run` and so outlives it. If the
    // bar offers no callback, run.progress stays empty.
    if (progress)
        run.progress = [&progress] (double f) { progress ("rendering", f); };
    OutputTries tries (outFile, delivery, delivery.rateFor (input.getSampleRate()), input.getNumChannels());
    // One pass: a report's match replays its curve, designed from nothing here.
    ChainPasses chain ([&] (AudioStage& into, juce::String& why) { return renderChain (processor, input, run, into, why); }, outFile,
                       input.getSampleRate(), false, false);
    DeliveryRecords records;
    if (! deliverRender (chain, { input.getSampleRate(), input.getNumChannels(), input.getLength() }, outputGainDb (processor),
                         match, finishing, tries, records, run.progress, error))
        failWith (error);
    input.close(); // the output may replace it
    // The output takes its target's place only after the whole delivery has succeeded.
    commitOrFail (*tries.written);
    bar.clear();

    const auto& m = tries.measured;
    std::cout << tempo.note() << "\n";
    if (const auto& r = records.match)
        std::cout << matchLine (*r, true) << "\n";
    if (const auto& finished = records.finishing)
    {
        std::cout << finishingLine (*finished, ! finishing.target) << "\n";
        if (const auto note = finishingNote (*finished, m))
            std::cout << "- " << *note << "\n";
    }
    std::cout << "wrote " << outFile.getFullPathName() << " (" << tries.length << " samples at " << tries.sampleRate << " Hz, "
              << juce::String (m.lufsIntegrated, 1) << " LUFS integrated, " << juce::String (m.truePeakDb, 1) << " dBTP true peak)"
              << std::endl;
}

void versionCommand (const CommandLine&)
{
    std::cout << "vorlane " << productVersion() << std::endl;
}

void paramsCommand (const CommandLine&)
{
    // The headings are an ordinary first row, so they count towards the column widths too.
    std::vector<juce::StringArray> rows { { "ID", "NAME", "RANGE", "DEFAULT", "TEXT" } };
    for (const auto& row : kParameterTable)
    {
        // Switch and choice defaults are cast to int so that they print as the indices in the
        // range column, "1" for example.
        const juce::String plainDefault = row.type == ParamType::Float ? juce::String (row.defaultValue)
                                                                       : juce::String ((int) row.defaultValue);
        rows.push_back ({ row.id, row.name, rangeText (row), plainDefault, displayText (row, row.defaultValue) });
    }
    std::cout << formatColumns (rows);
    std::cout.flush();
}

juce::String formatColumns (const std::vector<juce::StringArray>& rows)
{
    // Each column as wide as its longest cell, then two spaces: no text can run into the next.
    std::vector<int> widths;
    for (const auto& row : rows)
        for (int c = 0; c < row.size(); ++c)
        {
            // Grows the list and never shrinks it, so rows may differ in length; a new column
            // starts at width 0.
            widths.resize (std::max (widths.size(), (size_t) c + 1), 0);
            widths[(size_t) c] = std::max (widths[(size_t) c], row[c].length());
        }

    juce::String text;
    for (const auto& row : rows)
    {
        juce::String line;
        // The last cell of a row isn't padded. In a column holding "ID" and "mode" the width is 4,
        // so "ID" is filled up to 6 characters. trimEnd then removes the padding left over when
        // the final cells are empty.
        for (int c = 0; c < row.size(); ++c)
            line << (c + 1 < row.size() ? row[c].paddedRight (' ', widths[(size_t) c] + 2) : row[c]);
        text << line.trimEnd() << "\n";
    }
    return text;
}

} // namespace vl::cli
