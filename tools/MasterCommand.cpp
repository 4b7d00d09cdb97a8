#include "analysis/GenreTables.h"
#include "analysis/ChainSettings.h"
#include "plugin/ListenNotes.h"
#include "core/ParamTable.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/DemoTrack.h"
#include "tools/Mastering.h"
#include "tools/OverviewPicture.h"
#include "tools/SessionFiles.h"
#include "plugin/VorlaneProcessor.h"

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
        if (names (i).equalsIgnoreCase (text.trim()))
            return i;
        known.add ("\"" + names (i) + "\"");
    }
    failWith (option + ": unknown name '" + text + "'; choose one of " + known.joinIntoString (", "));
}

juce::String modeName (int mode) { return mode == 0 ? "hand-off" : "self-master"; }

MasterOptions optionsFrom (const CommandLine& cl)
{
    MasterOptions o;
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
        o.recipes |= 1 << r;
        // The two dynamics recipes exclude each other; the later one wins, as on the face.
        if (r == kKeepDynamics)
            o.recipes &= ~(1 << kLoudAndDense);
        if (r == kLoudAndDense)
            o.recipes &= ~(1 << kKeepDynamics);
    }
    if (const auto from = cl.last ("--listen-from"); from.isNotEmpty())
    {
        if (! from.trim().containsOnly ("0123456789.") || from.trim().isEmpty())
            failWith ("--listen-from needs a number of seconds, got '" + from + "'");
        o.listenFromSeconds = from.getDoubleValue();
    }
    return o;
}

juce::var reportOf (const MasterOutcome& outcome, const juce::String& input, const juce::String& output)
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("input", input);
    root->setProperty ("output", output);
    root->setProperty ("listenFromSeconds", outcome.listenFromSeconds);
    root->setProperty ("headline", outcome.headline);

    juce::Array<juce::var> notes;
    for (const auto& note : outcome.notes)
    {
        auto* n = new juce::DynamicObject();
        n->setProperty ("module", note.module);
        n->setProperty ("text", note.text);
        notes.add (juce::var (n));
    }
    root->setProperty ("notes", notes);

    auto* parameters = new juce::DynamicObject();
    for (int i = 0; i < kNumParameters; ++i)
    {
        const auto& row = kParameterTable[(size_t) i];
        parameters->setProperty (row.id, displayText (row, outcome.parameters.get (i)));
    }
    root->setProperty ("parameters", juce::var (parameters));

    juce::Array<juce::var> order;
    for (int m : outcome.order)
        order.add (m);
    root->setProperty ("order", order);

    auto* measured = new juce::DynamicObject();
    measured->setProperty ("integratedLufs", outcome.integratedLufs);
    measured->setProperty ("truePeakDb", outcome.truePeakDb);
    root->setProperty ("measured", juce::var (measured));
    return juce::var (root);
}

void printOutcome (const MasterOutcome& outcome)
{
    std::cout << outcome.headline << "\n\n";
    for (const auto& note : outcome.notes)
        std::cout << "- " << note.text << "\n";
    if (outcome.built)
        std::cout << "\noutput: " << juce::String (outcome.integratedLufs, 1) << " LUFS integrated, "
                  << juce::String (outcome.truePeakDb, 1) << " dBTP true peak\n";
    std::cout.flush();
}

void writeReport (const juce::File& file, const juce::var& report)
{
    if (! file.replaceWithText (juce::JSON::toString (report, false) + "\n"))
        failWith ("cannot write " + file.getFullPathName());
}

void writePicture (const juce::File& file, const juce::Image& picture)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, out))
        failWith ("cannot write " + file.getFullPathName());
}

// Where the chain goes beside the audio; a default File() is not written.
struct ChainOutputs
{
    juce::File report, state, preset, picture;
};

// Masters `input` and writes the result; fails (writing nothing) when LISTEN found too little signal.
void masterAndWrite (const AudioFile& input, const MasterOptions& options, const juce::File& outFile,
                     const ChainOutputs& outputs, const juce::String& inputName)
{
    VorlaneProcessor processor;
    std::unique_ptr<OverviewPicture> picture;
    if (outputs.picture != juce::File())
        picture = std::make_unique<OverviewPicture> (processor);
    const auto outcome = masterTrack (processor, input, options, [&picture] { if (picture) picture->afterBlock(); });
    if (! outcome.built)
    {
        // A capture under 6 s is cancelled without a note; say what the plug-in says.
        failWith (kNotEnoughToListenNote);
    }

    writeWavOrFail (outFile, outcome.output, input.sampleRate, false);
    printOutcome (outcome);
    if (outputs.report != juce::File())
        writeReport (outputs.report, reportOf (outcome, inputName, outFile.getFullPathName()));
    if (outputs.state != juce::File())
        writeStateOrFail (outputs.state, outcome.state);
    if (outputs.preset != juce::File())
        writePresetOrFail (outputs.preset, outcome.chainTree);
    if (picture != nullptr)
    {
        writePicture (outputs.picture, picture->draw());
        std::cout << "wrote " << outputs.picture.getFullPathName() << "\n";
    }
    std::cout << "wrote " << outFile.getFullPathName() << std::endl;
}
} // namespace

void masterCommand (const juce::ArgumentList& args)
{
    const auto cl = parseCommandLine (args, { "--genre", "--style", "--intensity", "--mode", "--recipe", "--listen-from",
                                              "--reference", "--report", "--state-out", "--save-preset", "--picture" }, {});
    if (cl.positional.size() != 2)
        failWith ("master needs an input and an output file (try vorlane master --help)");

    auto options = optionsFrom (cl);
    const auto input = readAudioOrFail (cl.positional[0]);
    AudioFile reference;
    if (const auto ref = cl.last ("--reference"); ref.isNotEmpty())
    {
        reference = readAudioOrFail (ref);
        options.reference = &reference;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    auto fileOf = [&] (const char* option) {
        const auto path = cl.last (option);
        return path.isEmpty() ? juce::File() : cwd.getChildFile (path);
    };
    const ChainOutputs outputs { fileOf ("--report"), fileOf ("--state-out"), fileOf ("--save-preset"), fileOf ("--picture") };
    // Found out before the render, not after it.
    if (outputs.picture != juce::File() && ! outputs.picture.getParentDirectory().isDirectory())
        failWith ("cannot write " + outputs.picture.getFullPathName() + ": no such folder");
    masterAndWrite (input, options, cwd.getChildFile (cl.positional[1]), outputs, cl.positional[0]);
}

void demoCommand (const juce::ArgumentList& args)
{
    const auto cl = parseCommandLine (args, { "--out" }, {});
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (cl.last ("--out", "vorlane-demo"));
    if (! folder.createDirectory())
        failWith ("cannot create the folder " + folder.getFullPathName());

    AudioFile demo;
    demo.sampleRate = 48000.0;
    demo.audio = makeDemoTrack (demo.sampleRate, 24.0);
    const auto inputFile = folder.getChildFile ("demo-input.wav");
    writeWavOrFail (inputFile, demo.audio, demo.sampleRate, false);

    MasterOptions options; // House, Warm, Normal, Hand-off: the plug-in's defaults
    masterAndWrite (demo, options, folder.getChildFile ("demo-output.wav"), { folder.getChildFile ("report.json"), {}, {}, {} },
                    inputFile.getFullPathName());
}

} // namespace vl::cli
