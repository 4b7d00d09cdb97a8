/*
 * Runs jobs on several threads while handing over their results in the order given. Workers in
 * runBatch draw job numbers from an atomic counter; the results, the done flags, the fractions and
 * the bar are shared under one mutex. printResult passes over failed jobs, which failIfAnyFailed
 * gathers into one closing message.
 */
#include "tools/Batch.h"

#include "tools/CommandLine.h"
#include "tools/Progress.h"

#include <atomic>
#include <iostream>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vl::cli
{

std::vector<JobResult> runBatch (const std::vector<BatchJob>& jobs, const juce::String& verb, int parallel, const JobRunner& run,
                                 const std::function<void (int index, const JobResult&)>& finished)
{
    const int count = (int) jobs.size();
    std::vector<JobResult> results ((size_t) count);
    // The flags are packed as bits, so even different jobs' entries share memory and must be
    // touched only under the lock.
    std::vector<bool> done ((size_t) count, false);
    std::vector<double> fractions ((size_t) count, 0.0);
    double totalWeight = 0.0;
    // The floor keeps the total above zero when lengths are 0, and showProgress applies the same
    // one so that the sum can reach the total.
    for (const auto& job : jobs)
        totalWeight += std::max (job.weight, 1.0e-3);

    ProgressBar bar;
    std::mutex lock;
    int nextToHandOver = 0, completed = 0;
    std::atomic<int> nextToStart { 0 };

    auto showProgress = [&] { // under the lock
        // Keeps the bar from being drawn again after the last result has cleared it.
        if (completed == count)
            return;
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += fractions[(size_t) i] * std::max (jobs[(size_t) i].weight, 1.0e-3);
        // With weights 60 and 180, the first job done and the second half way, the bar stands at
        // (60 + 90) / 240 = 0.625.
        bar.update (count == 1 ? verb : verb + ", " + juce::String (completed) + " of " + juce::String (count) + " done", sum / totalWeight);
    };

    auto worker = [&] {
        // Each worker takes the next number in one atomic step, so no job runs twice; a number
        // past the end stops the worker.
        for (int i = nextToStart++; i < count; i = nextToStart++)
        {
            auto progress = [&, i] (double fraction) {
                const std::lock_guard<std::mutex> guard (lock);
                // A job may start a stage over (a second render); the bar never goes back.
                fractions[(size_t) i] = std::max (fractions[(size_t) i], juce::jlimit (0.0, 1.0, fraction));
                showProgress();
            };
            // Runs without the lock, so jobs overlap and `progress` can take the mutex itself.
            auto result = run (i, progress);

            const std::lock_guard<std::mutex> guard (lock);
            results[(size_t) i] = std::move (result);
            done[(size_t) i] = true;
            fractions[(size_t) i] = 1.0;
            ++completed;
            bar.clear();
            // If jobs 1 and 2 end before job 0, they wait here until job 0 is done, then all three
            // go out in a row. `finished` runs under the lock, so calls to it never overlap.
            for (; nextToHandOver < count && done[(size_t) nextToHandOver]; ++nextToHandOver)
                finished (nextToHandOver, results[(size_t) nextToHandOver]);
            showProgress();
        }
    };

    std::vector<std::thread> threads;
    // Three jobs with `parallel` at 8 start three threads; an empty list starts one, which ends at
    // once.
    for (int t = 0; t < juce::jlimit (1, std::max (1, count), parallel); ++t)
        threads.emplace_back (worker);
    // The workers refer to this function's locals, so all must have ended before it returns.
    for (auto& t : threads)
        t.join();
    bar.clear();
    return results;
}

void printResult (const BatchJob& job, const JobResult& result, bool first)
{
    if (result.ok)
        std::cout << (first ? "" : "\n") << "== " << job.name << "\n" << result.output.trimEnd() << std::endl;
}

void failIfAnyFailed (const std::vector<BatchJob>& jobs, const std::vector<JobResult>& results)
{
    juce::StringArray lines;
    for (size_t i = 0; i < results.size(); ++i)
        if (! results[i].ok)
        {
            // Most reasons name their file already.
            const bool named = jobs.size() == 1 || results[i].error.contains (juce::File::createFileWithoutCheckingPath (jobs[i].name).getFileName());
            lines.add ("vorlane: error: " + (named ? juce::String() : jobs[i].name + ": ") + results[i].error);
        }
    if (lines.isEmpty())
        return;
    // At this point `lines` holds just the failures: 2 of 5 jobs failing gives "3 of 5 files done,
    // 2 failed".
    if (jobs.size() > 1)
        lines.add (juce::String ((int) jobs.size() - lines.size()) + " of " + juce::String ((int) jobs.size())
                   + " files done, " + juce::String (lines.size()) + " failed");
    juce::ConsoleApplication::fail (lines.joinIntoString ("\n"), 1);
}

int parallelJobs (const juce::String& text)
{
    // The limits of 1 to 64 apply to a typed number, not to the core count.
    if (text.isEmpty())
        return juce::SystemStats::getNumCpus();
    return parseIntOption ("-j", text, 1, 64);
}

} // namespace vl::cli
