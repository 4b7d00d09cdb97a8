#include "tools/Commands.h"

#include "core/ParamTable.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/AudioFiles.h"
#include "tools/CommandLine.h"
#include "tools/OfflineRender.h"
#include "tools/ParamArguments.h"
#include "tools/Progress.h"
#include "tools/SessionFiles.h"

#include <iostream>

namespace vl::cli
{

namespace
{
juce::String levelText (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    double sum = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
        const float rms = audio.getRMSLevel (ch, 0, audio.getNumSamples());
        sum += (double) rms * rms;
    }
    const double rms = std::sqrt (sum / std::max (1, audio.getNumChannels()));
    return "peak " + juce::String (juce::Decibels::gainToDecibels (peak, -100.0f), 1) + " dBFS, RMS "
         + juce::String (juce::Decibels::gainToDecibels ((float) rms, -100.0f), 1) + " dBFS";
}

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

} // namespace

void renderCommand (const juce::ArgumentList& args)
{
    const auto cl = parseCommandLine (args, { "--set", "--order", "--block", "--state", "--preset" }, { "--float" });
    if (cl.positional.size() != 2)
        failWith ("render needs an input and an output file (try vorlane render --help)");

    RenderOptions options;
    for (const auto& text : cl.all ("--set"))
    {
        ParameterSetting setting;
        juce::String error;
        if (! parseSetting (text, setting, error))
            failWith (error);
        if (setting.warning.isNotEmpty())
            warn (setting.warning);
        options.settings.emplace_back (setting.id, setting.value);
    }
    if (const auto orderText = cl.last ("--order"); orderText.isNotEmpty())
    {
        ChainOrder order {};
        juce::String error;
        if (! parseOrder (orderText, order, error))
            failWith (error);
        options.order = order;
    }
    options.blockSize = parseIntOption ("--block", cl.last ("--block", "512"), 1, 65536);

    // A saved state or preset first; --set and --order change it from there.
    VorlaneProcessor processor;
    if (const auto state = cl.last ("--state"); state.isNotEmpty())
        loadStateOrFail (processor, state);
    if (const auto preset = cl.last ("--preset"); preset.isNotEmpty())
        loadPresetOrFail (processor, preset);
    applyRenderOptions (processor, options);

    const auto input = readAudioOrFail (cl.positional[0]);
    const auto output = renderOffline (processor, input.audio, input.sampleRate, options.blockSize,
                                       makeProgressBar (input.audio.getNumSamples() / input.sampleRate));

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (cl.positional[1]);
    writeWavOrFail (outFile, output, input.sampleRate, cl.has ("--float"));
    std::cout << "wrote " << outFile.getFullPathName() << " (" << output.getNumSamples() << " samples at "
              << input.sampleRate << " Hz, " << levelText (output) << ")" << std::endl;
}

void paramsCommand (const juce::ArgumentList& args)
{
    parseCommandLine (args, {}, {});
    std::cout << juce::String ("ID").paddedRight (' ', 12) << juce::String ("NAME").paddedRight (' ', 28)
              << juce::String ("RANGE").paddedRight (' ', 44) << juce::String ("DEFAULT").paddedRight (' ', 10)
              << "TEXT" << "\n";
    for (const auto& row : kParameterTable)
    {
        const juce::String plainDefault = row.type == ParamType::Float ? juce::String (row.defaultValue)
                                                                       : juce::String ((int) row.defaultValue);
        std::cout << juce::String (row.id).paddedRight (' ', 12) << juce::String (row.name).paddedRight (' ', 28)
                  << rangeText (row).paddedRight (' ', 44) << plainDefault.paddedRight (' ', 10)
                  << displayText (row, row.defaultValue) << "\n";
    }
    std::cout.flush();
}

} // namespace vl::cli
