/*
 * Declares the program's commands as data: their names, usage lines, help, options, operand limits
 * and the functions that run them. The parser accepts what a row lists and helpText prints from
 * the same row, so adding an option here both admits and documents it, while its effect has to be
 * coded in the command's function. Option groups shared by render and master are vectors joined
 * with a local operator+. Rows hold bare character pointers, so help put together at run time
 * lives in function-local statics.
 */
#include "tools/AlbumPlan.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/LoudnessTargets.h"
#include "tools/MasterBatch.h"

namespace vl::cli
{

namespace
{
// Joins option lists inside the table's initialisers. The left list is taken by value, so adding
// to kDeliveryOptions or kFinishingOptions works on a copy and leaves the shared lists as they
// were. A braced list cannot be an operand of +, which is why the table writes
// std::vector<OptionRow> in front of one in a sum. The rows are copied but the text they point to
// is not, so that text must outlive the result.
std::vector<OptionRow> operator+ (std::vector<OptionRow> rows, const std::vector<OptionRow>& more)
{
    // Appending keeps the order of the sum, and helpText lists options in that order: for render
    // its own options, then delivery, finishing and --overwrite.
    rows.insert (rows.end(), more.begin(), more.end());
    return rows;
}

// How render and master write their file.
const std::vector<OptionRow> kDeliveryOptions {
    { "--format", "wav|flac", "the file's format (default: OUT's extension, else WAV)" },
    { "--bits", "16|24|32f", "sample format (default 24; 16 with TPDF dither)" },
    { "--float", nullptr, "the same as --bits 32f" },
    { "--rate", "HZ", "sample rate (default: IN's), converted with libsoxr at very high quality" },
};

// "streaming  -14 LUFS, -1 dBTP: where streaming players normalise", one line per named target.
const char* targetHelp()
{
    // Static because OptionRow stores a plain pointer: the text of an ordinary local would be gone
    // once the function returned. The lambda runs once, on the first call, which comes from the
    // initialiser of kFinishingOptions and so before main. namedTargets() therefore has to work
    // during static initialisation.
    static const juce::String help = [] {
        juce::StringArray lines { "finishes to a named loudness and ceiling:" };
        // A target added to namedTargets() shows up in the help with no change here. Names are
        // padded to 11 characters, so "streaming", with nine, is followed by two spaces. Padding
        // doesn't shorten anything: a name of 11 characters or more would touch its loudness
        // figure.
        for (const auto& t : namedTargets())
            lines.add ("  " + juce::String (t.name).paddedRight (' ', 11) + juce::String (t.lufs, 0) + " LUFS, "
                       + juce::String (t.ceilingDb, 0) + " dBTP: " + t.use);
        // helpText splits the text at these line breaks and puts its own indent before each line.
        // The two spaces added above come on top of that and set the targets in under the heading.
        return lines.joinIntoString ("\n");
    }();
    // The pointer leads into the static string's own storage. The string is const, so nothing
    // reallocates it while rows refer to it.
    return help.toRawUTF8();
}

// Static for the same reason as in targetHelp(), but built later: the call sits in the master row,
// so it runs when commandTable() is first called.
const char* albumHelp()
{
    // The range is taken from kAlbumRangeLu so that the help follows the constant. Line breaks are
    // set by hand, because helpText aligns lines but doesn't wrap them.
    static const juce::String help = "finishes the INs as one release: the loudest at the target, every\n"
                                     "other as far under it as its pre-master is under the loudest (at\n"
                                     "most " + juce::String (kAlbumRangeLu, 0) + " LU), one ceiling; prints the album's table and writes\n"
                                     "DIR/album.json (with --out-dir; all INs at one rate, or --rate)";
    return help.toRawUTF8();
}

// The delivery's finishing limiter, off unless one of these is given.
const std::vector<OptionRow> kFinishingOptions {
    { "--loudness", "LUFS", "finishes to this integrated loudness, -40 to -5 (-14 when not given)" },
    { "--ceiling", "dBTP", "finishes under this true peak as written, -12 to 0 (-1 when not given)" },
    { "--target", "NAME", targetHelp() },
};
} // namespace

// The table is built on the first call and the same object is returned afterwards, so references
// to rows, and the option pointers the parser takes from them, stay valid while the program runs.
// That first call copies kDeliveryOptions and kFinishingOptions, which are initialised at
// start-up, so it mustn't come from another source file's static initialiser, where their order
// isn't fixed.
const std::vector<CommandRow>& commandTable()
{
    // Fields are matched by position, so a new row must follow the order of CommandRow. The number
    // before the function is an upper limit on operands: render's 2 stops a third, but a missing
    // one is for renderCommand to notice. With -1, as for meter and master, there is no limit. An
    // empty option list still accepts --help and -h. The brackets in "[PERCENT]" make the value
    // optional, so "--match mix.wav" leaves mix.wav an operand. kProgressLinesFlag has no help
    // text, so it is parsed but not listed.
    static const std::vector<CommandRow> table {
        { "render",
          { "render IN OUT [options]" },
          "Runs an audio file through the processor",
          "Runs IN (WAV, AIFF or FLAC, mono or stereo) through the plug-in's processor offline\n"
          "and writes OUT, lined up with IN sample for sample.",
          std::vector<OptionRow> {
              { "--state", "FILE", "starts from a state the plug-in saved (master --state-out)" },
              { "--preset", "FILE", "starts from a preset file (*.vorlane, master --save-preset)" },
              { "--params", "FILE", "sets the parameters and order of a master's --report (and its\n"
                                    "delivery, match and finishing: the same input gives master's output\n"
                                    "bit for bit), or of a list {\"parameters\": {\"out\": -6, \"mode\": \"Self-master\"}}" },
              { "--set", "ID=VALUE", "sets a parameter (plain units: dB, Hz, ms, %, ratio; a choice's\n"
                                     "index or item name; a switch's 1/0 or on/off); repeatable" },
              { "--order", "i,...", "the chain order, nine module indices 0-8" },
              { "--block", "N", "host block size (default 512)" },
              { "--bpm", "N", "the song's tempo, 40-250, for note-value releases (default: a\n"
                              "--params report's, else estimated from IN)" },
          } + kDeliveryOptions + kFinishingOptions
              + std::vector<OptionRow> { { "--overwrite", nullptr, "allows OUT to be IN" } },
          "A --params report's match is replayed with its curve, and its finishing (a SELF-MASTER\n"
          "chain's) with its gain; --loudness, --ceiling or --target plans the finishing again.",
          2, renderCommand },

        { "params", { "params" }, "Lists the parameters", "Lists every parameter: ID, name, range, default and the default's text.",
          {}, nullptr, 0, paramsCommand },

        { "meter",
          { "meter FILE... [options]" },
          "Measures whole files (EBU R128)",
          "Measures each FILE whole as ITU-R BS.1770-4 and EBU R128 define it: integrated\n"
          "loudness, loudness range, true peak (each channel and the larger), sample peak,\n"
          "maximum momentary and short-term loudness (on a 10 ms grid), and what a player\n"
          "that normalises to -14 LUFS would do to it. A mono file is one channel (3 LU\n"
          "below the same signal in both channels of a stereo file).",
          { { "--json", nullptr, "one JSON object (a list for several files) instead of text" },
            { "-j|--jobs", "N", "files measured at once (default: the machine's cores)" } },
          "A file that cannot be measured is reported at the end (exit code 1).", -1, meterCommand },

        { "analyse",
          { "analyse FILE [options]" },
          "Analyses a file as LISTEN would",
          "Records up to 20 s of FILE's signal, skipping silent stretches as LISTEN does,\n"
          "analyses it and prints the record. For the whole file: vorlane meter.",
          { { "--json", nullptr, "one JSON object instead of readable text" },
            { "--from", "SEC", "where the recording starts (default 0)" },
            { "--seconds", "N", "how much it records (default 20, at least 6)" } },
          nullptr, 1, analyseCommand },

        { "master",
          { "master IN OUT [options]", "master IN... --out-dir DIR [options]" },
          "Masters a file as the plug-in's LISTEN does",
          "Plays IN through the processor, presses LISTEN at SEC (default: the start of the\n"
          "loudest 20 s), builds the chain for the genre, style, intensity, mode and recipes\n"
          "(names as on the plug-in's face, any case), renders the whole file with the latency\n"
          "compensated and writes OUT. Prints the headline, the notes and OUT's measurement.\n"
          "LISTEN hears 20 s; where the whole file as written peaks above the mode's target\n"
          "(-6.0 dBTP HAND-OFF, -3.0 dBTP SELF-MASTER), OUTPUT is lowered by the excess and the\n"
          "file rendered again, and a note says so.\n"
          "Finishing is off unless --loudness, --ceiling, --target or --album asks for it, and only\n"
          "for SELF-MASTER (a hand-off leaves limiting to the engineer): a true-peak limiter after the\n"
          "chain lands the whole file on the loudness, and the file as written (after --rate and\n"
          "dither) never exceeds the ceiling; OUTPUT then stays as LISTEN set it. Heavy limiting\n"
          "(over 4 dB, or under 7 dB from loudness to ceiling) earns a note with a gentler target;\n"
          "a target beyond +24 dB of gain, 8 dB of limiting on average or 18 dB at the peaks is\n"
          "delivered as loud as those allow, with a note.\n"
          "With --reference REF --match, the chain's output is matched to REF before any finishing:\n"
          "a smooth correction (a sixth of an octave, within 12 dB, only where both files have\n"
          "signal) of its mid and side spectra toward REF's, over the loudest passages of both,\n"
          "never raising side below the chain's MONO BELOW, as a linear-phase filter with its\n"
          "latency compensated; a SELF-MASTER is then finished to REF's loudness. The report\n"
          "holds the curve and what it moved in each ISO band.",
          std::vector<OptionRow> {
              { "--genre", "NAME", "House (default), Deep House, Techno, Dub Techno, Minimal,\n"
                                   "Electronica, IDM, Ambient or Breaks / Electro" },
              { "--style", "NAME", "Clean, Warm (default), Punchy or Deep" },
              { "--intensity", "NAME", "Gentle, Normal (default) or Strong" },
              { "--mode", "hand-off|self-master", "the plug-in's MODE (default hand-off)" },
              { "--recipe", "NAME", "a recipe as named on the face (\"More punch\"); repeatable" },
              { "--listen-from", "SEC", "where LISTEN starts (default: the start of the loudest 20 s)" },
              { "--reference", "REF", "learns REF's tonal balance first, as LEARN REF does" },
              { "--match", "[PERCENT]", "then matches the result to REF (100 % when not given): its mid and\n"
                                        "side spectra toward REF's, and a SELF-MASTER finished to REF's\n"
                                        "loudness under -1 dBTP, or REF's true peak if lower (--loudness,\n"
                                        "--ceiling and --target set them instead); a HAND-OFF takes the\n"
                                        "tone alone" },
              { "--report", "FILE", "headline, notes, every parameter (plain value and text), the\n"
                                    "order, the delivery, the match, the finishing and the measurement\n"
                                    "as JSON; render --params FILE replays it" },
              { "--state-out", "FILE", "the plug-in's state after mastering, as a host would save it" },
              { "--save-preset", "FILE", "the chain as a preset file (render --state / --preset apply it\n"
                                         "to other files; the same file gives the same output)" },
              { "--picture", "FILE.png", "the plug-in's overview screen for the whole file" },
              { "--as-plugin", nullptr, "keeps the plug-in's OUTPUT where the whole file peaks higher" },
              { "--bpm", "N", "the song's tempo, 40-250, as a host would give it (default:\n"
                              "estimated from IN; 120 where it has no steady beat)" },
          } + kDeliveryOptions + kFinishingOptions
              + std::vector<OptionRow> {
                    { "--overwrite", nullptr, "allows an output to replace an input" },
                    { "--out-dir", "DIR", "masters every IN into DIR under its own name" },
                    { "--album", nullptr, albumHelp() },
                    { "-j|--jobs", "N", "files mastered at once (default: the machine's cores)" },
                    { "--reports", nullptr, "writes NAME.json beside each output in DIR" },
                    { kProgressLinesFlag, nullptr, nullptr },
                },
          "A file of a batch that fails is reported at the end (exit code 1); the others are written.", -1,
          masterCommand },

        { "demo", { "demo [options]" }, "Masters a built-in demo track",
          "Synthesises a short stereo track, masters it as `master` does and writes the\n"
          "input, the result and report.json to DIR.",
          { { "--out", "DIR", "the folder (default ./vorlane-demo)" } }, nullptr, 0, demoCommand },

        { "screenshot", { "screenshot [options] OUT.png" }, "Draws the plug-in's face",
          "Plays the demo track through the processor, presses LISTEN, then draws the plug-in's\n"
          "window offscreen (no display needed) and writes it as PNG.",
          { { "--page", "NAME", "the screen's page: overview (default), eq, dyneq, resonance, buscomp,\n"
                                "multiband, transient, saturation, stereo, clipper, library" },
            { "--scale", "S", "pixels per face unit, 0.25 to 4 (default 1: 1280 x 800)" } },
          nullptr, 1, screenshotCommand },

        { "--version", { "--version" }, "Prints the version", "Prints the version of vorlane and of the plug-in it runs.",
          {}, nullptr, 0, versionCommand },
    };
    // Returned by reference: a copy would have its own option rows, and pointers into them would
    // die with it.
    return table;
}

} // namespace vl::cli
