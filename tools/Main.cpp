#include "core/Version.h"
#include "tools/Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

// The delivery options of render and master.
#define DELIVERY_HELP                                                                                   \
    "  --format wav|flac   the file's format (default: OUT's extension, else WAV)\n"                     \
    "  --bits 16|24|32f    sample format (default 24; 16 with TPDF dither; --float is 32f)\n"          \
    "  --rate HZ           sample rate (default: IN's), converted with libsoxr at very high quality\n"

namespace
{
using Handler = void (*) (const juce::ArgumentList&);

// Shows a command's own help for "vorlane CMD --help", otherwise runs it.
juce::ConsoleApplication::Command command (const char* name, const char* usage, const char* summary,
                                           const char* details, Handler handler)
{
    juce::ConsoleApplication::Command c { name, usage, summary, details, {} };
    c.command = [c, handler] (const juce::ArgumentList& args) {
        if (args.containsOption ("--help|-h"))
        {
            std::cout << "Usage: vorlane " << c.argumentDescription << "\n\n" << c.longDescription << std::endl;
            return;
        }
        handler (args);
    };
    return c;
}
} // namespace

int main (int argc, char* argv[])
{
    // The processor's timer and worker thread need the message system.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::ConsoleApplication app;
    app.addHelpCommand ("--help|-h", "Vorlane mastering assistant, offline.\nUsage: vorlane COMMAND [options]", false);
    app.addDefaultCommand ({ "", "", "", "", [&app] (const juce::ArgumentList& args) {
                                if (args.size() > 0)
                                    juce::ConsoleApplication::fail ("vorlane: error: unknown command '" + args[0].text + "' (try vorlane --help)");
                                app.printCommandList (args);
                            } });
    app.addCommand ({ "--version", "--version", "Prints the version", {},
                      [] (const juce::ArgumentList&) { std::cout << "vorlane " << vl::productVersion() << std::endl; } });
    app.addCommand (command ("render",
                             "render IN OUT [--state FILE | --preset FILE] [--params FILE.json] [--set ID=VALUE]...\n"
                             "       [--order i,i,...] [--block N] [--format wav|flac] [--bits 16|24|32f] [--rate HZ] [--overwrite]",
                             "Runs an audio file through the processor",
                             "Runs IN (WAV, AIFF or FLAC, mono or stereo) through the plug-in's processor offline\n"
                             "and writes OUT, lined up with IN sample for sample.\n"
                             "  --state FILE    starts from a state the plug-in saved (master --state-out)\n"
                             "  --preset FILE   starts from a preset file (*.vorlane, master --save-preset)\n"
                             "  --params FILE   sets the parameters and order of a master's --report (and its\n"
                             "                  delivery: the same input gives master's output bit for bit), or of\n"
                             "                  a list {\"parameters\": {\"out\": -6, \"mode\": \"Self-master\"}}\n"
                             "  --set ID=VALUE  sets a parameter (plain units: dB, Hz, ms, %, ratio; a choice's\n"
                             "                  index or item name; a switch's 1/0 or on/off); repeatable\n"
                             "  --order i,...   the chain order, nine module indices 0-8\n"
                             "  --block N       host block size (default 512)\n"
                             DELIVERY_HELP
                             "  --overwrite     allows OUT to be IN",
                             vl::cli::renderCommand));
    app.addCommand (command ("params", "params", "Lists the parameters",
                             "Lists every parameter: ID, name, range, default and the default's text.",
                             vl::cli::paramsCommand));
    app.addCommand (command ("meter", "meter FILE... [--json] [-j N]", "Measures whole files (EBU R128)",
                             "Measures each FILE whole as ITU-R BS.1770-4 and EBU R128 define it: integrated\n"
                             "loudness, loudness range, true peak (each channel and the larger), sample peak,\n"
                             "maximum momentary and short-term loudness (on a 10 ms grid), and what a player\n"
                             "that normalises to -14 LUFS would do to it. A mono file is one channel (3 LU\n"
                             "below the same signal in both channels of a stereo file).\n"
                             "  --json   one JSON object (a list for several files) instead of text\n"
                             "  -j N     files measured at once (default: the machine's cores)\n"
                             "A file that cannot be measured is reported at the end (exit code 1).",
                             vl::cli::meterCommand));
    app.addCommand (command ("analyse", "analyse FILE [--json] [--from SEC] [--seconds N]",
                             "Analyses a file as LISTEN would",
                             "Records up to N seconds (default 20, at least 6) of FILE's signal from SEC (default 0),\n"
                             "skipping silent stretches as LISTEN does, analyses it and prints the record:\n"
                             "readable text, or one JSON object with --json. For the whole file: vorlane meter.",
                             vl::cli::analyseCommand));
    app.addCommand (command ("master",
                             "master IN OUT [--genre NAME] [--style NAME] [--intensity NAME] [--mode hand-off|self-master]\n"
                             "       [--recipe NAME]... [--listen-from SEC] [--reference REF] [--report FILE.json]\n"
                             "       [--state-out FILE] [--save-preset FILE.vorlane] [--picture FILE.png] [--as-plugin]\n"
                             "       [--format wav|flac] [--bits 16|24|32f] [--rate HZ] [--overwrite]\n"
                             "       master IN... --out-dir DIR [-j N] [--reports] [the options above but the files]",
                             "Masters a file as the plug-in's LISTEN does",
                             "Plays IN through the processor, presses LISTEN at SEC (default: the start of the\n"
                             "loudest 20 s), builds the chain for the genre, style, intensity, mode and recipes\n"
                             "(names as on the plug-in's face, any case), renders the whole file with the latency\n"
                             "compensated and writes OUT. Prints the headline, the notes and OUT's measurement.\n"
                             "LISTEN hears 20 s; where the whole file as written peaks above the mode's target\n"
                             "(-6.0 dBTP HAND-OFF, -3.0 dBTP SELF-MASTER), OUTPUT is lowered by the excess and the\n"
                             "file rendered again, and a note says so. --as-plugin keeps the plug-in's OUTPUT.\n"
                             "  --reference REF     learns REF's tonal balance first\n"
                             "  --report FILE       headline, notes, every parameter (plain value and text), the\n"
                             "                      order, the delivery and the measurement as JSON; render --params\n"
                             "                      FILE replays it\n"
                             "  --state-out FILE    the plug-in's state after mastering, as a host would save it\n"
                             "  --save-preset FILE  the chain as a preset file (render --state / --preset apply it\n"
                             "                      to other files; the same file gives the same output)\n"
                             "  --picture FILE.png  the plug-in's overview screen for the whole file\n"
                             DELIVERY_HELP
                             "  --overwrite         allows an output to replace an input\n"
                             "With --out-dir, every IN is mastered into DIR under its own name, up to -j N files at\n"
                             "once (default: the machine's cores); --reports writes NAME.json beside each. A file\n"
                             "that fails is reported at the end (exit code 1); the others are written.",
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
    return app.findAndRunCommand (juce::ArgumentList (argc, argv), true);
}
