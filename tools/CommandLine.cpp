/*
 * Turns a subcommand's words into positionals, valued options and flags, and wraps file reading
 * and writing so that a problem ends the command rather than coming back as a result to test.
 * parseCommandLine fills one CommandLine, which `all` and `last` then query. The wrappers whose
 * names end in OrFail pass a one-line reason to failWith, which throws, so code after such a call
 * runs only on success. checkOutputsOrFail has to run before the work whose outputs it guards.
 */
#include "tools/CommandLine.h"

#include "tools/Delivery.h"
#include "tools/SafeFiles.h"

#include <cstdlib>
#include <iostream>

namespace vl::cli
{

juce::StringArray CommandLine::all (const juce::String& option) const
{
    juce::StringArray result;
    // A multimap keeps equal keys in the order they were inserted, so repeated options come back
    // as typed: `--set a=1 --set b=2` gives "a=1", "b=2".
    const auto range = values.equal_range (option);
    for (auto it = range.first; it != range.second; ++it)
        result.add (it->second);
    return result;
}

juce::String CommandLine::last (const juce::String& option, const juce::String& fallback) const
{
    const auto found = all (option);
    // The last occurrence wins: `--block 256 --block 512` gives 512. The fallback stands in only
    // when the option was not given at all; `--block=` yields an empty string instead.
    return found.isEmpty() ? fallback : found[found.size() - 1];
}

CommandLine parseCommandLine (const juce::ArgumentList& args, const juce::StringArray& valued,
                              const juce::StringArray& flagNames)
{
    CommandLine result;
    // The first argument is the subcommand itself.
    for (int i = 1; i < args.size(); ++i)
    {
        const auto text = args[i].text;
        // A lone "-" and words made only of digits, signs, dots and commas count as positional, so
        // "-6.5" is not mistaken for an option.
        if (! text.startsWith ("-") || text == "-" || text.containsOnly ("-0123456789.,"))
        {
            result.positional.add (text);
            continue;
        }

        const auto name = text.upToFirstOccurrenceOf ("=", false, false);
        if (valued.contains (name))
        {
            // With "=", the value is whatever follows the first one, so `--set=gain=3` stores
            // "gain=3". Without it, the next word is consumed whatever it looks like, and the ++i
            // keeps the loop from reading it again.
            if (text.containsChar ('='))
                result.values.emplace (name, text.fromFirstOccurrenceOf ("=", false, false));
            else if (i + 1 < args.size())
                result.values.emplace (name, args[++i].text);
            else
                failWith (name + " needs a value");
        }
        else if (flagNames.contains (text))
        {
            result.flags.add (text);
        }
        else
        {
            failWith ("unknown option " + text + " (try --help)");
        }
    }
    return result;
}

int parseIntOption (const juce::String& option, const juce::String& text, int lo, int hi)
{
    const auto trimmed = text.trim();
    // Nine digits at most means getIntValue cannot overflow an int (999999999 fits), so the range
    // test can rely on it. Signs and decimals are refused, while leading zeros pass: "007" is 7.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9
        || trimmed.getIntValue() < lo || trimmed.getIntValue() > hi)
        failWith (option + " needs a whole number from " + juce::String (lo) + " to "
                                        + juce::String (hi) + ", got '" + text + "'");
    return trimmed.getIntValue();
}

void warn (const juce::String& message)
{
    std::cerr << "vorlane: warning: " << message << std::endl;
}

} // namespace vl::cli

namespace vl::cli
{

AudioFile readAudioOrFail (const juce::String& path)
{
    AudioFile file;
    juce::String error;
    // getChildFile returns an absolute path unchanged, so both relative and absolute names work
    // here.
    if (! readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), file, error))
        failWith (error);
    return file;
}

void writeAudioOrFail (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, const Delivery& delivery)
{
    juce::String error;
    if (! writeAudioFile (file, audio, sampleRate, delivery.format, delivery.bits, error))
        failWith (error);
}

void writeAtomicallyOrFail (const juce::File& file, const std::function<juce::String (const juce::File& temporary)>& write)
{
    juce::String error;
    if (! writeAtomically (file, error, write))
        failWith (error);
}

void writePngOrFail (const juce::File& file, const juce::Image& image)
{
    writeAtomicallyOrFail (file, [&image] (const juce::File& temporary) {
        // An empty string tells writeAtomically that the write succeeded. The stream is local to
        // the callback, so it is closed by the time writeAtomically carries on with the temporary
        // file.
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
        // Comparing each output with the earlier ones covers every pair once. This check ignores
        // `overwrite`, which only permits replacing an input.
        for (int j = 0; j < i; ++j)
            if (isSameFile (outputs[j], out))
                failWith (out.getFullPathName() + " would be written twice");
        if (! overwrite)
            for (const auto& in : inputs)
                if (in != juce::File() && isSameFile (in, out))
                    failWith ("refusing to write over the input " + in.getFullPathName() + " (add --overwrite to replace it)");
    }
}

void failWith (const juce::String& message)
{
    juce::ConsoleApplication::fail ("vorlane: error: " + message);
    std::abort(); // fail() throws; this is never reached
}

} // namespace vl::cli
