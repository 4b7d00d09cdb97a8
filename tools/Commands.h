#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The subcommands of the `vorlane` tool. Each reports problems through
// juce::ConsoleApplication::fail, which ends the program with a non-zero code.
namespace vl::cli
{

void renderCommand (const juce::ArgumentList& args);
void paramsCommand (const juce::ArgumentList& args);
void demoCommand (const juce::ArgumentList& args);
void analyseCommand (const juce::ArgumentList& args);
void masterCommand (const juce::ArgumentList& args);
void meterCommand (const juce::ArgumentList& args);
void screenshotCommand (const juce::ArgumentList& args);

// Rows of cells as aligned columns, each as wide as its longest cell plus two spaces.
juce::String formatColumns (const std::vector<juce::StringArray>& rows);

} // namespace vl::cli
