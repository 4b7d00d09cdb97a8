/*
 * Entry point of the `vorlane` tool: registers each subcommand with its help text and lets JUCE
 * pick one from the first word typed. Each entry is built by `command`, which wraps the handler so
 * that --help prints that entry's own text instead of running it. A first word that matches
 * nothing goes to the default command, which either reports it or lists what is available.
 * Failures inside a handler are thrown and caught by the ConsoleApplication, whose result becomes
 * the exit code.
 */
#include "tools/Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using Handler = void (*) (const juce::ArgumentList&);

// Shows a command's own help for "vorlane CMD --help", otherwise runs it.
juce::ConsoleApplication::Command command (const char* name, const char* usage, const char* summary,
                                           const char* details, Handler handler)
{
    // The callback is left empty and filled in below, because it needs the finished texts.
    juce::ConsoleApplication::Command c { name, usage, summary, details, {} };
    // Captures `c` by value: the local is gone once this function returns, while the callback runs
    // much later. The copy is taken before c.command is assigned, so it carries the texts and an
    // empty callback, not itself.
    c.command = [c, handler] (const juce::ArgumentList& args) {
        // Tested before the handler runs, since parseCommandLine would refuse --help as an unknown
        // option. It may stand anywhere after the command: `render in.wav --help` shows the help
        // and renders nothing.
        if (args.containsOption ("--help|-h"))
        {
            // The usage string is printed right after the program's name, so it has to begin with
            // the command's own word.
            std::cout << "Usage: vorlane " << c.argumentDescription << "\n\n" << c.longDescription << std::endl;
            return;
        }
        handler (args);
    };
    return c;
}
} // namespace

// Returns 0 when the command finishes and the code given to fail otherwise, which is 1 for
// failWith. The initialiser is declared first so that it outlives the application object and
// everything a command creates.
int main (int argc, char* argv[])
{
    // The processor's timer and worker thread need the message system.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::ConsoleApplication app;
    app.addHelpCommand ("--help|-h", "Vorlane mastering assistant, offline.\nUsage: vorlane COMMAND [options]", false);
    // Runs when no registered command matches the first word. Capturing `app` by reference is fine
    // because it lives until main returns, after the command has run.
    app.addDefaultCommand ({ "", "", "", "", [&app] (const juce::ArgumentList& args) {
                                // Any word left here is one that matched no command, so it is an
                                // error with a non-zero code; `vorlane` on its own lists the
                                // commands and succeeds.
                                if (args.size() > 0)
                                    juce::ConsoleApplication::fail ("vorlane: error: unknown command '" + args[0].text + "' (try vorlane --help)");
                                app.printCommandList (args);
                            } });
    // The options named in these strings are text for the reader. What render accepts is decided
    // by the lists renderCommand passes to parseCommandLine, so a new option has to be added there
    // to work and here to be seen.
    app.addCommand (command ("render", "render IN OUT [--state FILE | --preset FILE] [--set ID=VALUE]... [--order i,i,...] [--block N] [--float]",
                             "Runs an audio file through the processor",
                             "Runs IN (WAV, AIFF or FLAC, mono or stereo) through the plug-in's processor offline\n"
                             "and writes OUT as WAV at the input's rate, lined up with IN sample for sample.\n"
                             "  --state FILE    starts from a state the plug-in saved (master --state-out)\n"
                             "  --preset FILE   starts from a preset file (*.vorlane, master --save-preset)\n"
                             "  --set ID=VALUE  sets a parameter (plain units: dB, Hz, ms, %, ratio; a choice's\n"
                             "                  index or item name; a switch's 1/0 or on/off); repeatable\n"
                             "  --order i,...   the chain order, nine module indices 0-8\n"
                             "  --block N       host block size (default 512)\n"
                             "  --float         write 32-bit float instead of 24-bit",
                             vl::cli::renderCommand));
    // Takes no options of its own; --help and -h still work because the wrapper handles them
    // before paramsCommand sees the arguments.
    app.addCommand (command ("params", "params", "Lists the parameters",
                             "Lists every parameter: ID, name, range, default and the default's text.",
                             vl::cli::paramsCommand));
    app.addCommand (command ("analyse", "analyse FILE [--json] [--from SEC] [--seconds N]",
                             "Analyses a file as LISTEN would",
                             "Records up to N seconds (default 20, at least 6) of FILE's signal from SEC (default 0),\n"
                             "skipping silent stretches as LISTEN does, analyses it and prints the record:\n"
                             "readable text, or one JSON object with --json.",
                             vl::cli::analyseCommand));
    // The line breaks and leading spaces in the usage are printed as they stand, which is what
    // lines the options up under the first line in the help.
    app.addCommand (command ("master",
                             "master IN OUT [--genre NAME] [--style NAME] [--intensity NAME] [--mode hand-off|self-master]\n"
                             "       [--recipe NAME]... [--listen-from SEC] [--reference REF] [--report FILE.json]\n"
                             "       [--state-out FILE] [--save-preset FILE.vorlane] [--picture FILE.png]",
                             "Masters a file as the plug-in's LISTEN does",
                             "Plays IN through the processor, presses LISTEN at SEC (default: the start of the\n"
                             "loudest 20 s), builds the chain for the genre, style, intensity, mode and recipes\n"
                             "(names as on the plug-in's face, any case), renders the whole file with the latency\n"
                             "compensated and writes OUT (24-bit WAV). Prints the headline, the notes and OUT's\n"
                             "loudness and true peak. --reference learns REF's tonal balance first; --report\n"
                             "writes headline, notes, the applied parameters and the measurements as JSON.\n"
                             "--state-out writes the plug-in's state after LISTEN as a host would save it, and\n"
                             "--save-preset the chain as a preset file: render --state or --preset applies the\n"
                             "same chain to other files (the same file with the state gives the same output).\n"
                             "--picture draws the plug-in's overview screen for the whole file: input and output\n"
                             "balance against the target, the meters and the notes.",
                             vl::cli::masterCommand));
    app.addCommand (command ("demo", "demo [--out DIR]", "Masters a built-in demo track",
                             "Synthesises a short stereo track, masters it as `master` does and writes the\n"
                             "input, the result and report.json to DIR (default ./vorlane-demo).",
                             vl::cli::demoCommand));
    app.addCommand (command ("screenshot", "screenshot [--page NAME] [--scale S] OUT.png", "Draws the plug-in's face",
                             "Plays the demo track through the processor, presses LISTEN, then draws the plug-in's\n"
                             "window offscreen (no display needed) and writes it as PNG.\n"
                             "  --page NAME  the screen's page: overview (default), eq, dyneq, resonance, buscomp,\n"
                             "               multiband, transient, saturation, stereo, clipper, library\n"
                             "  --scale S    pixels per face unit, 0.25 to 4 (default 1: 1280 x 800)",
                             vl::cli::screenshotCommand));
    // `true` requires the command to be the first word. Otherwise `vorlane render --help` would
    // match the general help command, registered first, and render's own help could not be
    // reached. The ArgumentList leaves out the program's name, so index 0 is the subcommand, which
    // is why parseCommandLine starts at 1.
    return app.findAndRunCommand (juce::ArgumentList (argc, argv), true);
}
