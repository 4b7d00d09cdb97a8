/*
 * Turns a command's words into a CommandLine, as its CommandRow allows, and holds the failing
 * wrappers that commands share. runCommand parses first and looks for help afterwards, so an
 * unknown option or a surplus operand is refused even beside --help. Values and switches are
 * stored under the first of an option's names, and lookups have to use that name. The wrappers
 * pass an error text from a lower-level call to failWith, which leaves by an exception, so code
 * after a wrapper can count on success.
 */
#include "tools/CommandLine.h"

#include "tools/Delivery.h"
#include "tools/SafeFiles.h"

#include <cstdlib>
#include <iostream>

namespace vl::cli
{

// A multimap keeps equal keys in the order they were inserted, so the result follows the command
// line; last() relies on that.
juce::StringArray CommandLine::all (const juce::String& option) const
{
    juce::StringArray result;
    const auto range = values.equal_range (option);
    for (auto it = range.first; it != range.second; ++it)
        result.add (it->second);
    return result;
}

// The latest use wins: "--rate 44100 --rate 48000" gives "48000". The fallback stands in only for
// an option that is absent; "--rate=" was given, so it yields an empty string.
juce::String CommandLine::last (const juce::String& option, const juce::String& fallback) const
{
    const auto found = all (option);
    return found.isEmpty() ? fallback : found[found.size() - 1];
}

// `count` doubles as the index of the first operand too many: with a count of 2 and three
// operands, positional[2] is named. It must not be negative, which is why the parser skips this
// call for -1.
void CommandLine::allowOperands (int count) const
{
    if (positional.size() > count)
        failWith ("unexpected argument '" + positional[count] + "' (try vorlane " + command + " --help)");
}

namespace
{
// Kept out of the rows so that commands need not list it; helpText walks row.options and therefore
// doesn't show it.
const OptionRow kHelpOption { "--help|-h", nullptr, nullptr };

// "-j|--jobs" gives "-j" and "--jobs"; index 0 is the key under which the parser files the option.
juce::StringArray namesOf (const OptionRow& option) { return juce::StringArray::fromTokens (option.name, "|", ""); }

// The result points into the row or at kHelpOption, so the row must outlive it. nullptr means that
// no name matched.
const OptionRow* findOption (const CommandRow& row, const juce::String& name)
{
    if (namesOf (kHelpOption).contains (name))
        return &kHelpOption;
    for (const auto& option : row.options)
        if (namesOf (option).contains (name))
            return &option;
    return nullptr;
}

// "-14" or "-0.5" where no option was asked for: a stray argument, not an option.
bool isNumber (const juce::String& text)
{
    // The caller has already seen the leading dash, so it is dropped unchecked. "-14" leaves "14"
    // and passes; "-." has no digit and doesn't. The answer affects only the wording of the
    // refusal.
    const auto digits = text.substring (1);
    return digits.isNotEmpty() && digits.containsOnly ("0123456789.") && digits.containsAnyOf ("0123456789");
}

// "80", ".5", "-3" or "150%" after an option whose value may be left out: its
// value, to be judged as such; anything else is the next argument.
bool startsAsNumber (const juce::String& text)
{
    // Just the first character after an optional sign counts: "-3" and "80abc" pass, "-j" doesn't.
    // Whoever reads the value has to judge the rest.
    const auto rest = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
    return rest.isNotEmpty() && juce::String ("0123456789.").containsChar (rest[0]);
}
} // namespace

CommandLine parseCommandLine (const juce::ArgumentList& args, const CommandRow& row)
{
    CommandLine result;
    result.command = row.name;
    const juce::String tryHelp = " (try vorlane " + result.command + " --help)";
    // The first argument is the command itself.
    for (int i = 1; i < args.size(); ++i)
    {
        const auto text = args[i].text;
        // A lone "-" is an operand, not an option.
        if (! text.startsWith ("-") || text == "-")
        {
            result.positional.add (text);
            continue;
        }

        // Cutting at the first "=" lets values contain more of them: "--set=out=-6" is the name
        // "--set" with the value "out=-6".
        const auto name = text.upToFirstOccurrenceOf ("=", false, false);
        const auto* option = findOption (row, name);
        if (option == nullptr)
            failWith ((isNumber (text) ? "unexpected argument '" + text + "'" : "unknown option " + name) + tryHelp);

        const auto key = namesOf (*option)[0];
        const bool valueAttached = text.containsChar ('=');
        if (option->value == nullptr)
        {
            if (valueAttached)
                failWith (name + " takes no value" + tryHelp);
            result.flags.addIfNotAlreadyThere (key);
        }
        else if (valueAttached)
            result.values.emplace (key, text.fromFirstOccurrenceOf ("=", false, false));
        else if (option->value[0] == '[')
        {
            // The next word is consumed only if it looks numeric. "--match 80" is stored in
            // values, while "--match" before another option lands in flags, so a reader has to
            // look in both.
            if (i + 1 < args.size() && startsAsNumber (args[i + 1].text))
                result.values.emplace (key, args[++i].text);
            else
                result.flags.addIfNotAlreadyThere (key);
        }
        else if (i + 1 < args.size())
            result.values.emplace (key, args[++i].text);
        else
            failWith (name + " needs a value (" + option->value + ")" + tryHelp);
    }
    if (row.maxOperands >= 0)
        result.allowOperands (row.maxOperands);
    return result;
}

juce::String helpText (const CommandRow& row)
{
    juce::String text;
    for (int i = 0; i < row.forms.size(); ++i)
        text << (i == 0 ? "Usage: vorlane " : "       vorlane ") << row.forms[i] << "\n";
    text << "\n" << row.description << "\n";

    // Labels are gathered before anything is written because the column width depends on the
    // longest one.
    std::vector<std::pair<juce::String, const char*>> listed;
    int width = 0;
    for (const auto& option : row.options)
        if (option.help != nullptr)
        {
            auto label = namesOf (option).joinIntoString (", ");
            if (option.value != nullptr)
                label << " " << option.value;
            width = std::max (width, label.length());
            listed.emplace_back (label, option.help);
        }
    for (const auto& [label, help] : listed)
    {
        // Later help lines get a blank label of the same width. With a longest label of 10
        // characters, help text starts after 14: two of indent, ten of label, two of gap.
        const auto lines = juce::StringArray::fromLines (help);
        for (int i = 0; i < lines.size(); ++i)
            text << "  " << (i == 0 ? label : juce::String()).paddedRight (' ', width + 2) << lines[i] << "\n";
    }
    if (row.epilogue != nullptr)
        text << row.epilogue << "\n";
    return text;
}

void runCommand (const CommandRow& row, const juce::ArgumentList& args)
{
    const auto cl = parseCommandLine (args, row);
    if (cl.has ("--help"))
    {
        std::cout << helpText (row);
        std::cout.flush();
        return;
    }
    row.run (cl);
}

int parseIntOption (const juce::String& option, const juce::String& text, int lo, int hi)
{
    // Nine digits at most keeps the number inside an int before getIntValue reads it. Signs aren't
    // digits, so "-5" and "+5" are refused whatever `lo` is.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9
        || trimmed.getIntValue() < lo || trimmed.getIntValue() > hi)
        failWith (option + " needs a whole number from " + juce::String (lo) + " to "
                                        + juce::String (hi) + ", got '" + text + "'");
    return trimmed.getIntValue();
}

// Uses standard error, so results on standard output stay separate, and the command carries on.
void warn (const juce::String& message)
{
    std::cerr << "vorlane: warning: " << message << std::endl;
}

} // namespace vl::cli

namespace vl::cli
{

FileInput openAudioOrFail (const juce::String& path)
{
    FileInput input;
    juce::String error;
    if (! input.open (juce::File::getCurrentWorkingDirectory().getChildFile (path), error))
        failWith (error);
    return input;
}

void commitOrFail (PendingFile& file)
{
    juce::String error;
    if (! file.commit (error))
        failWith (error);
}

// The delivery supplies just format and bit depth here. `sampleRate` is passed separately and has
// to be the rate `audio` already has.
void writeAudioOrFail (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, const Delivery& delivery)
{
    juce::String error;
    if (! writeAudioFile (file, audio, sampleRate, delivery.format, delivery.bits, error))
        failWith (error);
}

// `write` reports success with an empty string and failure with the text to show.
void writeAtomicallyOrFail (const juce::File& file, const std::function<juce::String (const juce::File& temporary)>& write)
{
    juce::String error;
    if (! writeAtomically (file, error, write))
        failWith (error);
}

void writePngOrFail (const juce::File& file, const juce::Image& image)
{
    writeAtomicallyOrFail (file, [&image] (const juce::File& temporary) {
        // The stream is local to the lambda, so it is closed by the time the lambda has returned.
        juce::FileOutputStream out (temporary);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out) ? juce::String()
                                                                                        : "cannot write " + temporary.getFullPathName();
    });
}

void checkOutputsOrFail (const juce::Array<juce::File>& inputs, const juce::Array<juce::File>& outputs, bool overwrite)
{
    for (int i = 0; i < outputs.size(); ++i)
    {
        const auto& out = outputs[i];
        if (out == juce::File())
            continue;
        if (! out.getParentDirectory().isDirectory())
            failWith ("cannot write " + out.getFullPathName() + ": no such folder");
        // Comparing with earlier outputs only is enough to test each pair once. This check and the
        // folder check hold even with `overwrite`, which lifts the input check alone.
        for (int j = 0; j < i; ++j)
            if (isSameFile (outputs[j], out))
                failWith (out.getFullPathName() + " would be written twice");
        if (! overwrite)
            for (const auto& in : inputs)
                if (in != juce::File() && isSameFile (in, out))
                    failWith ("refusing to write over the input " + in.getFullPathName() + " (add --overwrite to replace it)");
    }
}

// The exception unwinds the stack, so destructors of the caller's locals run. The abort keeps the
// [[noreturn]] promise, as the compiler cannot tell that fail() doesn't come back.
void failWith (const juce::String& message)
{
    juce::ConsoleApplication::fail ("vorlane: error: " + message);
    std::abort(); // fail() throws; this is never reached
}

} // namespace vl::cli
