/*
 * Masters a set of pre-masters as one release. The target, the common delivery rate and the
 * batch's files are settled first; then every input is measured, planAlbum turns those loudnesses
 * into one target per track, and masterEach gets each track's own numbers as extra options.
 * Results come back through the per-track JSON reports and the written outputs, which feed both
 * album.json and the printed table. Inputs, outputs, reports, plan and rows are matched by index
 * alone, so their order must stay the same from start to end.
 */
#include "tools/Album.h"

#include "builder/NoteFormat.h"
#include "tools/AlbumPlan.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/LoudnessTargets.h"
#include "tools/MasterBatch.h"
#include "tools/Measurement.h"

#include <iostream>
#include <set>

namespace vl::cli
{

namespace
{
// Shared by batchFilesOrFail and the final write, so both speak of the same file name.
const juce::String kAlbumFile = "album.json";
// The options each track's vorlane gets as numbers of its own instead.
const juce::StringArray kAlbumOptions { "--album", "--loudness", "--ceiling", "--target" };

// The children's reports, when the user asked for none, in a folder of their own.
struct TemporaryReports
{
    // createTempFile only picks an unused name; nothing exists on disk until the constructor makes
    // it a folder.
    juce::File folder = juce::File::createTempFile ("vorlane-album");
    TemporaryReports() { folder.createDirectory(); }
    // Takes the reports with it, so they have to be read while the object is still in scope.
    ~TemporaryReports() { folder.deleteRecursively(); }
};

// Before anything is written: every input's header readable, one delivery rate.
void checkOneRateOrFail (const CommandLine& cl)
{
    Delivery delivery;
    juce::String error;
    if (! parseDelivery (cl, {}, delivery, error))
        failWith (error);
    std::set<int> rates;
    for (const auto& path : cl.positional)
    {
        // Relative paths resolve against the working directory, and an absolute one is taken as it
        // is. The reader closes again at the end of each pass, so a long album does not hold all
        // its files open.
        const auto reader = openAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), error);
        if (reader == nullptr)
            failWith (error);
        // What has to agree is the rate delivered, not the rate of the source: inputs at 44100 and
        // 48000 Hz pass if the delivery maps both to one rate. The set drops repeats.
        rates.insert ((int) delivery.rateFor (reader->sampleRate));
    }
    if (rates.size() > 1)
    {
        juce::StringArray listed;
        for (int rate : rates)
            listed.add (juce::String (rate));
        // The set runs in ascending order, so three rates read as "44100, 48000 and 96000". Taking
        // the last one out leaves at least one to join, as there are two or more here.
        const auto last = listed.strings.removeAndReturn (listed.size() - 1);
        failWith ("the album's tracks are at " + listed.joinIntoString (", ") + " and " + last
                  + " Hz: add --rate HZ to deliver them at one rate");
    }
}

// Every pre-master's integrated loudness, up to -j at once; fails naming those that cannot be measured.
std::vector<double> inputLoudnessOrFail (const CommandLine& cl, const BatchFiles& files)
{
    // Sized before the jobs start: each job writes only its own element, so parallel jobs need no
    // lock and the vector never moves under them.
    std::vector<double> lufs (files.jobs.size(), LoudnessMeter::kNoReading);
    const auto results = runBatch (
        files.jobs, "measuring", parallelJobs (cl.last ("-j")),
        [&] (int i, const std::function<void (double)>& progress) {
            JobResult r;
            ProgrammeMeasurement m;
            r.ok = measureFile (files.inputs[i], m, r.error, progress);
            lufs[(size_t) i] = m.lufsIntegrated;
            return r;
        },
        [] (int, const JobResult&) {});
    failIfAnyFailed (files.jobs, results);
    return lufs;
}

// What the table shows of a track, from its master's report.
struct TrackRow
{
    // Each var shares ownership of its object, so a row stays valid after the parsed report has
    // gone.
    juce::var measured, finishing;
};

// A missing file or broken JSON parses to a void var, and indexing that gives void again, so the
// one isObject check covers those cases as well as a report that lacks either section.
TrackRow rowOrFail (const juce::File& report)
{
    const auto json = juce::JSON::parse (report);
    TrackRow row { json["measured"], json["finishing"] };
    if (! row.measured.isObject() || ! row.finishing.isObject())
        failWith (report.getFullPathName() + ": not the report of a finished master");
    return row;
}

// Builds the content of album.json. A track's measurement goes in whole, but only three numbers of
// its finishing; one that the report lacks is written as null.
juce::var albumJson (const FinishingTarget& target, const BatchFiles& files, const std::vector<AlbumTrackPlan>& plan,
                     const std::vector<TrackRow>& rows, const ProgrammeMeasurement& album)
{
    // Held by a bare pointer until the return wraps it in a var, so an early return in between
    // would leak it.
    auto* root = new juce::DynamicObject();
    if (target.name.isNotEmpty())
        root->setProperty ("target", target.name);
    root->setProperty ("lufs", target.target.lufs);
    root->setProperty ("ceilingDb", target.target.ceilingDb);
    root->setProperty ("rangeLu", kAlbumRangeLu);
    juce::Array<juce::var> tracks;
    for (size_t i = 0; i < plan.size(); ++i)
    {
        auto* t = new juce::DynamicObject();
        t->setProperty ("input", files.inputs[(int) i].getFullPathName());
        t->setProperty ("output", files.outputs[(int) i].getFullPathName());
        t->setProperty ("inputLufs", plan[i].inputLufs);
        t->setProperty ("targetLufs", plan[i].targetLufs);
        t->setProperty ("raised", plan[i].raised);
        t->setProperty ("measured", rows[i].measured);
        for (const auto* key : { "gainDb", "maxReductionDb", "averageReductionDb" })
            t->setProperty (key, rows[i].finishing[key]);
        tracks.add (juce::var (t));
    }
    root->setProperty ("tracks", tracks);
    root->setProperty ("album", toJson (album));
    return juce::var (root);
}

// Lays out the printed summary: heading, one row per track, a note for each raised track, then the
// album as a whole.
juce::String albumTable (const FinishingTarget& target, const BatchFiles& files, const std::vector<AlbumTrackPlan>& plan,
                         const std::vector<TrackRow>& rows, const ProgrammeMeasurement& album)
{
    const auto x1 = [] (const juce::var& v) { return notes::x1 ((double) v); };
    // Nine headings; each row below must push nine cells in this same order.
    std::vector<juce::StringArray> cells { { "TRACK", "PRE-MASTER LUFS", "TARGET LUFS", "LUFS", "LRA LU", "TRUE PEAK dBTP",
                                             "GAIN dB", "LIMITER MAX dB", "AVERAGE dB" } };
    juce::StringArray raised;
    for (size_t i = 0; i < plan.size(); ++i)
    {
        const auto name = files.inputs[(int) i].getFileName();
        const auto& m = rows[i].measured;
        const auto& f = rows[i].finishing;
        const double gain = f["gainDb"];
        // A negative gain brings its own minus sign, so only the plus is added: 2.3 shows as +2.3.
        cells.push_back ({ name, notes::x1 (plan[i].inputLufs), notes::x1 (plan[i].targetLufs), x1 (m["lufsIntegrated"]),
                           x1 (m["loudnessRange"]), x1 (m["truePeakDb"]), (gain >= 0.0 ? "+" : "") + notes::x1 (gain),
                           x1 (f["maxReductionDb"]), x1 (f["averageReductionDb"]) });
        if (plan[i].raised)
            raised.add ("- " + name + ": its pre-master lies more than " + notes::shortest (kAlbumRangeLu)
                        + " LU under the loudest; raised to the bottom of the album's range");
    }
    juce::String text;
    text << "== album: " << (int) plan.size() << " tracks, the loudest at " << targetText (target) << ", the others within "
         << notes::shortest (kAlbumRangeLu) << " LU under it\n"
         << formatColumns (cells);
    for (const auto& line : raised)
        text << line << "\n";
    text << "album: " << notes::x1 (album.lufsIntegrated) << " LUFS integrated as one programme (its tracks end to end, "
         << notes::x1 (album.seconds) << " s), " << notes::x1 (album.loudnessRange) << " LU loudness range, "
         << notes::x1 (album.truePeakDb) << " dBTP true peak\n";
    return text;
}
} // namespace

void masterAlbum (const CommandLine& cl)
{
    const auto target = *finishingTargetOrFail (cl, true);
    checkOneRateOrFail (cl);
    auto files = batchFilesOrFail (cl, kAlbumFile);

    // Has to live until the function returns, because rowOrFail reads the reports after masterEach
    // is done.
    const TemporaryReports temporary;
    for (int i = 0; i < files.reports.size(); ++i)
        if (files.reports[i] == juce::File())
            files.reports.set (i, temporary.folder.getChildFile (juce::String (i) + ".json"));

    const auto plan = planAlbum (inputLoudnessOrFail (cl, files), target.target.lufs);
    std::vector<juce::StringArray> extra;
    // One option list per track, in plan order: a planned -14 under a ceiling of -1 becomes
    // --loudness=-14.000000 and --ceiling=-1.000000.
    for (const auto& track : plan)
        extra.push_back ({ "--loudness=" + juce::String (track.targetLufs, 6), "--ceiling=" + juce::String (target.target.ceilingDb, 6) });
    // Stops here if a track failed, since the rows and the end-to-end measurement below need every
    // report and output.
    failIfAnyFailed (files.jobs, masterEach (cl, files, kAlbumOptions, extra));

    std::vector<TrackRow> rows;
    for (const auto& report : files.reports)
        rows.push_back (rowOrFail (report));
    ProgrammeMeasurement album;
    juce::String error;
    if (! measureEndToEnd (files.outputs, album, error))
        failWith (error);

    const auto albumFile = files.folder.getChildFile (kAlbumFile);
    // The callback must write to the file it is handed, not to albumFile, and returns an error
    // text that is empty on success.
    writeAtomicallyOrFail (albumFile, [&] (const juce::File& f) {
        const auto json = albumJson (target, files, plan, rows, album);
        return f.replaceWithText (juce::JSON::toString (json, false) + "\n") ? juce::String() : "cannot write " + f.getFullPathName();
    });
    std::cout << "\n" << albumTable (target, files, plan, rows, album) << "wrote " << albumFile.getFullPathName() << std::endl;
}

} // namespace vl::cli
