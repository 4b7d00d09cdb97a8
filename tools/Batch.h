#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Several files in one call: run side by side, one overall progress bar on a
// terminal, every file's result in the order given, failures summed up at the end.
namespace vl::cli
{

struct BatchJob
{
    juce::String name;   // the input as given: what the summary calls it
    double weight = 1.0; // its share of the overall progress (its length in seconds)
};

struct JobResult
{
    bool ok = false;
    juce::String output; // what it has to say, printed when it is its turn
    juce::String error;  // why it failed, one line
};

using JobRunner = std::function<JobResult (int index, const std::function<void (double fraction)>& progress)>;

// Runs every job, up to `parallel` at once on worker threads, and hands each
// result to `finished` in the order of `jobs` as soon as it and those before it
// are done (with the progress bar out of the way). Returns all results.
// printResult() is the usual `finished` for text.
// The bar says `verb` ("measuring") and how many files are done.
std::vector<JobResult> runBatch (const std::vector<BatchJob>& jobs, const juce::String& verb, int parallel, const JobRunner& run,
                                 const std::function<void (int index, const JobResult&)>& finished);

// A succeeded job's output under a "== NAME" line, a blank line before all but the first.
void printResult (const BatchJob& job, const JobResult& result, bool first);

// When any job failed, ends the command with exit code 1 and, on standard
// error, "vorlane: error: NAME: reason" for each failure (without NAME for a
// single job or a reason that names the file) and, for several jobs, how many
// were done.
void failIfAnyFailed (const std::vector<BatchJob>& jobs, const std::vector<JobResult>& results);

// -j N or --jobs N (1 to 64); default: the machine's cores.
int parallelJobs (const juce::String& text);

} // namespace vl::cli
