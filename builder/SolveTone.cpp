/*
 * Turns the track's analysis into settings for the static EQ, the dynamic EQ bands and the
 * resonance suppressor, each with notes that state its reason. For the static EQ, band levels
 * become a smoothed deviation from the target, then the part of it outside a dead zone, then five
 * section gains that are limited, rounded and written to v. The section frequencies, their unit
 * responses in basis and the values in v must change together, which is why placeSections ends in
 * setBasis. fitGainsToZones and the response helpers serve the later refit, which also reads the
 * deviation and the note position that eq leaves behind.
 */
#include "builder/ChainSolver.h"

#include "builder/ModuleNotes.h"
#include "builder/NoteFormat.h"
#include "core/ModuleSettingsFromParams.h"
#include "dsp/DynEq.h"
#include "dsp/Eq.h"

#include <algorithm>
#include <cmath>

namespace vl::solver
{

using namespace notes;

namespace
{
constexpr size_t kSections = kToneSections;

// The refit to the dead zones aims this far inside each (dB), so that the
// gains' rounding and what a render does beyond the fit's linear view still land
// inside. Measured through the chain, its weight on the gains' size is small
// (the limits and the zones bound them), enough to keep overlapping sections
// from fighting; from the analysis alone it keeps the first solve's caution.
constexpr double kZoneMargin = 0.5;
constexpr double kMeasuredFitWeight = 0.05, kFirstSolveWeight = 0.35;
// Beyond this excess (dB) a band's cost grows only linearly, as the summed
// excess does: a band far out of reach does not bend every section towards it.
constexpr double kZoneHuber = 1.0;
using System = std::array<std::array<double, kSections + 1>, kSections>;

// Gauss-Jordan elimination with partial pivoting of the normal equations;
// a pivot below 1e-12 leaves its unknown at 0.
SectionValues solveLinear (System m)
{
    // m arrives by value and is reduced in place; its last column is the right-hand side and ends
    // up holding the solution.
    for (size_t col = 0; col < kSections; ++col)
    {
        size_t pivot = col;
        for (size_t row = col + 1; row < kSections; ++row)
            if (std::abs (m[row][col]) > std::abs (m[pivot][col]))
                pivot = row;
        if (std::abs (m[pivot][col]) < 1.0e-12)
            continue;
        // Swapping whole rows carries the right-hand side along, so the unknowns keep their order
        // and need no reordering afterwards.
        std::swap (m[col], m[pivot]);
        const double p = m[col][col];
        for (auto& x : m[col])
            x /= p;
        for (size_t row = 0; row < kSections; ++row)
        {
            if (row == col)
                continue;
            // Copied before the inner loop, because that loop zeroes m[row][col] itself when c
            // reaches col.
            const double factor = m[row][col];
            for (size_t c = 0; c <= kSections; ++c)
                m[row][c] -= factor * m[col][c];
        }
    }
    SectionValues x {};
    for (size_t i = 0; i < kSections; ++i)
        x[i] = std::abs (m[i][i]) < 1.0e-12 ? 0.0 : m[i][kSections];
    return x;
}

// A dynamic-EQ band proposed by one of the four detectors.
struct Candidate
{
    enum Kind
    {
        bassNote,
        buildUp,
        harsh,
        hats
    } kind;
    // Ranks the candidates of all four detectors against each other; only the four highest get a
    // band.
    double score;
    int type;
    // range is a negative gain in dB. share is the percentage of the time the detector should
    // spend above the threshold: 30 puts the threshold at the 70th percentile of its level.
    double freq, q, range, attack, release, share;
    double shown; // prominence, score or excess as the note states it
};

// The EQ's response at the band centres for these values.
Bands eqResponse (const ParamSet& values)
{
    dsp::EqSettings es;
    fillSettings (values, es);
    Bands r {};
    // The rate is fixed at 48 kHz whatever the track's own, the same as in setBasis, so full
    // responses and unit responses can be compared.
    for (int b = 0; b < kNumBands; ++b)
        r[(size_t)b] = dsp::Eq::responseDb (es, centre (b), 48000.0);
    return r;
}
} // namespace

int largest (const Bands& x, double lo, double hi)
{
    // Stays -1 when each band in the range is exactly 0, since only a strictly larger magnitude
    // replaces it. Callers rely on that to tell "nothing to correct" from a real band.
    int best = -1;
    double bestMag = 0.0;
    forBands (lo, hi,
        [&] (int b)
        {
            if (std::abs (x[(size_t)b]) > bestMag)
            {
                bestMag = std::abs (x[(size_t)b]);
                best = b;
            }
        });
    return best;
}

Bands balanceOf (const Bands& x)
{
    // Taking out the 100 Hz to 6.3 kHz mean makes the result independent of loudness: the same
    // offset on all bands gives 0 everywhere. Each step is linear, so the balance of a sum of
    // responses is the sum of their balances, which the fits need when they add up slopes times
    // gains.
    Bands d = x;
    double mean = 0.0;
    int count = 0;
    forBands (100.0, 6300.0,
        [&] (int b)
        {
            mean += d[(size_t)b];
            ++count;
        });
    mean /= std::max (1, count);
    for (auto& y : d)
        y -= mean;
    Bands s {};
    for (int b = 0; b < kNumBands; ++b)
    {
        // At either end the missing neighbour is replaced by the band itself, which then weighs
        // 0.75. Elsewhere a lone 4 dB peak is spread to 1, 2 and 1 dB.
        const double lo = d[(size_t)std::max (0, b - 1)], hi = d[(size_t)std::min (kNumBands - 1, b + 1)];
        s[(size_t)b] = 0.25 * lo + 0.5 * d[(size_t)b] + 0.25 * hi;
    }
    return s;
}

Bands ChainSolver::deviationOf (const Bands& levels, const Bands& offset) const
{
    Bands d {};
    // offset is a response the EQ should not try to undo, such as that of its own filters; the
    // first solve passes zeros.
    for (size_t b = 0; b < kNumBands; ++b)
        d[b] = levels[b] - tonal[b] - offset[b];
    return balanceOf (d);
}

Bands ChainSolver::excessOf (const Bands& deviation, double inside) const
{
    Bands e {};
    for (int b = 0; b < kNumBands; ++b)
    {
        const double f = centre (b), sb = deviation[(size_t)b];
        // Half-width of the dead zone in dB. With a tolerance of 2 and inside at 0.5 the zone is
        // 1.5 wide each way: a deviation of 2.5 leaves 1, -2.5 leaves -1, and 1 leaves 0.
        double g = tolerance (f);
        // The three goals narrow the zone in ranges that do not overlap, so no band is narrowed
        // twice.
        if (has (kCleanerLowEnd) && f < 150.0)
            g *= 0.7;
        if (has (kStereoClarity) && f >= 160.0 && f <= 630.0)
            g *= 0.8;
        // Only the upper side is narrowed: a presence range that is too loud is cut sooner, but
        // one that is too quiet is not boosted sooner.
        if (has (kTameHarshness) && f >= 2500.0 && f <= 8000.0 && sb > 0.0)
            g *= 0.7;
        g -= inside;
        e[(size_t)b] = sb > g ? sb - g : (sb < -g ? sb + g : 0.0);
        // Bands beyond 30 Hz to 16 kHz never pull on the fit, however far they are off.
        if (f < 30.0 || f > 16000.0)
            e[(size_t)b] = 0.0;
    }
    return e;
}

SectionValues ChainSolver::fitGains (const Bands& excess, const std::array<Bands, kToneSections>& slope) const
{
    // Sets up the normal equations that minimise the squared sum of excess plus slope times gain,
    // plus the weight times each squared gain. The minus in the right-hand side makes the gains
    // oppose the excess. For one section with a slope of 1 over four bands that are 2 dB too loud,
    // the gain is -8 / (4 + 0.35), about -1.8 dB.
    System m {};
    for (size_t i = 0; i < kSections; ++i)
    {
        for (size_t j = 0; j < kSections; ++j)
        {
            double sum = 0.0;
            for (size_t b = 0; b < kNumBands; ++b)
                sum += slope[i][b] * slope[j][b];
            // The weight on the diagonal also keeps the system solvable when two sections have
            // nearly the same slope.
            m[i][j] = sum + (i == j ? kFirstSolveWeight : 0.0);
        }
        double rhs = 0.0;
        for (size_t b = 0; b < kNumBands; ++b)
            rhs -= excess[b] * slope[i][b];
        m[i][kSections] = rhs;
    }
    return solveLinear (m);
}

double ChainSolver::gainLimit () const
{
    // Applies to cuts and boosts alike. The limits are multiples of 0.1 dB, so the rounding in
    // heldGains does not carry a gain past them.
    return cs.intensity <= 0 ? 2.0 : (cs.intensity == 1 ? 3.0 : 4.5);
}

double ChainSolver::zoneFitWeight () const
{
    // zoneCost and fitGainsToZones must use the same weight, because the fit takes its steps from
    // the derivative of that very cost and accepts them by it.
    return withCapture () ? kMeasuredFitWeight : kFirstSolveWeight;
}

double ChainSolver::zoneCost (const Bands& deviation, const SectionValues& gains) const
{
    double sum = 0.0;
    // Square up to 1 dB of excess and straight beyond: 3 dB costs 5 instead of 9. Both pieces give
    // 1 at 1 dB with the same slope, so the cost has no kink for the fit to stumble on.
    for (double e : excessOf (deviation, kZoneMargin))
        sum += std::abs (e) <= kZoneHuber ? e * e : 2.0 * kZoneHuber * std::abs (e) - kZoneHuber * kZoneHuber;
    for (double g : gains)
        sum += zoneFitWeight () * g * g;
    return sum;
}

SectionValues ChainSolver::fitGainsToZones (const Bands& bare, const std::array<Bands, kToneSections>& slope) const
{
    // bare is the deviation with the five sections taken out, so gains are counted from a flat EQ
    // and not from the present one. slope holds what 1 dB of each section does to the balance.
    const double limit = gainLimit ();
    const auto deviationAt = [&] (const SectionValues& x)
    {
        Bands s = bare;
        for (size_t i = 0; i < kSections; ++i)
            for (size_t b = 0; b < kNumBands; ++b)
                s[b] += slope[i][b] * x[i];
        return s;
    };

    // Projected Gauss-Newton: each step fits the bands now outside their zone,
    // gains held at their limit while the fit pushes them past it, the step
    // halved until the sum falls. The sum is convex: it ends at its least.
    SectionValues x {};
    // Measured against zones narrowed by kZoneMargin, as in zoneCost; e and now must always
    // describe the current x.
    auto e = excessOf (deviationAt (x), kZoneMargin);
    double now = zoneCost (deviationAt (x), x);
    for (int iteration = 0; iteration < 30; ++iteration)
    {
        System m {};
        for (size_t i = 0; i < kSections; ++i)
        {
            // Half the derivative of zoneCost. The matrix below is halved as well, so the factor 2
            // cancels out of the step.
            double gradient = zoneFitWeight () * x[i];
            for (size_t b = 0; b < kNumBands; ++b)
                gradient += std::clamp (e[b], -kZoneHuber, kZoneHuber) * slope[i][b];
            // A negative gradient means the cost falls as the gain rises, so a gain at its upper
            // limit is held only then; one that wants to come back inside stays free.
            const bool held = (x[i] >= limit && gradient < 0.0) || (x[i] <= -limit && gradient > 0.0);
            for (size_t j = 0; j < kSections; ++j)
            {
                double sum = 0.0;
                // Bands inside their zone add nothing. Those beyond 1 dB count less, matching the
                // clamp in the gradient: an excess of 4 dB weighs a quarter.
                for (size_t b = 0; b < kNumBands; ++b)
                    if (e[b] != 0.0)
                        sum += std::min (1.0, kZoneHuber / std::abs (e[b])) * slope[i][b] * slope[j][b];
                // A held section's row becomes "step = 0", so the others are solved with that gain
                // fixed instead of counting on a move the clamp would undo.
                m[i][j] = held ? (i == j ? 1.0 : 0.0) : sum + (i == j ? zoneFitWeight () : 0.0);
            }
            m[i][kSections] = held ? 0.0 : -gradient;
        }
        const auto step = solveLinear (m);
        SectionValues next {};
        double after = now;
        // Tries six lengths, from the full step down to 1/32 of it. The clamp can bend the step
        // and other bands can leave their zones on the way, so the full step may raise the cost.
        for (double t = 1.0; t > 1.0 / 64.0; t *= 0.5)
        {
            for (size_t i = 0; i < kSections; ++i)
                next[i] = std::clamp (x[i] + t * step[i], -limit, limit);
            after = zoneCost (deviationAt (next), next);
            if (after < now)
                break;
        }
        // No tried length lowered the cost, so x stays as it was. Written as a negation, the test
        // also ends the loop on a cost that is not a number.
        if (!(after < now))
            break;
        double moved = 0.0;
        for (size_t i = 0; i < kSections; ++i)
            moved = std::max (moved, std::abs (next[i] - x[i]));
        x = next;
        e = excessOf (deviationAt (x), kZoneMargin);
        now = after;
        // Moves below 0.001 dB are far finer than the 0.1 dB rounding that follows in heldGains.
        if (moved < 1.0e-3)
            break;
    }
    return x;
}

SectionValues ChainSolver::heldGains (const SectionValues& x) const
{
    const double limit = gainLimit ();
    SectionValues gains {};
    for (size_t i = 0; i < kSections; ++i)
    {
        // Rounded first, then tested: 0.47 becomes 0.5 and stays, 0.34 becomes 0.3 and is dropped
        // to exactly 0. sectionNotes relies on that exact 0 to skip a section that does nothing.
        const float g = roundTo (std::clamp (x[i], -limit, limit), 0.1);
        gains[i] = std::abs (g) < 0.4f ? 0.0 : (double)g;
    }
    return gains;
}

SectionValues ChainSolver::sectionGains () const
{
    // Low shelf, three bells, high shelf: the index order shared by sectionFreq, sectionQ, basis
    // and setSectionGains.
    return { v.eq_ls_g, v.eq_b1_g, v.eq_b2_g, v.eq_b3_g, v.eq_hs_g };
}

void ChainSolver::setSectionGains (const SectionValues& gains)
{
    float* g[kSections] = { &v.eq_ls_g, &v.eq_b1_g, &v.eq_b2_g, &v.eq_b3_g, &v.eq_hs_g };
    for (size_t i = 0; i < kSections; ++i)
        *g[i] = (float)gains[i];
}

Bands ChainSolver::toneResponse () const
{
    // Works on a clamped copy, so the response is that of the values within their ranges, and v is
    // left untouched. With both filters off only the five sections remain.
    auto tone = clampToRanges (v);
    tone.eq_hp_on = tone.eq_lp_on = false;
    return eqResponse (tone);
}

Bands ChainSolver::cutResponse (bool withLowPass) const
{
    auto cut = clampToRanges (v);
    // The counterpart of toneResponse: the section gains go to 0 and the filters stay. Without the
    // low-pass, the high-pass is all that is left.
    cut.eq_lp_on = cut.eq_lp_on && withLowPass;
    cut.eq_ls_g = cut.eq_b1_g = cut.eq_b2_g = cut.eq_b3_g = cut.eq_hs_g = 0.0f;
    return eqResponse (cut);
}

std::vector<Note> ChainSolver::sectionNotes () const
{
    // Yields exactly one note per section with a gain other than 0. toneThroughChain counts the
    // gains it started from to know how many notes to erase, so an extra or missing note here
    // would make it remove the wrong ones.
    std::vector<Note> out;
    const auto applied = sectionGains ();
    const std::array<float, 5> at { v.eq_ls_f, v.eq_b1_f, v.eq_b2_f, v.eq_b3_f, v.eq_hs_f };
    const juce::String bellNames[3] = { "Low mids", "Mids", "Presence" };
    for (size_t i = 0; i < kSections; ++i)
    {
        if (applied[i] == 0.0)
            continue;
        // The largest smoothed deviation in the section's note range.
        const double lo = i == 4 ? 7000.0 : sectionLo[i];
        const double hi = i == 4 ? 16000.0 : sectionHi[i];
        const int b = largest (smoothed, lo, hi);
        // Taken from the track's own deviation, so a note gives the reason for the gain and not
        // what remains after it.
        const double dev = b >= 0 ? smoothed[(size_t)b] : 0.0;
        const double around = b >= 0 ? centre (b) : lo;
        const juce::String side = dev > 0.0 ? " above " : " below ";
        if (i == 0)
            out.push_back ({ kEq,
                "Low end " + plainDb (dev) + side + targetName () + " around " + frequency (around) + ": low shelf "
                    + signedDb (applied[i]) + " at " + frequency (at[i]) + "." });
        else if (i == 4)
            out.push_back ({ kEq,
                "Top end " + juce::String (dev > 0.0 ? "brighter" : "darker") + " than " + targetName () + " by "
                    + plainDb (dev) + " around " + frequency (around) + ": high shelf " + signedDb (applied[i]) + " at "
                    + frequency (at[i]) + "." });
        else
            out.push_back ({ kEq,
                bellNames[i - 1] + " " + plainDb (dev) + side + targetName () + " around " + frequency (around)
                    + ": bell " + signedDb (applied[i]) + " at " + frequency (at[i]) + "." });
    }
    return out;
}

void ChainSolver::placeSections (const Bands& excess)
{
    // Starting frequencies in Hz. The low shelf always stays at 110; a bell with no excess in its
    // range keeps its value here.
    sectionFreq = { 110, 300, 1200, 4000, 9000 };
    for (size_t i = 1; i <= 3; ++i)
        if (const int b = largest (excess, sectionLo[i], sectionHi[i]); b >= 0)
            sectionFreq[i] = centre (b);
    {
        // The high shelf has two positions: 12 kHz when the largest excess from 8 kHz up lies in
        // the 12.5 kHz band or above, otherwise 9 kHz, also when there is none.
        const int b = largest (excess, 8000.0, 16000.0);
        sectionFreq[4] = (b >= 0 && centre (b) >= 12500.0) ? 12000.0 : 9000.0;
    }

    setBasis ();
}

void ChainSolver::setBasis ()
{
    // Each section alone at +1 dB, at 48 kHz.
    for (size_t i = 0; i < kSections; ++i)
    {
        // Built anew for each section, so the +1 dB set for one does not carry over to the next.
        dsp::EqSettings es;
        es.eq_hp_on = false;
        es.eq_lp_on = false;
        es.eq_ls_f = (float)sectionFreq[0];
        es.eq_ls_q = (float)sectionQ[0];
        es.eq_b1_f = (float)sectionFreq[1];
        es.eq_b1_q = (float)sectionQ[1];
        es.eq_b2_f = (float)sectionFreq[2];
        es.eq_b2_q = (float)sectionQ[2];
        es.eq_b3_f = (float)sectionFreq[3];
        es.eq_b3_q = (float)sectionQ[3];
        es.eq_hs_f = (float)sectionFreq[4];
        es.eq_hs_q = (float)sectionQ[4];
        float* gains[5] = { &es.eq_ls_g, &es.eq_b1_g, &es.eq_b2_g, &es.eq_b3_g, &es.eq_hs_g };
        *gains[i] = 1.0f;
        // The fits scale this response with the gain, taking +3 dB as three times the +1 dB curve.
        // That is an approximation for shelves and bells, close enough at the small gains allowed
        // here.
        for (int b = 0; b < kNumBands; ++b)
            basis[i][(size_t)b] = dsp::Eq::responseDb (es, centre (b), 48000.0);
    }
    // The same frequencies and Qs go into v, so the EQ that plays is the one basis describes. Code
    // that restores sectionFreq has to call setBasis again for both to follow.
    v.eq_ls_f = (float)sectionFreq[0];
    v.eq_ls_q = (float)sectionQ[0];
    v.eq_b1_f = (float)sectionFreq[1];
    v.eq_b1_q = (float)sectionQ[1];
    v.eq_b2_f = (float)sectionFreq[2];
    v.eq_b2_q = (float)sectionQ[2];
    v.eq_b3_f = (float)sectionFreq[3];
    v.eq_b3_q = (float)sectionQ[3];
    v.eq_hs_f = (float)sectionFreq[4];
    v.eq_hs_q = (float)sectionQ[4];
}

// 3. Static EQ: least-squares fit of five sections to the excess over the target.
void ChainSolver::eq ()
{
    Bands heard {};
    std::copy (std::begin (A.bandLevel), std::end (A.bandLevel), heard.begin ());
    // Kept as a member: the section notes quote it and balanceThroughEq adds the gains' effect to
    // it.
    smoothed = deviationOf (heard, {});
    const auto e = excessOf (smoothed);

    // Ranges and Qs must be set before placeSections, which searches the ranges and passes the Qs
    // on to setBasis.
    sectionLo = { 35, 160, 700, 2800, 7000 };
    sectionHi = { 160, 630, 2500, 7000, 16000 };
    sectionQ = { 0.6, 1.0, 0.9, 1.1, 0.6 };
    placeSections (e);
    setSectionGains (heldGains (fitGains (e, basis)));
    v.eq_ls_ms = v.eq_b1_ms = v.eq_b2_ms = v.eq_b3_ms = v.eq_hs_ms = 0;

    // High-pass, with the subsonic check.
    v.eq_hp_on = true;
    v.eq_hp_f = G.highPassHz;
    v.eq_hp_sl = G.highPassSlope;
    // The slope is an index, not dB: 2 stands for 24 dB/oct in the table used for the note below.
    // Taking the larger value never makes the genre's slope gentler.
    if (has (kCleanerLowEnd) || has (kVinylPrep))
        v.eq_hp_sl = std::max (v.eq_hp_sl, 2);
    if (has (kVinylPrep))
        v.eq_hp_f = std::max (v.eq_hp_f, 25.0f);
    // Compares the louder of the two lowest bands with the louder of the 50 and 63 Hz bands. At
    // -40 against -36 dB diff is -4, above -6, so the high-pass is raised to at least 28 Hz.
    const double diff = std::max (A.bandLevel[0], A.bandLevel[1]) - std::max (A.bandLevel[4], A.bandLevel[5]);
    const bool subsonic = diff > -6.0;
    if (subsonic)
        v.eq_hp_f = std::max (v.eq_hp_f, 28.0f);

    // Low-pass: the style's gentle roll-off, or excess air.
    const bool styleLowPass = (style == kWarm || style == kDeep || has (kWarmth)) && G.styleLowPassHz > 0.0f;
    // Considered only when the style asks for no low-pass, so its fixed 18 kHz never replaces the
    // style's frequency.
    const bool airLowPass = !styleLowPass && smoothed[29] > tolerance (16000.0) + 2.5;
    if (styleLowPass || airLowPass)
    {
        v.eq_lp_on = true;
        v.eq_lp_f = styleLowPass ? G.styleLowPassHz : 18000.0f;
        v.eq_lp_sl = 1;
    }

    v.eq_on = true;
    if (fit)
    {
        // A fit overwrites the filters chosen above with the chain's own, so only the five
        // sections are newly solved. This must come before the notes, which quote v.
        v.eq_hp_on = cur.eq_hp_on;
        v.eq_hp_f = cur.eq_hp_f;
        v.eq_hp_sl = cur.eq_hp_sl;
        v.eq_lp_on = cur.eq_lp_on;
        v.eq_lp_f = cur.eq_lp_f;
        v.eq_lp_sl = cur.eq_lp_sl;
        v.eq_on = cur.eq_on;
    }
    keepInRange ();

    // Remembers where the section notes begin, so that toneThroughChain can replace them in place
    // after a refit.
    sectionNotesAt = result.notes.size ();
    const auto sections = sectionNotes ();
    result.notes.insert (result.notes.end (), sections.begin (), sections.end ());

    // Filter notes for the filters that play: a fit keeps the chain's own and
    // names its high-pass only (the low-pass notes give this build's reasons).
    if (v.eq_hp_on)
    {
        constexpr int kSlopeDb[] = { 6, 12, 24, 48 };
        const int slopeDb = kSlopeDb[std::clamp (v.eq_hp_sl, 0, 3)];
        if (subsonic)
            note (kEq,
                "Strong energy below 30 Hz (" + signedDb (diff)
                    + " against 50-63 Hz) only costs headroom: high-pass at " + frequency (v.eq_hp_f) + ".");
        else
            note (kEq,
                "High-pass at " + frequency (v.eq_hp_f) + " (" + juce::String (slopeDb)
                    + " dB/oct) clears subsonic energy that only costs headroom.");
    }
    if (!fit && styleLowPass)
        note (kEq, styleLowPassNote (v));
    else if (!fit && airLowPass)
        note (kEq, "Excess air above 16 kHz: gentle low-pass at 18 kHz.");
}

// 4. Dynamic EQ: bass notes, low-mid build-up, harsh bursts and hats.
void ChainSolver::dynamicEq ()
{
    if (fit && !cur.de_on)
        return;

    // The spread is how far a band's loud moments (98th percentile) rise above its median. The
    // median spread from 100 Hz to 8 kHz, u, is what is usual for this track, and the detectors
    // above the bass look for bands that exceed it.
    std::vector<float> spreads;
    forBands (100.0, 8000.0, [&] (int b) { spreads.push_back (A.bandP98[b] - A.bandP50[b]); });
    const double u = percentile (spreads, 50.0);
    // Deepest cut in dB that a band may make. It is never below 3, which keeps the clamp from 2 to
    // h below valid.
    const double h = cs.intensity <= 0 ? 3.0 : (cs.intensity == 1 ? 5.0 : 7.0);
    auto spread = [&] (int b) { return (double)A.bandP98[b] - A.bandP50[b]; };
    auto halfDb = [] (double x) { return std::round (x * 2.0) / 2.0; };

    std::vector<Candidate> candidates;
    for (int i = 0; i < std::clamp (A.bassPeakCount, 0, kMaxBassPeaks); ++i)
    {
        const double f = A.bassPeakHz[i], prominence = A.bassPeakProminence[i];
        if (f < 28.0 || f > 150.0)
            continue;
        const int b = nearestBand (f);
        // A spread of 12 and a prominence of 4 score 0.3 * 4 + 4 - 2 = 3.2. The depth is then 0.6
        // * 4 + 1 = 3.4, rounded to a cut of 3.5 dB without the low-end goal.
        const double score = 0.3 * std::max (spread (b) - 8.0, 0.0) + prominence - 2.0;
        if (score > (has (kCleanerLowEnd) ? 0.0 : 0.5))
        {
            const double depth = 0.6 * prominence + 1.0 + (has (kCleanerLowEnd) ? 1.0 : 0.0);
            candidates.push_back ({ Candidate::bassNote, score, dsp::dynBell, std::round (f), 3.0,
                -halfDb (std::clamp (depth, 2.0, h)), 15.0, 150.0, 30.0, prominence });
        }
    }

    // Unlike largest, it accepts the first band whatever its value, so a negative best is possible
    // and -1 means only that the range held no band. The callers' thresholds sort out the weak
    // results.
    auto best = [&] (double lo, double hi, auto&& value)
    {
        int bestBand = -1;
        double bestValue = 0.0;
        forBands (lo, hi,
            [&] (int b)
            {
                const double x = value (b);
                if (bestBand < 0 || x > bestValue)
                {
                    bestBand = b;
                    bestValue = x;
                }
            });
        return std::make_pair (bestBand, bestValue);
    };

    // Rounded before it is capped by h: a score of 5 gives 0.6 * 5 = 3 dB, and at the lowest
    // intensity the cap of 3 replaces anything deeper.
    if (auto [b, score] = best (160.0, 500.0, [&] (int i) { return spread (i) - u; }); b >= 0 && score > 3.0)
        candidates.push_back ({ Candidate::buildUp, score, dsp::dynBell, centre (b), 1.4,
            -std::min (halfDb (std::clamp (0.6 * score, 2.0, 4.0)), h), 10.0, 120.0, 15.0, score });

    // Ringing adds to a band's spikiness but never more than the spikiness itself: a
    // steady resonance over a steady bed is the suppressor's, not a burst.
    auto harshness = [&] (int i)
    {
        const double spikier = spread (i) - u;
        // Half of the ringing above 5 dB is added: 2 dB spikier with 11 dB of ringing gives 2 +
        // min (3, 2) = 4. A band no spikier than usual gains nothing from it.
        return spikier + std::min (0.5 * std::max ((double)A.bandRingP90[i] - 5.0, 0.0), std::max (spikier, 0.0));
    };
    if (auto [b, score] = best (2000.0, 6300.0, harshness); b >= 0 && score > (has (kTameHarshness) ? 2.0 : 3.0))
        candidates.push_back ({ Candidate::harsh, score, dsp::dynBell, centre (b), 2.0,
            -std::min (halfDb (std::clamp (0.7 * score, 2.0, 5.0)), h), 2.0, 60.0, 12.0, score });

    // The band found only decides whether the shelf is used; its frequency is fixed at 7.5 kHz.
    // Taking 2 off the score ranks hats behind equally strong finds of the other detectors.
    if (auto [b, excess] = best (6300.0, 12500.0, [&] (int i) { return spread (i) - u; });
        b >= 0 && excess > (has (kTameHarshness) || has (kVinylPrep) ? 3.5 : 5.0))
        candidates.push_back ({ Candidate::hats, excess - 2.0, dsp::dynHighShelf, 7500.0, 0.7, -std::min (3.0, h), 1.0,
            50.0, 10.0, excess });

    // Stable, so equal scores keep the order of the detectors above and the same analysis gives
    // the same bands.
    std::stable_sort (candidates.begin (), candidates.end (),
        [] (const Candidate& x, const Candidate& y) { return x.score > y.score; });
    if (candidates.size () > 4)
        candidates.resize (4);

    for (size_t n = 0; n < candidates.size (); ++n)
    {
        const auto& c = candidates[n];
        auto band = dynBand (v, (int)n);
        band.on = true;
        band.type = c.type;
        band.f = (float)c.freq;
        band.q = (float)c.q;
        band.rng = (float)c.range;
        band.att = (float)c.attack;
        band.rel = (float)c.release;
        band.ms = 0;
        band.thr = -30.0f;

        double threshold;
        if (withCapture ())
        {
            dsp::DynEqSettings ds;
            fillSettings (v, ds);
            // One detector reading every 10 ms, 480 samples at 48 kHz, and never a step of 0 at a
            // very low rate.
            const int step = std::max (1, (int)(0.01 * fs));
            const auto levels = dsp::DynEq::detectorTrace (ds.bands[n], fs, input.left, input.right, input.n, step);
            // Read from the band's own detector on the captured audio, which is why its type,
            // frequency, Q and times are written to v beforehand.
            threshold = percentile (levels, 100.0 - c.share);
        }
        else
        {
            const int b = nearestBand (c.freq);
            // Without audio, the threshold is placed relative to the band's median and 90th
            // percentile. A share of 30 lands 70 / 50 * 0.6 = 0.84 of the way up, a share of 10 at
            // 1.08, slightly above the 90th percentile.
            threshold = A.bandP50[b] + (A.bandP90[b] - A.bandP50[b]) * ((100.0 - c.share) / 50.0) * 0.6;
        }
        band.thr = roundTo (threshold, 0.5);
        keepInRange ();

        const juce::String prefix = "Band " + juce::String ((int)n + 1) + ": ";
        switch (c.kind)
        {
            case Candidate::bassNote:
                note (kDynEq,
                    prefix + "Bass notes near " + frequency (band.f) + " stand " + x1 (c.shown)
                        + " dB above the rest of the low end: dynamic cut up to " + signedDb (band.rng)
                        + " there, only when they play.");
                break;
            case Candidate::buildUp:
                note (kDynEq,
                    prefix + "Low mids around " + frequency (band.f) + " build up " + x1 (c.shown)
                        + " dB more than the rest when the parts stack: dynamic cut up to " + signedDb (band.rng)
                        + ". The lasting fix is on the pad or chord track.");
                break;
            case Candidate::harsh:
                note (kDynEq,
                    prefix + "Harsh bursts around " + frequency (band.f) + " (" + x1 (c.shown)
                        + " dB spikier than the mix): fast dynamic cut up to " + signedDb (band.rng) + ".");
                break;
            case Candidate::hats:
                note (kDynEq,
                    prefix + "Hats and top-end hits spike " + x1 (c.shown)
                        + " dB above the mix's usual spread: dynamic high shelf up to " + signedDb (band.rng)
                        + " above " + frequency (band.f) + ".");
                break;
        }
        // Leaves before de_on is set, so a build stopped midway does not switch the module on
        // here.
        if (stopped ())
            return;
    }

    v.de_on = !candidates.empty ();
    // A fit gets this far only if the module was on, so the note explains why it is now off. A new
    // build says nothing.
    if (fit && candidates.empty ())
        note (kDynEq, "No boomy notes, build-ups or harsh bursts on this track: left off.");
}

// 5. Resonance suppressor over the genre's range.
void ChainSolver::resonance ()
{
    if (fit)
    {
        // In a fit, a suppressor that was off stays off, and one that was on keeps all its
        // settings; nothing is measured on this path.
        if (!cur.rs_on)
            return;
        v.rs_depth = cur.rs_depth;
        v.rs_sharp = cur.rs_sharp;
        v.rs_sel = cur.rs_sel;
        v.rs_speed = cur.rs_speed;
        v.rs_lo = cur.rs_lo;
        v.rs_hi = cur.rs_hi;
        v.rs_ms = cur.rs_ms;
        v.rs_on = true;
        keepInRange ();
        note (kResonance,
            "Kept as it was: depth " + x1 (v.rs_depth) + " dB between " + frequency (v.rs_lo) + " and "
                + frequency (v.rs_hi) + ".");
        return;
    }

    double sum = 0.0, lowest = 0.0, highest = 0.0, worst = -1.0e9, worstAt = 0.0;
    int count = 0;
    bool any = false;
    forBands (G.resonanceLowHz, G.resonanceHighHz,
        [&] (int b)
        {
            const double ring = A.bandRingP90[b];
            // Only ringing beyond 4 dB counts towards the mean, and a band has to exceed 4.5 dB to
            // widen the range. lowest is set once, at the first such band, which relies on
            // forBands going upwards.
            const double x = std::max (ring - 4.0, 0.0);
            sum += x;
            ++count;
            if (x > 0.5)
            {
                if (!any)
                    lowest = centre (b);
                highest = centre (b);
                any = true;
            }
            if (ring > worst)
            {
                worst = ring;
                worstAt = centre (b);
            }
        });
    const double mean = sum / std::max (1, count);
    // The mean runs over the whole genre range, so a single weak ring among many quiet bands is
    // not enough to switch the module on.
    if (mean < (has (kTameHarshness) ? 0.2 : 0.35) || !any)
        return;

    // Two of ten bands ringing at 7 dB give a mean of 0.6 and a depth of 1.6 * 0.6 + 2 = 2.96,
    // rounded to 3 with all factors at 1. The factors come after the clamp, so the result may
    // leave the 2 to 9 dB span.
    const double depth = std::clamp (1.6 * mean + 2.0, 2.0, 9.0) * k * (style == kClean ? 0.8 : 1.0)
        * (has (kTameHarshness) ? 1.25 : 1.0);
    v.rs_depth = (float)(std::round (depth * 2.0) / 2.0);
    // A factor of 1.26 adds about a third of an octave on each side, within the genre's limits.
    v.rs_lo = (float)std::max (lowest / 1.26, (double)G.resonanceLowHz);
    v.rs_hi = (float)std::min (highest * 1.26, (double)G.resonanceHighHz);
    // Keeps the range at least an octave wide. A lone ring at 3150 Hz gives 2500 to 3969 Hz, and
    // the top is raised to 5000, even past the genre's upper limit.
    if (2.0f * v.rs_lo > v.rs_hi)
        v.rs_hi = std::min (2.0f * v.rs_lo, 20000.0f);
    v.rs_sharp = G.resonanceSharpness;
    v.rs_speed = G.resonanceSpeed;
    v.rs_sel = 50.0f;
    v.rs_ms = 0;
    v.rs_on = true;
    keepInRange ();
    // Kept for resonanceNote, which is called again if the depth is later held.
    resonanceWorst = worst;
    resonanceWorstAt = worstAt;
    note (kResonance, resonanceNote (-1));
}

juce::String ChainSolver::resonanceNote (int heldAt) const
{
    // heldAt is a band index, or -1 for the plain note. The depth and range are read from v at the
    // time of the call, so a rewritten note shows the held depth.
    return "Narrow resonances between " + frequency (v.rs_lo) + " and " + frequency (v.rs_hi) + " (up to "
        + x1 (resonanceWorst) + " dB above their surroundings, worst near " + frequency (resonanceWorstAt)
        + "): depth " + x1 (v.rs_depth) + " dB, only while they ring."
        + (heldAt >= 0 ? " Held there: deeper, its lasting cut of the mix's steady partials would leave the balance "
                         "around "
                + frequency (centre (heldAt)) + " below the target's zone, further than the EQ can lift."
                       : juce::String ());
}

} // namespace vl::solver
