/*
 * Carries out the master and demo commands. For one file the options are read into a
 * MasterOptions, the paths to be written are checked against the inputs, and only then is audio
 * opened, mastered and committed, with the report, state, preset and picture after it. With
 * --out-dir the option checks run once here and the work goes to the album or batch code, which
 * gets the command line itself. MasterOptions points to the reference and the match without owning
 * them, so they must outlive the mastering call.
 */
#include "analysis/ChainSettings.h"
#include "analysis/GenreTables.h"
#include "plugin/ListenNotes.h"
#include "plugin/VorlaneProcessor.h"
#include "tools/Album.h"
#include "tools/ChainReport.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/DemoTrack.h"
#include "tools/LoudnessTargets.h"
#include "tools/MasterBatch.h"
#include "tools/Mastering.h"
#include "tools/MatchOptions.h"
#include "tools/Measurement.h"
#include "tools/OverviewPicture.h"
#include "tools/SessionFiles.h"

#include <iostream>

namespace vl::cli
{

namespace
{
using NameOf = juce::String (*) (int);

// Index of `text` among names(0 ... count-1), ignoring case, or a failure listing them.
int matchName (const juce::String& option, const juce::String& text, NameOf names, int count)
{
    juce::StringArray known;
    for (int i = 0; i < count; ++i)
    {
        // The index found is the setting's value, so `names` must follow the order of the
        // settings.
        if (names (i).equalsIgnoreCase (text.trim()))
            return i;
        known.add ("\"" + names (i) + "\"");
    }
    failWith (option + ": unknown name '" + text + "'; choose one of " + known.joinIntoString (", "));
}

juce::String modeName (int mode) { return mode == 0 ? "hand-off" : "self-master"; }

MasterOptions optionsFrom (const CommandLine& cl, const juce::String& output)
{
    MasterOptions o;
    // Each choice is set only when its option is given; otherwise the default in MasterOptions
    // stands.
    if (cl.all ("--genre").size() > 0)
        o.genre = matchName ("--genre", cl.last ("--genre"), genreName, kNumGenres);
    if (cl.all ("--style").size() > 0)
        o.style = matchName ("--style", cl.last ("--style"), styleName, kNumStyles);
    if (cl.all ("--intensity").size() > 0)
        o.intensity = matchName ("--intensity", cl.last ("--intensity"), intensityName, kNumIntensities);
    if (cl.all ("--mode").size() > 0)
        o.mode = matchName ("--mode", cl.last ("--mode"), modeName, 2);
    for (const auto& recipe : cl.all ("--recipe"))
    {
        const int r = matchName ("--recipe", recipe, recipeName, kNumRecipes);
        // One bit per recipe, read back by the same shift in masterTrack: recipe 2 sets the bit
        // worth 4.
        o.recipes |= 1 << r;
        // The two dynamics recipes exclude each other; the later one wins, as on the face.
        if (r == kKeepDynamics)
            o.recipes &= ~(1 << kLoudAndDense);
        if (r == kLoudAndDense)
            o.recipes &= ~(1 << kKeepDynamics);
    }
    if (const auto from = cl.last ("--listen-from"); from.isNotEmpty())
    {
        // Digits and dots only, so a negative start is refused; a start past the end is clamped
        // later in listenTo.
        if (! from.trim().containsOnly ("0123456789.") || from.trim().isEmpty())
            failWith ("--listen-from needs a number of seconds, got '" + from + "'");
        o.listenFromSeconds = from.getDoubleValue();
    }
    o.asPlugin = cl.has ("--as-plugin");
    o.bpm = bpmOption (cl);
    // --album counts as asking, so an album with no numbers still gets the default target.
    o.finishing = finishingTargetOrFail (cl, cl.has ("--album"));
    // Reads the mode, so it must follow the --mode step above.
    if (o.finishing && o.mode == 0)
        failHandOffFinishing (cl, "add --mode self-master");
    // Called for its failures alone, before any audio is opened; matchOrFail reads the percentage.
    matchPercentOrFail (cl);
    juce::String error;
    if (! parseDelivery (cl, output, o.delivery, error))
        failWith (error);
    return o;
}

juce::String deliveryText (const Delivery& d, double rate)
{
    // An integer format's enumerator value is its bit depth, as printed here.
    const juce::String bits = d.bits == SampleBits::float32 ? "32-bit float" : juce::String ((int) d.bits) + "-bit";
    return juce::String (rate, 0) + " Hz, " + bits + (d.format == FileFormat::flac ? " FLAC" : " WAV");
}

void printOutcome (const MasterOutcome& outcome, const Delivery& delivery)
{
    std::cout << outcome.headline << "\n\n";
    for (const auto& note : outcome.notes)
        std::cout << "- " << note.text << "\n";
    std::cout << "\n";
    if (outcome.match)
        std::cout << matchLine (*outcome.match, false) << "\n";
    if (outcome.finishing)
        std::cout << finishingLine (*outcome.finishing, false) << "\n";
    const auto& m = outcome.measured;
    std::cout << "output: " << juce::String (m.lufsIntegrated, 1) << " LUFS integrated, " << juce::String (m.truePeakDb, 1)
              << " dBTP true peak, " << juce::String (m.loudnessRange, 1) << " LU loudness range ("
              << deliveryText (delivery, outcome.outputRate) << ")\n"
              << normaliserText (m) << "\n";
    std::cout.flush();
}

// The match --match asks for toward the --reference file, read: fails where it
// cannot be matched; a self-master is finished at the reference's loudness.
std::optional<MatchSetup> matchOrFail (const CommandLine& cl, AudioInput& reference, AudioInput* input, MasterOptions& options)
{
    // Without --match the reference is still learned from, but nothing is matched to it.
    const auto percent = matchPercentOrFail (cl);
    if (! percent)
        return {};
    auto setup = matchSetupOrFail (cl, reference, *percent, input);
    // Replaces the finishing that optionsFrom chose; the mode must be settled by now.
    options.finishing = matchFinishingOrFail (cl, options.mode, setup);
    return setup;
}

// Where the chain goes beside the audio; a default File() is not written.
struct ChainOutputs
{
    juce::File report, state, preset, picture;

    juce::Array<juce::File> all() const { return { report, state, preset, picture }; }
};

// Masters `input` and writes the result; fails (writing nothing) when LISTEN
// found too little signal or the delivery failed. Progress goes to `bar`, or
// as lines to a parent vorlane.
void masterAndWrite (AudioInput& input, const MasterOptions& options, const juce::File& outFile,
                     const ChainOutputs& outputs, const juce::String& inputName, ProgressBar& bar, bool progressAsLines)
{
    VorlaneProcessor processor;
    // Declared after the processor it draws from, so it is destroyed first. It stays null unless a
    // picture is asked for.
    std::unique_ptr<OverviewPicture> picture;
    MasterHooks hooks;
    hooks.progress = progressAsLines ? progressLines() : bar.callback();
    if (outputs.picture != juce::File())
    {
        // The picture follows the render that is written, the last one.
        hooks.renderStarts = [&] { picture = std::make_unique<OverviewPicture> (processor); };
        // These hooks hold references to locals, so they are good only during this call.
        hooks.afterEachBlock = [&] { picture->afterBlock(); };
    }
    const auto outcome = masterTrack (processor, input, options, outFile, hooks);
    // An error text means the work failed; no text but no chain either means too little was heard,
    // which is tested next.
    if (outcome.error.isNotEmpty())
        failWith (outcome.error);
    if (! outcome.built) // a capture under 6 s is cancelled without a note; say what the plug-in says
        failWith (kNotEnoughToListenNote);

    input.close(); // the output may replace it
    // The audio goes first: a side file is written only once the master is in place.
    commitOrFail (*outcome.written);
    if (outputs.report != juce::File())
        writeAtomicallyOrFail (outputs.report, [&] (const juce::File& f) {
            // Writes to the file it is handed; an empty string means success.
            const auto report = reportOf (outcome, inputName, outFile.getFullPathName(), options.delivery);
            return f.replaceWithText (juce::JSON::toString (report, false) + "\n") ? juce::String() : "cannot write " + f.getFullPathName();
        });
    if (outputs.state != juce::File())
        writeStateOrFail (outputs.state, outcome.state);
    if (outputs.preset != juce::File())
        writePresetOrFail (outputs.preset, outcome.chainTree);
    if (picture != nullptr)
        writePngOrFail (outputs.picture, picture->draw());

    // Cleared first so the outcome does not land on the bar's line.
    bar.clear();
    printOutcome (outcome, options.delivery);
    if (picture != nullptr)
        std::cout << "wrote " << outputs.picture.getFullPathName() << "\n";
    std::cout << "wrote " << outFile.getFullPathName() << std::endl;
}

void masterOneFile (const CommandLine& cl)
{
    cl.allowOperands (2);
    if (cl.positional.size() != 2)
        failWith ("master needs an input and an output file, or inputs and --out-dir DIR (try vorlane master --help)");

    auto options = optionsFrom (cl, cl.positional[1]);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // An option not given yields a default File(), which the later steps take as nothing to write.
    auto fileOf = [&] (const char* option) {
        const auto path = cl.last (option);
        return path.isEmpty() ? juce::File() : cwd.getChildFile (path);
    };
    const ChainOutputs outputs { fileOf ("--report"), fileOf ("--state-out"), fileOf ("--save-preset"), fileOf ("--picture") };
    const auto outFile = cwd.getChildFile (cl.positional[1]);

    // Found out before the work, not after it.
    juce::Array<juce::File> written { outFile };
    written.addArray (outputs.all());
    // The reference counts as an input, so no output may fall on it.
    checkOutputsOrFail ({ cwd.getChildFile (cl.positional[0]), fileOf ("--reference") }, written, cl.has ("--overwrite"));

    auto input = openAudioOrFail (cl.positional[0]);
    FileInput reference;
    std::optional<MatchSetup> match;
    if (const auto ref = cl.last ("--reference"); ref.isNotEmpty())
    {
        reference = openAudioOrFail (ref);
        options.reference = &reference;
        match = matchOrFail (cl, reference, &input, options);
        // Points into the local optional, which must not be assigned again before masterAndWrite
        // returns.
        options.match = match ? &*match : nullptr;
    }

    ProgressBar bar;
    masterAndWrite (input, options, outFile, outputs, cl.positional[0], bar, cl.has (kProgressLinesFlag));
}
} // namespace

void masterCommand (const CommandLine& cl)
{
    // An empty --out-dir counts as none given.
    if (cl.last ("--out-dir").isEmpty())
    {
        if (cl.has ("--album"))
            failWith ("--album needs --out-dir: it masters several files into one folder");
        masterOneFile (cl);
        return;
    }

    // Checks every option here, and the reference a match needs, so a bad one
    // fails once, not once per file.
    auto options = optionsFrom (cl, {});
    if (matchPercentOrFail (cl))
    {
        // Opened for the checks only and let go at the end of this block.
        auto reference = openAudioOrFail (cl.last ("--reference"));
        // A null input, since there is no single file to pass here. The setup returned is dropped:
        // only the failures matter.
        matchOrFail (cl, reference, nullptr, options);
    }
    if (cl.has ("--album"))
        masterAlbum (cl);
    else
        masterBatch (cl);
}

void demoCommand (const CommandLine& cl)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (cl.last ("--out", "vorlane-demo"));
    if (! folder.createDirectory())
        failWith ("cannot create the folder " + folder.getFullPathName());

    AudioFile demo;
    demo.sampleRate = 48000.0;
    demo.audio = makeDemoTrack (demo.sampleRate, 24.0);
    const auto inputFile = folder.getChildFile ("demo-input.wav");
    // The mastering below reads the buffer in memory; this file is the copy the report names as
    // its input.
    writeAudioOrFail (inputFile, demo.audio, demo.sampleRate, Delivery {});

    MasterOptions options; // House, Warm, Normal, Hand-off: the plug-in's defaults
    ProgressBar bar;
    BufferInput input (demo);
    // Only the report is asked for beside the audio; the empty entries are skipped.
    masterAndWrite (input, options, folder.getChildFile ("demo-output.wav"), { folder.getChildFile ("report.json"), {}, {}, {} },
                    inputFile.getFullPathName(), bar, false);
}

} // namespace vl::cli
