#pragma once

#include <juce_core/juce_core.h>

// The subcommands of the `vorlane` tool. Each reports problems through
// juce::ConsoleApplication::fail, which ends the program with a non-zero code.
namespace vl::cli
{

void renderCommand (const juce::ArgumentList& args);
void paramsCommand (const juce::ArgumentList& args);
void demoCommand (const juce::ArgumentList& args);
void analyseCommand (const juce::ArgumentList& args);
void masterCommand (const juce::ArgumentList& args);
void screenshotCommand (const juce::ArgumentList& args);

} // namespace vl::cli
