/*
 * Masters many inputs by running the program again as a child process for each one. All paths are
 * worked out and checked first; runBatch then calls back with an index, and each call builds an
 * argument list, starts the child and sorts what it prints into progress, an error or kept text.
 * The lists in BatchFiles run in parallel, so index i must mean the same input in each of them.
 */
#include "tools/MasterBatch.h"

#include "tools/CommandLine.h"
#include "tools/Progress.h"
#include "tools/SafeFiles.h"

namespace vl::cli
{

namespace
{
// Options that name one file, which a batch cannot share between its files.
const juce::StringArray kSingleFileOptions { "--report", "--state-out", "--save-preset", "--picture" };
// Options of the batch itself, not of each file.
const juce::StringArray kBatchOptions { "--out-dir", "-j", "--reports" };

// The shared options, as each file's vorlane gets them.
juce::StringArray sharedArguments (const CommandLine& cl, const juce::StringArray& withheld)
{
    const auto shared = [&withheld] (const juce::String& name) { return ! kBatchOptions.contains (name) && ! withheld.contains (name); };
    juce::StringArray result;
    // Name and value travel as one argument, as in "--loudness=-14", so a value with a leading
    // dash cannot be read as an option of its own.
    for (const auto& [name, value] : cl.values)
        if (shared (name))
            result.add (name + "=" + value);
    for (const auto& flag : cl.flags)
        if (shared (flag))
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
    // Sorts one whole line. A later error line replaces an earlier one, and neither progress nor
    // errors reach the printed text.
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
        // A read can stop in the middle of a line, so only text up to a newline is taken and the
        // rest waits in `pending` for the next read.
        for (int end; (end = pending.indexOfChar ('\n')) >= 0; pending = pending.substring (end + 1))
            takeLine (pending.substring (0, end).trimCharactersAtEnd ("\r"));
    }
    // The last line may lack its newline.
    if (pending.isNotEmpty())
        takeLine (pending);

    // Waits only once the output has ended, so the child is not stuck on a full pipe; the exit
    // code is valid after this.
    child.waitForProcessToFinish (-1);
    const auto code = child.getExitCode();
    // The exit code alone decides; an error line only supplies the reason.
    result.ok = code == 0;
    if (! result.ok && result.error.isEmpty())
        result.error = "stopped with exit code " + juce::String (code);
    result.output = printed.joinIntoString ("\n").trim();
    return result;
}
} // namespace

BatchFiles batchFilesOrFail (const CommandLine& cl, const juce::String& alsoWritten)
{
    for (const auto& option : kSingleFileOptions)
        if (cl.all (option).size() > 0)
            failWith (option + " names one file; with --out-dir, --reports writes a report beside each output");
    if (cl.positional.isEmpty())
        failWith ("master needs one or more input files before --out-dir (try vorlane master --help)");

    BatchFiles files;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    files.folder = cwd.getChildFile (cl.last ("--out-dir"));
    if (! makeFolder (files.folder))
        failWith ("cannot create the folder " + files.folder.getFullPathName());

    juce::String error;
    if (! parseDelivery (cl, {}, files.delivery, error))
        failWith (error);

    // Every file keeps its name; the whole batch is checked before any starts.
    for (const auto& path : cl.positional)
    {
        const auto input = cwd.getChildFile (path);
        // a/mix.wav and b/mix.flac would both become mix in the folder; checkOutputsOrFail below
        // sees the clash.
        const auto name = input.getFileNameWithoutExtension();
        files.inputs.add (input);
        files.outputs.add (files.folder.getChildFile (name + files.delivery.extension()));
        // A default File holds the place of an unwanted report, so the indexes stay aligned.
        files.reports.add (cl.has ("--reports") ? files.folder.getChildFile (name + ".json") : juce::File());
        files.jobs.push_back ({ path, lengthInSeconds (input) });
    }
    auto written = files.outputs;
    written.addArray (files.reports);
    if (alsoWritten.isNotEmpty())
        written.add (files.folder.getChildFile (alsoWritten));
    checkOutputsOrFail (files.inputs, written, cl.has ("--overwrite"));
    return files;
}

std::vector<JobResult> masterEach (const CommandLine& cl, const BatchFiles& files, const juce::StringArray& withheld,
                                   const std::vector<juce::StringArray>& extra)
{
    // The running program's own file: JUCE's currentExecutableFile is argv[0]
    // taken from the working folder, wrong when vorlane was found on PATH.
    const auto vorlane = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
    const auto shared = sharedArguments (cl, withheld);
    return runBatch (
        files.jobs, "mastering", parallelJobs (cl.last ("-j")),
        [&] (int i, const std::function<void (double)>& progress) {
            // With --out-dir withheld from the shared options, the child takes the path for one
            // input and starts no batch of its own. Its progress flag makes it print the lines
            // runVorlane parses.
            juce::StringArray arguments { vorlane, "master", files.inputs[i].getFullPathName(), files.outputs[i].getFullPathName(),
                                          kProgressLinesFlag };
            arguments.addArray (shared);
            if (files.reports[i] != juce::File())
                arguments.add ("--report=" + files.reports[i].getFullPathName());
            // `extra` may be shorter than the batch; its options come last.
            if ((size_t) i < extra.size())
                arguments.addArray (extra[(size_t) i]);
            return runVorlane (arguments, progress);
        },
        [&] (int i, const JobResult& r) { printResult (files.jobs[(size_t) i], r, i == 0); });
}

void masterBatch (const CommandLine& cl)
{
    const auto files = batchFilesOrFail (cl);
    failIfAnyFailed (files.jobs, masterEach (cl, files));
}

} // namespace vl::cli
