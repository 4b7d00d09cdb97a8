#include "tools/MasterBatch.h"

#include "tools/Batch.h"
#include "tools/CommandLine.h"
#include "tools/Delivery.h"
#include "tools/Progress.h"

namespace vl::cli
{

namespace
{
// Options that name one file, which a batch cannot share between its files.
const juce::StringArray kSingleFileOptions { "--report", "--state-out", "--save-preset", "--picture" };
// Options of the batch itself, not of each file.
const juce::StringArray kBatchOptions { "--out-dir", "-j", "--reports" };

// The shared options, as each file's vorlane gets them.
juce::StringArray sharedArguments (const CommandLine& cl)
{
    juce::StringArray result;
    for (const auto& [name, value] : cl.values)
        if (! kBatchOptions.contains (name))
            result.add (name + "=" + value);
    for (const auto& flag : cl.flags)
        if (! kBatchOptions.contains (flag))
            result.add (flag);
    return result;
}


// Runs vorlane with `arguments`, passing its progress lines on and keeping
// everything else it prints; its last error line is the reason it failed.
JobResult runVorlane (const juce::StringArray& arguments, const std::function<void (double)>& progress)
{
    JobResult result;
    juce::ChildProcess child;
    if (! child.start (arguments))
    {
        result.error = "cannot start " + arguments[0];
        return result;
    }

    juce::String pending;
    juce::StringArray printed;
    auto takeLine = [&] (const juce::String& line) {
        double fraction = 0.0;
        if (parseProgressLine (line, fraction))
            progress (fraction);
        else if (line.startsWith ("vorlane: error: "))
            result.error = line.fromFirstOccurrenceOf ("vorlane: error: ", false, false);
        else
            printed.add (line);
    };
    char buffer[4096];
    for (int n; (n = child.readProcessOutput (buffer, (int) sizeof (buffer))) > 0;)
    {
        pending += juce::String::fromUTF8 (buffer, n);
        for (int end; (end = pending.indexOfChar ('\n')) >= 0; pending = pending.substring (end + 1))
            takeLine (pending.substring (0, end).trimCharactersAtEnd ("\r"));
    }
    if (pending.isNotEmpty())
        takeLine (pending);

    child.waitForProcessToFinish (-1);
    const auto code = child.getExitCode();
    result.ok = code == 0;
    if (! result.ok && result.error.isEmpty())
        result.error = "stopped with exit code " + juce::String (code);
    result.output = printed.joinIntoString ("\n").trim();
    return result;
}
} // namespace

void masterBatch (const CommandLine& cl)
{
    for (const auto& option : kSingleFileOptions)
        if (cl.all (option).size() > 0)
            failWith (option + " names one file; with --out-dir, --reports writes a report beside each output");
    if (cl.positional.isEmpty())
        failWith ("master needs one or more input files before --out-dir (try vorlane master --help)");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto folder = cwd.getChildFile (cl.last ("--out-dir"));
    if (! folder.isDirectory() && ! folder.createDirectory())
        failWith ("cannot create the folder " + folder.getFullPathName());

    Delivery delivery;
    juce::String error;
    if (! parseDelivery (cl, {}, delivery, error))
        failWith (error);

    // Every file keeps its name; the whole batch is checked before any starts.
    std::vector<BatchJob> jobs;
    juce::Array<juce::File> inputs, outputs, reports;
    for (const auto& path : cl.positional)
    {
        const auto input = cwd.getChildFile (path);
        inputs.add (input);
        outputs.add (folder.getChildFile (input.getFileNameWithoutExtension() + delivery.extension()));
        reports.add (cl.has ("--reports") ? folder.getChildFile (input.getFileNameWithoutExtension() + ".json") : juce::File());
        jobs.push_back ({ path, lengthInSeconds (input) });
    }
    auto written = outputs;
    written.addArray (reports);
    checkOutputsOrFail (inputs, written, cl.has ("--overwrite"));

    // The running program's own file: JUCE's currentExecutableFile is argv[0]
    // taken from the working folder, wrong when vorlane was found on PATH.
    const auto vorlane = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
    const auto shared = sharedArguments (cl);
    const auto results = runBatch (
        jobs, "mastering", parallelJobs (cl.last ("-j")),
        [&] (int i, const std::function<void (double)>& progress) {
            juce::StringArray arguments { vorlane, "master", inputs[i].getFullPathName(), outputs[i].getFullPathName(), kProgressLinesFlag };
            arguments.addArray (shared);
            if (reports[i] != juce::File())
                arguments.add ("--report=" + reports[i].getFullPathName());
            return runVorlane (arguments, progress);
        },
        [&] (int i, const JobResult& r) { printResult (jobs[(size_t) i], r, i == 0); });
    failIfAnyFailed (jobs, results);
}

} // namespace vl::cli
