#pragma once

#include "tools/Batch.h"
#include "tools/Delivery.h"

namespace vl::cli
{

struct CommandLine;

// A hidden flag of `master`: progress as lines for the parent of a batch.
constexpr const char* kProgressLinesFlag = "--progress-lines";

// master IN... --out-dir DIR: every input mastered into DIR under its own name
// (the delivery's extension), up to -j at once. Each file runs in a vorlane of
// its own, so one file's failure (even a crash) never stops the others; a
// failed file is reported at the end and the command exits with code 1.
void masterBatch (const CommandLine& cl);

// A batch's files: each input, its output in DIR and its report beside it
// (File() unless --reports).
struct BatchFiles
{
    juce::File folder;
    Delivery delivery;
    std::vector<BatchJob> jobs;
    juce::Array<juce::File> inputs, outputs, reports;
};

// The batch's files, checked before any work: fails (one line) on an option
// that names one file, no inputs, a folder it cannot make, and an output
// (or DIR/`alsoWritten`) written twice or over an input.
BatchFiles batchFilesOrFail (const CommandLine& cl, const juce::String& alsoWritten = {});

// Masters every input into its output, each in a vorlane of its own, up to -j
// at once, with the command's options but the batch's own and `withheld`, and
// `extra[i]` (when given) after them; prints each result in turn. The results in order.
std::vector<JobResult> masterEach (const CommandLine& cl, const BatchFiles& files, const juce::StringArray& withheld = {},
                                   const std::vector<juce::StringArray>& extra = {});

} // namespace vl::cli
