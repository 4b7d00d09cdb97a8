#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/BuildChain.h"
#include "builder/TestTracks.h"
#include "core/ChainOrder.h"
#include "core/ParamTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

// Every number a note gives for a parameter is the value that parameter is set
// to, as its own value text shows it: a note never promises what the parameter
// cannot hold.
namespace vl::test
{

namespace
{
// A piece of note text; each {} is a parameter's number (a float with its unit
// Hz or kHz when it has one) or a choice's item. "#" in a parameter ID stands
// for the dynamic-EQ band number the note starts with.
struct Piece
{
    const char* text;
    std::vector<const char*> params;
    bool optional = false;
};

// The notes of `module` that contain `key` hold these pieces (first rule wins).
// A rule without pieces marks a note that states no parameter value.
struct Rule
{
    int module;
    const char* key;
    std::vector<Piece> pieces;
};

const std::vector<Rule>& rules ()
{
    static const std::vector<Rule> table {
        { -1, "Heard ", {} },
        { -1, "Recipes: ", {} },
        { -1, "Fitted ", {} },
        { -1, "The mix already reaches", {} },
        { -1, "Very loud", {} },
        { -1, "Settings estimated", {} },
        { -1, "A starting chain for ", {} },
        { -1, "output ", { { "output {} dB so", { "out" } } } },
        { 0, "Low end ", { { "low shelf {} dB at {}.", { "eq_ls_g", "eq_ls_f" } } } },
        { 0, "Low mids ", { { "bell {} dB at {}.", { "eq_b1_g", "eq_b1_f" } } } },
        { 0, "Mids ", { { "bell {} dB at {}.", { "eq_b2_g", "eq_b2_f" } } } },
        { 0, "Presence ", { { "bell {} dB at {}.", { "eq_b3_g", "eq_b3_f" } } } },
        { 0, "Top end ", { { "high shelf {} dB at {}.", { "eq_hs_g", "eq_hs_f" } } } },
        { 0, "the EQ allows for what comes out", {} },
        { 0, "Strong energy below 30 Hz", { { "high-pass at {}.", { "eq_hp_f" } } } },
        { 0, "High-pass at ", { { "High-pass at {}", { "eq_hp_f" } }, { " ({} dB/oct)", { "eq_hp_sl" }, true } } },
        { 0, "low-pass at ", { { "low-pass at {}", { "eq_lp_f" } } } },
        { 1, "Bass notes near ", { { "near {} stand", { "de_#_f" } }, { "up to {} dB", { "de_#_rng" } } } },
        { 1, "Low mids around ", { { "around {} build", { "de_#_f" } }, { "up to {} dB", { "de_#_rng" } } } },
        { 1, "Harsh bursts around ", { { "around {} (", { "de_#_f" } }, { "up to {} dB", { "de_#_rng" } } } },
        { 1, "Hats and top-end", { { "up to {} dB above {}.", { "de_#_rng", "de_#_f" } } } },
        { 1, "No boomy notes", {} },
        { 2, "Narrow resonances",
            { { "between {} and {} (", { "rs_lo", "rs_hi" } }, { "depth {} dB", { "rs_depth" } } } },
        { 2, "Kept as it was", { { "depth {} dB between {} and {}.", { "rs_depth", "rs_lo", "rs_hi" } } } },
        { 3, "Glue: ",
            { { "Glue: {}:1, {} ms attack", { "bc_rat", "bc_att" } }, { "release {} ms", { "bc_rel" }, true },
                { "release {} note", { "bc_relmode" }, true }, { "side-chain HP {} so", { "bc_sc" }, true },
                { ", {} % parallel", { "bc_mix" }, true } } },
        { 3, "The mix is already dense", {} },
        { 3, "Bus compression with", {} },
        { 4, "Low band below ",
            { { "Low band below {} at {}:1 with a {} ms attack and {} ms release",
                { "mb_x1", "mb_lo_rat", "mb_lo_att", "mb_lo_rel" } } } },
        { 4, "Top band above ", { { "Top band above {} spikes", { "mb_x2" } }, { "rest: {}:1,", { "mb_hi_rat" } } } },
        { 4, "Low band kept at ", { { "kept at {}:1", { "mb_lo_rat" } } } },
        { 4, "Mid band kept at ", { { "kept at {}:1", { "mb_mi_rat" } } } },
        { 4, "High band kept at ", { { "kept at {}:1", { "mb_hi_rat" } } } },
        { 5, "Kept as it was: low attack ",
            { { "low attack {} %, low sustain {} %, high attack {} %, high sustain {} %.",
                { "tr_la", "tr_ls", "tr_ha", "tr_hs" } } } },
        { 5, "low attack ", { { "low attack {} %", { "tr_la" } } } },
        { 5, "Low attack ", { { "Low attack {} %", { "tr_la" } } } },
        { 5, "Low sustain ", { { "Low sustain {} %", { "tr_ls" } } } },
        { 5, "High sustain ", { { "High sustain {} %", { "tr_hs" } } } },
        { 5, "high attack ", { { "high attack {} %", { "tr_ha" } } } },
        { 6, "Kept as it was: ",
            { { "Kept as it was: {} at {} dB drive", { "sa_type", "sa_drive" } },
                { " ({} % parallel)", { "sa_mix" }, true } } },
        { 6, " dB drive",
            { { "{} at {} dB drive", { "sa_type", "sa_drive" } }, { " ({} % parallel)", { "sa_mix" }, true },
                { "clean below {} so", { "sa_x" }, true } } },
        { 7, "Kept as it was: mono below ",
            { { "mono below {}, width {} % lows, {} % mids, {} % highs.", { "st_mono", "st_wl", "st_wm", "st_wh" } } } },
        { 7, "Side content in the low end", { { "mono below {}.", { "st_mono" } } } },
        { 7, "Mono below ", { { "Mono below {}", { "st_mono" } } } },
        { 7, "Mono raised to ", { { "Mono raised to {} for", { "st_mono" } } } },
        { 7, " are out of phase", {} },
        { 7, " are already very wide", {} },
        { 7, "Mids narrower", { { "width {} %.", { "st_wm" } } } },
        { 7, "Mids wider", { { "width {} %.", { "st_wm" } } } },
        { 7, "Highs narrower", { { "width {} %.", { "st_wh" } } } },
        { 7, "Highs wider", { { "width {} %.", { "st_wh" } } } },
        { 7, "Side between ", { { "Side between {} and {} at {} %", { "st_mono", "st_x1", "st_wl" } } } },
        { 8, "the clipper shaves", {} },
        { 8, "clipper ceiling ", { { "clipper ceiling {} dB, {} % soft", { "cl_ceil", "cl_soft" } } } },
    };
    return table;
}

// A number as a note or a value text writes it: its value and its resolution.
struct Reading
{
    double value = 0.0;
    double halfStep = 0.0;
};

// The number at the start of `text` (sign, digits, decimals, then " kHz" or
// " Hz" when present); `length` is what it used. False when none is there.
bool readNumber (const juce::String& text, Reading& reading, int& length)
{
    const auto digits = text.initialSectionContainingOnly ("+-0123456789.");
    if (!digits.containsAnyOf ("0123456789"))
        return false;
    const int point = digits.indexOfChar ('.');
    const int decimals = point < 0 ? 0 : digits.length () - point - 1;
    double scale = 1.0;
    length = digits.length ();
    if (text.substring (length).startsWith (" kHz"))
    {
        scale = 1000.0;
        length += 4;
    }
    else if (text.substring (length).startsWith (" Hz"))
        length += 3;
    reading.value = digits.getDoubleValue () * scale;
    reading.halfStep = 0.5 * std::pow (10.0, -decimals) * scale;
    return true;
}

// One parameter value a note states.
struct Stated
{
    int index; // parameter row
    juce::String text; // as the note writes it
    Reading number; // float rows
};

bool isChoice (int index)
{
    return kParameterTable[(size_t)index].type == ParamType::Choice;
}

// The value a hole at `at` holds: a choice item's first word or a number.
// Returns how many characters it used, 0 when there is none.
int readHole (const juce::String& note, int at, Stated& stated)
{
    const auto rest = note.substring (at);
    if (isChoice (stated.index))
        stated.text = rest.upToFirstOccurrenceOf (" ", false, false);
    else
    {
        int used = 0;
        stated.text = readNumber (rest, stated.number, used) ? rest.substring (0, used) : juce::String ();
    }
    return stated.text.length ();
}

// A piece split at its holes, made once: the notes are many.
struct SplitPiece
{
    juce::String text;
    juce::StringArray parts, params;
    bool optional;
};

struct SplitRule
{
    int module;
    juce::String key;
    std::vector<SplitPiece> pieces;
};

const std::vector<SplitRule>& splitRules ()
{
    static const auto split = []
    {
        std::vector<SplitRule> out;
        for (const auto& r : rules ())
        {
            SplitRule s { r.module, r.key, {} };
            for (const auto& p : r.pieces)
                s.pieces.push_back (
                    { p.text, juce::StringArray::fromTokens (juce::String (p.text).replace ("{}", "\x01"), "\x01", ""),
                        juce::StringArray (p.params.data (), (int)p.params.size ()), p.optional });
            out.push_back (std::move (s));
        }
        return out;
    }();
    return split;
}

// What a note states, found once per distinct note (the sweeps repeat them),
// and where its text does not fit its rule.
struct NoteReading
{
    std::vector<Stated> stated;
    std::vector<juce::String> faults;
};

// Tries the piece at every place its opening text occurs; true when it matched.
bool readPiece (const juce::String& note, const SplitPiece& piece, const juce::String& band, NoteReading& reading)
{
    const auto& parts = piece.parts;
    for (int start = note.indexOf (parts[0]); start >= 0; start = note.indexOf (start + 1, parts[0]))
    {
        std::vector<Stated> found;
        int at = start + parts[0].length ();
        bool matched = true;
        for (int hole = 0; hole < piece.params.size () && matched; ++hole)
        {
            const auto id = piece.params[hole].replace ("#", band);
            Stated stated { findParameterIndex (id.toStdString ()), {}, {} };
            if (stated.index < 0)
            {
                reading.faults.push_back ("no parameter " + id);
                return true;
            }
            const int used = readHole (note, at, stated);
            const auto& next = parts[hole + 1];
            matched = used > 0 && note.substring (at + used).startsWith (next);
            at += used + next.length ();
            found.push_back (stated);
        }
        if (matched)
        {
            reading.stated.insert (reading.stated.end (), found.begin (), found.end ());
            return true;
        }
    }
    return false;
}

NoteReading readNote (const Note& n)
{
    NoteReading reading;
    const SplitRule* rule = nullptr;
    for (const auto& r : splitRules ())
        if (r.module == n.module && n.text.contains (r.key))
        {
            rule = &r;
            break;
        }
    if (rule == nullptr)
    {
        reading.faults.push_back ("a note no rule knows: " + n.text);
        return reading;
    }
    const auto band = n.text.startsWith ("Band ") ? n.text.substring (5, 6) : juce::String ();
    for (const auto& piece : rule->pieces)
        if (!readPiece (n.text, piece, band, reading) && !piece.optional)
            reading.faults.push_back ("no \"" + piece.text + "\" in: " + n.text);
    return reading;
}

const NoteReading& cachedReading (const Note& n)
{
    static std::unordered_map<std::string, NoteReading> cache;
    const auto key = std::to_string (n.module) + "|" + n.text.toStdString ();
    auto found = cache.find (key);
    if (found == cache.end ())
        found = cache.emplace (key, readNote (n)).first;
    return found->second;
}

// Every parameter number in every note of `result` against its applied value
// as the parameter's text shows it.
std::vector<juce::String> noteFaults (const BuildResult& result)
{
    std::vector<juce::String> faults;
    for (const auto& n : result.notes)
    {
        const auto& reading = cachedReading (n);
        faults.insert (faults.end (), reading.faults.begin (), reading.faults.end ());
        for (const auto& stated : reading.stated)
        {
            const auto& row = kParameterTable[(size_t)stated.index];
            const auto shown = displayText (row, result.values.get (stated.index));
            Reading held;
            int unused = 0;
            const bool same = isChoice (stated.index)
                ? stated.text == shown.upToFirstOccurrenceOf (" ", false, false)
                : readNumber (shown.substring (shown.indexOfAnyOf ("+-0123456789")), held, unused)
                    && std::abs (stated.number.value - held.value)
                        <= std::max (stated.number.halfStep, held.halfStep) + 1.0e-6;
            if (!same)
                faults.push_back (
                    juce::String (row.id) + " is " + shown + " but the note says " + stated.text + ": " + n.text);
        }
    }
    return faults;
}

// Collects the faults of many builds; reports how many builds had any and the
// first fault of each kind (the parameter or the text it is about).
class FaultLog
{
public:
    void check (const BuildResult& result, const juce::String& what)
    {
        ++builds;
        const auto faults = noteFaults (result);
        faulty += faults.empty () ? 0 : 1;
        for (const auto& f : faults)
        {
            const auto kind = f.upToFirstOccurrenceOf (" ", false, false);
            if (!kinds.contains (kind))
            {
                kinds.add (kind);
                examples.add (what + ": " + f);
            }
        }
    }

    ~FaultLog ()
    {
        EXPECT_EQ (faulty, 0) << faulty << " of " << builds << " builds have notes that do not state the applied "
                              << "values, for example:\n"
                              << examples.joinIntoString ("\n");
    }

private:
    int builds = 0, faulty = 0;
    juce::StringArray kinds, examples;
};

juce::String describe (const ChainSettings& cs)
{
    return genreName (cs.genre) + " / " + styleName (cs.style) + " / " + intensityName (cs.intensity) + ", mode "
        + juce::String (cs.mode) + ", recipes 0x" + juce::String::toHexString (cs.recipes) + (cs.hasFit ? ", fit" : "");
}

ChainSettings choices (int genre, int style, int intensity, int mode, int recipes)
{
    ChainSettings cs;
    cs.genre = genre;
    cs.style = style;
    cs.intensity = intensity;
    cs.mode = mode;
    cs.recipes = recipes;
    return cs;
}

// Recipe sets the face allows: "Keep dynamics" and "Loud and dense" never both.
std::vector<int> allowedRecipeSets ()
{
    std::vector<int> sets;
    const int exclusive = (1 << kKeepDynamics) | (1 << kLoudAndDense);
    for (int r = 0; r < (1 << kNumRecipes); ++r)
        if ((r & exclusive) != exclusive)
            sets.push_back (r);
    return sets;
}

const ListenRequest& shortCapture ()
{
    static const auto track = makeTrack (TrackKind::dynamic, 48000.0, 3.0);
    return track;
}

const TrackAnalysis& shortAnalysis ()
{
    static const auto analysis = analyseTrack (shortCapture (), false);
    return analysis;
}

// The short capture's analysis pushed to where the solved values run past their
// ranges: strong rings everywhere, a very dynamic mix, spiky highs.
TrackAnalysis extremeAnalysis ()
{
    auto a = shortAnalysis ();
    for (auto& ring : a.bandRingP90)
        ring = 14.0f;
    a.plr = 16.0f;
    a.highCrest = 24.0f;
    return a;
}
} // namespace

TEST (NoteValues, TheCheckCatchesANoteThatStatesAnotherValue)
{
    BuildResult r;
    r.values.rs_depth = 12.0f;
    r.values.rs_lo = 200.0f;
    r.values.rs_hi = 12000.0f;
    r.notes = { { 2, "Kept as it was: depth 12.0 dB between 200 Hz and 12.0 kHz." } };
    EXPECT_TRUE (noteFaults (r).empty ());
    r.notes = { { 2, "Kept as it was: depth 12.5 dB between 200 Hz and 12.0 kHz." } };
    EXPECT_EQ (noteFaults (r).size (), 1u);
    r.notes = { { 2, "Kept as it was: depth 12.0 dB between 200 Hz and 12.5 kHz." } };
    EXPECT_EQ (noteFaults (r).size (), 1u);
    r.notes = { { 6, "Tube at 6.0 dB drive for density." } }; // sa_type is Tape
    r.values.sa_drive = 6.0f;
    EXPECT_EQ (noteFaults (r).size (), 1u);
    r.notes = { { 6, "Something new." } };
    EXPECT_EQ (noteFaults (r).size (), 1u) << "a note no rule knows";
}

// The overview reads a module's first note, or "Set by hand." when it has none:
// every module a starting chain switches on, and only those, says what it was
// set to, the style's low-pass included.
TEST (NoteValues, StartingChainNotesStateTheAppliedValues)
{
    FaultLog log;
    for (int genre = 0; genre < kNumGenres; ++genre)
        for (int style = 0; style < kNumStyles; ++style)
            for (int intensity = 0; intensity < 3; ++intensity)
                for (int mode = 0; mode < 2; ++mode)
                    for (float lufs : { -100.0f, -14.0f, 0.0f })
                    {
                        auto cs = choices (genre, style, intensity, mode, 0);
                        cs.inputLufs = lufs;
                        const auto r = startingChain (cs);
                        log.check (r, describe (cs));
                        const auto noted = [&r] (int module, const char* part) {
                            return std::any_of (r.notes.begin (), r.notes.end (),
                                [=] (const Note& n) { return n.module == module && n.text.contains (part); });
                        };
                        for (int m = 0; m < kNumModules; ++m)
                            EXPECT_EQ (noted (m, ""), isModuleOn (r.values, m)) << "module " << m << ": " << describe (cs);
                        EXPECT_EQ (noted (0, "low-pass at "), r.values.eq_lp_on) << describe (cs);
                    }
}

// Without the capture (estimated thresholds) every genre, style, intensity and
// recipe set; an analysis that pushes the solved values past their ranges.
TEST (NoteValues, EstimatedBuildNotesStateTheAppliedValues)
{
    FaultLog log;
    const auto analysis = extremeAnalysis ();
    for (int genre = 0; genre < kNumGenres; ++genre)
        for (int style = 0; style < kNumStyles; ++style)
            for (int intensity = 0; intensity < 3; ++intensity)
                for (int recipes : allowedRecipeSets ())
                {
                    const auto cs = choices (genre, style, intensity, (recipes + style) % 2, recipes);
                    log.check (buildChain (analysis, nullptr, cs), describe (cs));
                }
}

// Fitting keeps the chain's filters, mono and widths: its notes state those.
TEST (NoteValues, FitNotesStateTheKeptValues)
{
    FaultLog log;
    const auto analysis = extremeAnalysis ();
    for (int genre = 0; genre < kNumGenres; ++genre)
        for (int style = 0; style < kNumStyles; ++style)
        {
            auto cs = choices (genre, style, 2, style % 2, 1 << ((genre + style) % kNumRecipes));
            cs.fitParams = buildChain (analysis, nullptr, cs).values;
            cs.fitParams.eq_hp_f = 37.0f;
            cs.fitParams.eq_hp_on = style != 0;
            cs.fitParams.eq_hp_sl = (genre + style) % 4;
            cs.fitParams.eq_lp_on = true;
            cs.fitParams.eq_lp_f = 15500.0f;
            cs.fitParams.st_mono = 70.0f + 40.0f * (float)style;
            cs.fitParams.st_wm = 131.0f;
            cs.fitParams.st_wh = 77.0f;
            cs.fitParams.st_wl = 95.0f;
            cs.fitParams.rs_on = true;
            cs.fitParams.mb_on = true;
            cs.fitParams.mb_mi_rat = 3.0f;
            cs.fitParams.tr_on = true;
            cs.fitParams.tr_la = 15.0f + 5.0f * (float)style;
            cs.fitParams.tr_hs = -8.0f;
            cs.fitParams.sa_on = genre % 3 != 0;
            cs.fitParams.sa_mix = 60.0f + 10.0f * (float)style;
            cs.hasFit = true;
            const auto r = buildChain (analysis, nullptr, cs);
            log.check (r, describe (cs));
            // The overview reads "Set by hand." for a module with no note: a kept one says it was kept.
            for (int m = 0; m < kNumModules; ++m)
                if (isModuleOn (r.values, m))
                    EXPECT_TRUE (std::any_of (r.notes.begin (), r.notes.end (), [m] (const Note& n) { return n.module == m; }))
                        << "module " << m << " is on without a note: " << describe (cs);
        }
}

// With the (short) capture: thresholds, clipper and output solved by renders.
// Builds are slow, so a sample: every genre once (styles, intensities and recipe
// sets taken in turn) and the two cases that once stated values the resonance
// depth and the saturation drive cannot hold.
TEST (NoteValues, CaptureBuildNotesStateTheAppliedValues)
{
    FaultLog log;
    const auto sets = allowedRecipeSets ();
    std::vector<ChainSettings> cases;
    for (int genre = 0; genre < kNumGenres; ++genre)
        cases.push_back (
            choices (genre, genre % kNumStyles, 2 - genre % 2, genre % 2, sets[(size_t)genre * 37 % sets.size ()]));
    cases.push_back (choices (kDubTechno, kWarm, 2, 0, (1 << kWarmth) | (1 << kLoudAndDense)));
    cases.push_back (choices (kTechno, kDeep, 2, 1, 0x17));

    for (const auto& cs : cases)
        log.check (buildChain (shortAnalysis (), &shortCapture (), cs), describe (cs));
}

} // namespace vl::test
