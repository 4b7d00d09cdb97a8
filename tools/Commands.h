#pragma once

#include "tools/CommandLine.h"

#include <juce_core/juce_core.h>

#include <vector>

// The subcommands of the `vorlane` tool. Each reports problems through
// juce::ConsoleApplication::fail, which ends the program with a non-zero code.
namespace vl::cli
{

void renderCommand (const CommandLine& cl);
void versionCommand (const CommandLine& cl);
void paramsCommand (const CommandLine& cl);
void demoCommand (const CommandLine& cl);
void analyseCommand (const CommandLine& cl);
void masterCommand (const CommandLine& cl);
void meterCommand (const CommandLine& cl);
void screenshotCommand (const CommandLine& cl);

// Every command with its options: its help, its parser and what it refuses.
const std::vector<CommandRow>& commandTable();

// Rows of cells as aligned columns, each as wide as its longest cell plus two spaces.
juce::String formatColumns (const std::vector<juce::StringArray>& rows);

} // namespace vl::cli
