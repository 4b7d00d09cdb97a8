/*
 * Measures the files named on the command line and prints the figures as text or JSON. Jobs, files
 * and measurements lie in three lists under one index, which is how the batch callbacks and the
 * JSON loop get from a job to its file and figures. Text is printed from the batch's result
 * callback, JSON after the batch has ended.
 */
#include "tools/AudioFiles.h"
#include "tools/Batch.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/Measurement.h"

#include <iostream>

namespace vl::cli
{

void meterCommand (const CommandLine& cl)
{
    if (cl.positional.isEmpty())
        failWith ("meter needs one or more audio files (try vorlane meter --help)");
    const int parallel = parallelJobs (cl.last ("-j"));
    const bool json = cl.has ("--json");

    std::vector<BatchJob> jobs;
    std::vector<juce::File> files;
    for (const auto& path : cl.positional)
    {
        files.push_back (juce::File::getCurrentWorkingDirectory().getChildFile (path));
        jobs.push_back ({ path, lengthInSeconds (files.back()) });
    }

    // Sized before the batch starts, so that jobs running in parallel write to their own elements
    // and nothing is reallocated under them.
    std::vector<ProgrammeMeasurement> measured (files.size());
    const auto results = runBatch (
        jobs, "measuring", parallel,
        [&] (int i, const std::function<void (double)>& progress) {
            JobResult r;
            r.ok = measureFile (files[(size_t) i], measured[(size_t) i], r.error, progress);
            if (r.ok)
                r.output = toText (measured[(size_t) i]);
            return r;
        },
        [&] (int i, const JobResult& r) {
            if (! json)
                printResult (jobs[(size_t) i], r, i == 0);
        });

    if (json)
    {
        // One object for one file, a list for several; failed files are left out.
        juce::Array<juce::var> list;
        for (size_t i = 0; i < files.size(); ++i)
            if (results[i].ok)
            {
                auto o = toJson (measured[i]);
                o.getDynamicObject()->setProperty ("file", jobs[i].name);
                list.add (o);
            }
        // The form follows the number of files asked for, not of those measured: three files with
        // two failures still give a list, of one object. A single file that failed prints no JSON.
        if (jobs.size() == 1 && list.size() == 1)
            std::cout << juce::JSON::toString (list[0], false) << std::endl;
        else if (jobs.size() > 1)
            std::cout << juce::JSON::toString (list, false) << std::endl;
    }

    // Comes last, so that the figures of the good files are out before a failure is reported.
    failIfAnyFailed (jobs, results);
}

} // namespace vl::cli
