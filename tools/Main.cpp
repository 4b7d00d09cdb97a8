#include "tools/Commands.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // The processor's timer and worker thread need the message system.
    juce::ScopedJuceInitialiser_GUI juce;

    // Commands are matched by their exact name; JUCE's option matching would
    // take "-14" for "-h" (it looks for the character code of 'h', "104").
    juce::ConsoleApplication app;
    const auto printCommands = [] (const juce::ArgumentList&) {
        std::vector<juce::StringArray> rows;
        for (const auto& row : vl::cli::commandTable())
            rows.push_back ({ " vorlane " + row.forms[0], row.summary });
        std::cout << "Vorlane mastering assistant, offline.\nUsage: vorlane COMMAND [options]   (vorlane COMMAND --help)\n"
                  << vl::cli::formatColumns (rows) << std::flush;
    };
    app.addCommand ({ "--help", "--help", "", {}, printCommands });
    for (const auto& row : vl::cli::commandTable())
        app.addCommand ({ row.name, row.forms[0], row.summary, {},
                          [&row] (const juce::ArgumentList& args) { vl::cli::runCommand (row, args); } });
    app.addDefaultCommand ({ "", "", "", "", [printCommands] (const juce::ArgumentList& args) {
                                if (args.size() > 0 && args[0].text != "-h")
                                    juce::ConsoleApplication::fail ("vorlane: error: unknown command '" + args[0].text + "' (try vorlane --help)");
                                printCommands (args);
                            } });
    return app.findAndRunCommand (juce::ArgumentList (argc, argv), true);
}
