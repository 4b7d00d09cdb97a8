#include "builder/BuildChain.h"

#include "analysis/AnalyseTrack.h"
#include "analysis/GenreTables.h"
#include "builder/ClipperStats.h"
#include "builder/NoteFormat.h"
#include "core/ModuleSettingsFromParams.h"
#include "dsp/BusComp.h"
#include "dsp/Clipper.h"
#include "dsp/DynEq.h"
#include "dsp/Eq.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vl
{

using namespace notes;

namespace
{
enum ModuleIndex
{
    kEq = 0,
    kDynEq,
    kResonance,
    kBusComp,
    kMultiband,
    kTransient,
    kSaturation,
    kStereo,
    kClipper
};

float roundTo (double v, double step) { return (float) (std::round (v / step) * step); }

double centre (int b) { return kBandCentres[(size_t) b]; }

// Band indices whose centre lies in [lo, hi] Hz.
template <typename Fn>
void forBands (double lo, double hi, Fn&& fn)
{
    for (int b = 0; b < kNumBands; ++b)
        if (centre (b) >= lo && centre (b) <= hi)
            fn (b);
}

// Dead-zone half width of the EQ deviation per band centre (dB).
double tolerance (double f)
{
    if (f < 50.0) return 3.5;
    if (f < 150.0) return 2.5;
    if (f < 500.0) return 2.0;
    if (f < 5000.0) return 1.5;
    if (f < 10000.0) return 2.0;
    return 3.0;
}

// Gauss-Jordan elimination with partial pivoting on an n x (n+1) system;
// a pivot below 1e-12 leaves its unknown at 0.
constexpr size_t kSections = 5;
using System = std::array<std::array<double, kSections + 1>, kSections>;

std::array<double, kSections> solveLinear (System m)
{
    for (size_t col = 0; col < kSections; ++col)
    {
        size_t pivot = col;
        for (size_t row = col + 1; row < kSections; ++row)
            if (std::abs (m[row][col]) > std::abs (m[pivot][col]))
                pivot = row;
        if (std::abs (m[pivot][col]) < 1.0e-12)
            continue;
        std::swap (m[col], m[pivot]);
        const double p = m[col][col];
        for (auto& x : m[col])
            x /= p;
        for (size_t row = 0; row < kSections; ++row)
        {
            if (row == col)
                continue;
            const double factor = m[row][col];
            for (size_t c = 0; c <= kSections; ++c)
                m[row][c] -= factor * m[col][c];
        }
    }
    std::array<double, kSections> x {};
    for (size_t i = 0; i < kSections; ++i)
        x[i] = std::abs (m[i][i]) < 1.0e-12 ? 0.0 : m[i][kSections];
    return x;
}

// The dynamic-EQ fields of band n (0-3) of a parameter record.
struct DynBandRef
{
    bool& on;
    int& type;
    float &f, &q, &thr, &rng, &att, &rel;
    int& ms;
};

DynBandRef dynBand (ParamSet& p, int n)
{
    switch (n)
    {
        case 0: return { p.de_1_on, p.de_1_type, p.de_1_f, p.de_1_q, p.de_1_thr, p.de_1_rng, p.de_1_att, p.de_1_rel, p.de_1_ms };
        case 1: return { p.de_2_on, p.de_2_type, p.de_2_f, p.de_2_q, p.de_2_thr, p.de_2_rng, p.de_2_att, p.de_2_rel, p.de_2_ms };
        case 2: return { p.de_3_on, p.de_3_type, p.de_3_f, p.de_3_q, p.de_3_thr, p.de_3_rng, p.de_3_att, p.de_3_rel, p.de_3_ms };
        default: return { p.de_4_on, p.de_4_type, p.de_4_f, p.de_4_q, p.de_4_thr, p.de_4_rng, p.de_4_att, p.de_4_rel, p.de_4_ms };
    }
}

// The multiband fields of band n (0 low, 1 mid, 2 high).
struct MbBandRef
{
    float &thr, &rat, &att, &rel, &g;
};

MbBandRef mbBand (ParamSet& p, int n)
{
    switch (n)
    {
        case 0: return { p.mb_lo_thr, p.mb_lo_rat, p.mb_lo_att, p.mb_lo_rel, p.mb_lo_g };
        case 1: return { p.mb_mi_thr, p.mb_mi_rat, p.mb_mi_att, p.mb_mi_rel, p.mb_mi_g };
        default: return { p.mb_hi_thr, p.mb_hi_rat, p.mb_hi_att, p.mb_hi_rel, p.mb_hi_g };
    }
}

struct Candidate
{
    enum Kind { bassNote, buildUp, harsh, hats } kind;
    double score;
    int type;
    double freq, q, range, attack, release, share;
    double shown; // prominence, score or excess as the note states it
};

// The capture as plain pointers; empty when there is none.
struct Audio
{
    const float* left = nullptr;
    const float* right = nullptr;
    int n = 0;
    bool empty() const noexcept { return n <= 0; }
};

Audio audioOf (const RenderResult& r) { return { r.left.data(), r.right.data(), (int) r.left.size() }; }

class Builder
{
public:
    Builder (const TrackAnalysis& a, const ListenRequest* capture, const ChainSettings& settings)
        : A (a), cs (settings), G (genreRow (settings.genre)), k (intensityFactor (settings.intensity)),
          genre (std::clamp (settings.genre, 0, kNumGenres - 1)),
          style (std::clamp (settings.style, 0, kNumStyles - 1)), fit (settings.hasFit), cur (settings.fitParams)
    {
        if (capture != nullptr)
        {
            const auto n = std::min (capture->left.size(), capture->right.size());
            if (n > 0)
                input = { capture->left.data(), capture->right.data(), (int) n };
            fs = capture->sampleRate;
        }
        bpm = A.hostBpm;
    }

    BuildResult run()
    {
        v.mode = cs.mode;
        header();
        for (int b = 0; b < kNumBands; ++b)
            tonal[(size_t) b] = tonalTarget (cs, b);
        eq();
        dynamicEq();
        resonance();
        stereo();
        busComp();
        multiband();
        transient();
        saturation();
        clipper();
        output();
        result.values = v;
        result.keepOrder = cs.hasFit;
        return std::move (result);
    }

private:
    bool has (int recipe) const noexcept { return cs.hasRecipe (recipe); }
    bool known (float amount) const noexcept { return cs.fitAmounts.known && amount > 0.05f; }
    void note (int module, const juce::String& text) { result.notes.push_back ({ module, text }); }
    juce::String targetName() const
    {
        return cs.useRef ? juce::String ("the reference") : "the " + genreName (genre) + " target";
    }
    bool withCapture() const noexcept { return ! input.empty(); }

    // 1. Headline and the general notes.
    void header()
    {
        result.headline = "Tailored for " + genreName (genre) + " / " + styleName (style) + " / "
                          + intensityName (cs.intensity);
        note (-1, "Heard " + x1 (A.seconds) + " s at " + integer (A.hostBpm) + " BPM: " + x1 (A.lufsIntegrated)
                      + " LUFS integrated, peaks " + x1 (A.truePeakDb) + " dBTP, PLR " + x1 (A.plr) + " dB.");
        if (fit)
        {
            const auto name = cs.fitName.isEmpty() ? juce::String ("the current settings") : cs.fitName;
            note (-1, "Fitted " + name
                          + " to this track: its modules, order and character are kept; EQ corrections, thresholds "
                            "and output are solved here"
                          + (cs.fitAmounts.known ? ", aiming for the amounts it was working at." : "."));
        }
        else if ((cs.recipes & ((1 << kNumRecipes) - 1)) != 0)
        {
            juce::StringArray names;
            for (int r = 0; r < kNumRecipes; ++r)
                if (has (r))
                    names.add (recipeName (r));
            note (-1, "Recipes: " + names.joinIntoString (", ") + ".");
        }
        if (A.samplePeakDb > -0.05f)
            note (-1, "The mix already reaches 0 dBFS before this plugin. If a track or the master fader clips, lower "
                      "it there: INPUT can only turn down what has already clipped.");
        if (A.lufsIntegrated > -9.0f)
            note (-1, "Very loud for a pre-master (" + x1 (A.lufsIntegrated)
                          + " LUFS). Mastering has little room left; consider bringing the mix down 4-6 dB.");
    }

    // 3. Static EQ: least-squares fit of five sections to the excess over the target.
    void eq()
    {
        std::array<double, kNumBands> d {};
        for (int b = 0; b < kNumBands; ++b)
            d[(size_t) b] = (double) A.bandLevel[b] - tonal[(size_t) b];
        double mean = 0.0;
        int count = 0;
        forBands (100.0, 6300.0, [&] (int b) { mean += d[(size_t) b]; ++count; });
        mean /= std::max (1, count);
        for (auto& x : d)
            x -= mean;
        for (int b = 0; b < kNumBands; ++b)
        {
            const double lo = d[(size_t) std::max (0, b - 1)], hi = d[(size_t) std::min (kNumBands - 1, b + 1)];
            smoothed[(size_t) b] = 0.25 * lo + 0.5 * d[(size_t) b] + 0.25 * hi;
        }

        std::array<double, kNumBands> e {};
        for (int b = 0; b < kNumBands; ++b)
        {
            const double f = centre (b), sb = smoothed[(size_t) b];
            double g = tolerance (f);
            if (has (kCleanerLowEnd) && f < 150.0)
                g *= 0.7;
            if (has (kStereoClarity) && f >= 160.0 && f <= 630.0)
                g *= 0.8;
            if (has (kTameHarshness) && f >= 2500.0 && f <= 8000.0 && sb > 0.0)
                g *= 0.7;
            e[(size_t) b] = sb > g ? sb - g : (sb < -g ? sb + g : 0.0);
            if (f < 30.0 || f > 16000.0)
                e[(size_t) b] = 0.0;
        }

        // Largest |x| in a range: its band, or -1 when all are 0 (first on ties).
        auto largest = [] (const std::array<double, kNumBands>& x, double lo, double hi) {
            int best = -1;
            double bestMag = 0.0;
            forBands (lo, hi, [&] (int b) {
                if (std::abs (x[(size_t) b]) > bestMag)
                {
                    bestMag = std::abs (x[(size_t) b]);
                    best = b;
                }
            });
            return best;
        };

        struct Section
        {
            double lo, hi, freq, q;
        };
        std::array<Section, 5> sections { { { 35, 160, 110, 0.6 },
                                            { 160, 630, 300, 1.0 },
                                            { 700, 2500, 1200, 0.9 },
                                            { 2800, 7000, 4000, 1.1 },
                                            { 7000, 16000, 9000, 0.6 } } };
        for (int i = 1; i <= 3; ++i)
            if (const int b = largest (e, sections[(size_t) i].lo, sections[(size_t) i].hi); b >= 0)
                sections[(size_t) i].freq = centre (b);
        {
            const int b = largest (e, 8000.0, 16000.0);
            sections[4].freq = (b >= 0 && centre (b) >= 12500.0) ? 12000.0 : 9000.0;
        }

        // Basis: each section alone at +1 dB, at 48 kHz.
        std::array<std::array<double, kNumBands>, 5> basis {};
        for (int i = 0; i < 5; ++i)
        {
            dsp::EqSettings es;
            es.eq_hp_on = false;
            es.eq_lp_on = false;
            es.eq_ls_f = (float) sections[0].freq;
            es.eq_ls_q = (float) sections[0].q;
            es.eq_b1_f = (float) sections[1].freq;
            es.eq_b1_q = (float) sections[1].q;
            es.eq_b2_f = (float) sections[2].freq;
            es.eq_b2_q = (float) sections[2].q;
            es.eq_b3_f = (float) sections[3].freq;
            es.eq_b3_q = (float) sections[3].q;
            es.eq_hs_f = (float) sections[4].freq;
            es.eq_hs_q = (float) sections[4].q;
            float* gains[5] = { &es.eq_ls_g, &es.eq_b1_g, &es.eq_b2_g, &es.eq_b3_g, &es.eq_hs_g };
            *gains[i] = 1.0f;
            for (int b = 0; b < kNumBands; ++b)
                basis[(size_t) i][(size_t) b] = dsp::Eq::responseDb (es, centre (b), 48000.0);
        }

        System m {};
        for (int i = 0; i < 5; ++i)
        {
            for (int j = 0; j < 5; ++j)
            {
                double sum = 0.0;
                for (int b = 0; b < kNumBands; ++b)
                    sum += basis[(size_t) i][(size_t) b] * basis[(size_t) j][(size_t) b];
                m[(size_t) i][(size_t) j] = sum + (i == j ? 0.35 : 0.0);
            }
            double rhs = 0.0;
            for (int b = 0; b < kNumBands; ++b)
                rhs -= e[(size_t) b] * basis[(size_t) i][(size_t) b];
            m[(size_t) i][5] = rhs;
        }
        const auto x = solveLinear (m);

        const double limit = cs.intensity <= 0 ? 2.0 : (cs.intensity == 1 ? 3.0 : 4.5);
        std::array<float, 5> gain {};
        for (int i = 0; i < 5; ++i)
        {
            float g = roundTo (std::clamp (x[(size_t) i], -limit, limit), 0.1);
            gain[(size_t) i] = std::abs (g) < 0.4f ? 0.0f : g;
        }

        v.eq_ls_g = gain[0];
        v.eq_ls_f = (float) sections[0].freq;
        v.eq_ls_q = (float) sections[0].q;
        v.eq_b1_g = gain[1];
        v.eq_b1_f = (float) sections[1].freq;
        v.eq_b1_q = (float) sections[1].q;
        v.eq_b2_g = gain[2];
        v.eq_b2_f = (float) sections[2].freq;
        v.eq_b2_q = (float) sections[2].q;
        v.eq_b3_g = gain[3];
        v.eq_b3_f = (float) sections[3].freq;
        v.eq_b3_q = (float) sections[3].q;
        v.eq_hs_g = gain[4];
        v.eq_hs_f = (float) sections[4].freq;
        v.eq_hs_q = (float) sections[4].q;
        v.eq_ls_ms = v.eq_b1_ms = v.eq_b2_ms = v.eq_b3_ms = v.eq_hs_ms = 0;

        // Section notes: the largest smoothed deviation in each note range.
        const juce::String bellNames[3] = { "Low mids", "Mids", "Presence" };
        for (int i = 0; i < 5; ++i)
        {
            if (gain[(size_t) i] == 0.0f)
                continue;
            const double lo = i == 4 ? 7000.0 : sections[(size_t) i].lo;
            const double hi = i == 4 ? 16000.0 : sections[(size_t) i].hi;
            const int b = largest (smoothed, lo, hi);
            const double dev = b >= 0 ? smoothed[(size_t) b] : 0.0;
            const double at = b >= 0 ? centre (b) : lo;
            const juce::String side = dev > 0.0 ? " above " : " below ";
            if (i == 0)
                note (kEq, "Low end " + plainDb (dev) + side + targetName() + " around " + frequency (at)
                               + ": low shelf " + signedDb (gain[0]) + " at " + frequency (110) + ".");
            else if (i == 4)
                note (kEq, "Top end " + juce::String (dev > 0.0 ? "brighter" : "darker") + " than " + targetName()
                               + " by " + plainDb (dev) + " around " + frequency (at) + ": high shelf "
                               + signedDb (gain[4]) + " at " + frequency (sections[4].freq) + ".");
            else
                note (kEq, bellNames[i - 1] + " " + plainDb (dev) + side + targetName() + " around " + frequency (at)
                               + ": bell " + signedDb (gain[(size_t) i]) + " at "
                               + frequency (sections[(size_t) i].freq) + ".");
        }

        // High-pass, with the subsonic check.
        v.eq_hp_on = true;
        v.eq_hp_f = G.highPassHz;
        v.eq_hp_sl = G.highPassSlope;
        if (has (kCleanerLowEnd) || has (kVinylPrep))
            v.eq_hp_sl = std::max (v.eq_hp_sl, 2);
        if (has (kVinylPrep))
            v.eq_hp_f = std::max (v.eq_hp_f, 25.0f);
        const double diff = std::max (A.bandLevel[0], A.bandLevel[1]) - std::max (A.bandLevel[4], A.bandLevel[5]);
        if (diff > -6.0)
        {
            v.eq_hp_f = std::max (v.eq_hp_f, 28.0f);
            note (kEq, "Strong energy below 30 Hz (" + signedDb (diff) + " against 50-63 Hz) only costs headroom: "
                       "high-pass at " + frequency (v.eq_hp_f) + ".");
        }
        else
        {
            const int slopeDb = v.eq_hp_sl == 1 ? 12 : (v.eq_hp_sl == 2 ? 24 : 48);
            note (kEq, "High-pass at " + frequency (v.eq_hp_f) + " (" + juce::String (slopeDb)
                           + " dB/oct) clears subsonic energy that only costs headroom.");
        }

        // Low-pass: the style's gentle roll-off, or excess air.
        if ((style == kWarm || style == kDeep || has (kWarmth)) && G.styleLowPassHz > 0.0f)
        {
            v.eq_lp_on = true;
            v.eq_lp_f = G.styleLowPassHz;
            v.eq_lp_sl = 1;
            note (kEq, "Gentle low-pass at " + frequency (v.eq_lp_f) + ": the rolled-off top of the style.");
        }
        else if (smoothed[29] > tolerance (16000.0) + 2.5)
        {
            v.eq_lp_on = true;
            v.eq_lp_f = 18000.0f;
            v.eq_lp_sl = 1;
            note (kEq, "Excess air above 16 kHz: gentle low-pass at 18 kHz.");
        }

        v.eq_on = true;
        if (fit)
        {
            v.eq_hp_on = cur.eq_hp_on;
            v.eq_hp_f = cur.eq_hp_f;
            v.eq_hp_sl = cur.eq_hp_sl;
            v.eq_lp_on = cur.eq_lp_on;
            v.eq_lp_f = cur.eq_lp_f;
            v.eq_lp_sl = cur.eq_lp_sl;
            v.eq_on = cur.eq_on;
        }
    }

    // 4. Dynamic EQ: bass notes, low-mid build-up, harsh bursts and hats.
    void dynamicEq()
    {
        if (fit && ! cur.de_on)
            return;

        std::vector<float> spreads;
        forBands (100.0, 8000.0, [&] (int b) { spreads.push_back (A.bandP98[b] - A.bandP50[b]); });
        const double u = percentile (spreads, 50.0);
        const double h = cs.intensity <= 0 ? 3.0 : (cs.intensity == 1 ? 5.0 : 7.0);
        auto spread = [&] (int b) { return (double) A.bandP98[b] - A.bandP50[b]; };
        auto halfDb = [] (double x) { return std::round (x * 2.0) / 2.0; };

        std::vector<Candidate> candidates;
        for (int i = 0; i < std::clamp (A.bassPeakCount, 0, kMaxBassPeaks); ++i)
        {
            const double f = A.bassPeakHz[i], prominence = A.bassPeakProminence[i];
            if (f < 28.0 || f > 150.0)
                continue;
            const int b = nearestBand (f);
            const double score = 0.3 * std::max (spread (b) - 8.0, 0.0) + prominence - 2.0;
            if (score > (has (kCleanerLowEnd) ? 0.0 : 0.5))
            {
                const double depth = 0.6 * prominence + 1.0 + (has (kCleanerLowEnd) ? 1.0 : 0.0);
                candidates.push_back ({ Candidate::bassNote, score, dsp::dynBell, std::round (f), 3.0,
                                        -halfDb (std::clamp (depth, 2.0, h)), 15.0, 150.0, 30.0, prominence });
            }
        }

        auto best = [&] (double lo, double hi, auto&& value) {
            int bestBand = -1;
            double bestValue = 0.0;
            forBands (lo, hi, [&] (int b) {
                const double x = value (b);
                if (bestBand < 0 || x > bestValue)
                {
                    bestBand = b;
                    bestValue = x;
                }
            });
            return std::make_pair (bestBand, bestValue);
        };

        if (auto [b, score] = best (160.0, 500.0, [&] (int i) { return spread (i) - u; }); b >= 0 && score > 3.0)
            candidates.push_back ({ Candidate::buildUp, score, dsp::dynBell, centre (b), 1.4,
                                    -std::min (halfDb (std::clamp (0.6 * score, 2.0, 4.0)), h), 10.0, 120.0, 15.0,
                                    score });

        if (auto [b, score] = best (2000.0, 6300.0,
                                    [&] (int i) {
                                        return spread (i) - u + 0.5 * std::max ((double) A.bandRingP90[i] - 5.0, 0.0);
                                    });
            b >= 0 && score > (has (kTameHarshness) ? 2.0 : 3.0))
            candidates.push_back ({ Candidate::harsh, score, dsp::dynBell, centre (b), 2.0,
                                    -std::min (halfDb (std::clamp (0.7 * score, 2.0, 5.0)), h), 2.0, 60.0, 12.0,
                                    score });

        if (auto [b, excess] = best (6300.0, 12500.0, [&] (int i) { return spread (i) - u; });
            b >= 0 && excess > (has (kTameHarshness) || has (kVinylPrep) ? 3.5 : 5.0))
            candidates.push_back ({ Candidate::hats, excess - 2.0, dsp::dynHighShelf, 7500.0, 0.7, -std::min (3.0, h),
                                    1.0, 50.0, 10.0, excess });

        std::stable_sort (candidates.begin(), candidates.end(),
                          [] (const Candidate& x, const Candidate& y) { return x.score > y.score; });
        if (candidates.size() > 4)
            candidates.resize (4);

        for (size_t n = 0; n < candidates.size(); ++n)
        {
            const auto& c = candidates[n];
            auto band = dynBand (v, (int) n);
            band.on = true;
            band.type = c.type;
            band.f = (float) c.freq;
            band.q = (float) c.q;
            band.rng = (float) c.range;
            band.att = (float) c.attack;
            band.rel = (float) c.release;
            band.ms = 0;
            band.thr = -30.0f;

            double threshold;
            if (withCapture())
            {
                dsp::DynEqSettings ds;
                fillSettings (v, ds);
                const int step = std::max (1, (int) (0.01 * fs));
                const auto levels =
                    dsp::DynEq::detectorTrace (ds.bands[n], fs, input.left, input.right, input.n, step);
                threshold = percentile (levels, 100.0 - c.share);
            }
            else
            {
                const int b = nearestBand (c.freq);
                threshold = A.bandP50[b] + (A.bandP90[b] - A.bandP50[b]) * ((100.0 - c.share) / 50.0) * 0.6;
            }
            band.thr = std::clamp (roundTo (threshold, 0.5), -60.0f, 0.0f);

            const juce::String prefix = "Band " + juce::String ((int) n + 1) + ": ";
            switch (c.kind)
            {
                case Candidate::bassNote:
                    note (kDynEq, prefix + "Bass notes near " + frequency (c.freq) + " stand " + x1 (c.shown)
                                      + " dB above the rest of the low end: dynamic cut up to " + signedDb (c.range)
                                      + " there, only when they play.");
                    break;
                case Candidate::buildUp:
                    note (kDynEq, prefix + "Low mids around " + frequency (c.freq) + " build up " + x1 (c.shown)
                                      + " dB more than the rest when the parts stack: dynamic cut up to "
                                      + signedDb (c.range) + ". The lasting fix is on the pad or chord track.");
                    break;
                case Candidate::harsh:
                    note (kDynEq, prefix + "Harsh bursts around " + frequency (c.freq) + " (" + x1 (c.shown)
                                      + " dB spikier than the mix): fast dynamic cut up to " + signedDb (c.range)
                                      + ".");
                    break;
                case Candidate::hats:
                    note (kDynEq, prefix + "Hats and top-end hits spike " + x1 (c.shown)
                                      + " dB above the mix's usual spread: dynamic high shelf up to "
                                      + signedDb (c.range) + " above " + frequency (7500) + ".");
                    break;
            }
        }

        v.de_on = ! candidates.empty();
        if (fit && candidates.empty())
            note (kDynEq, "No boomy notes, build-ups or harsh bursts on this track: left off.");
    }

    // 5. Resonance suppressor over the genre's range.
    void resonance()
    {
        if (fit)
        {
            if (! cur.rs_on)
                return;
            v.rs_depth = cur.rs_depth;
            v.rs_sharp = cur.rs_sharp;
            v.rs_sel = cur.rs_sel;
            v.rs_speed = cur.rs_speed;
            v.rs_lo = cur.rs_lo;
            v.rs_hi = cur.rs_hi;
            v.rs_ms = cur.rs_ms;
            v.rs_on = true;
            note (kResonance, "Kept as it was: depth " + x1 (v.rs_depth) + " dB between " + frequency (v.rs_lo)
                                  + " and " + frequency (v.rs_hi) + ".");
            return;
        }

        double sum = 0.0, lowest = 0.0, highest = 0.0, worst = -1.0e9, worstAt = 0.0;
        int count = 0;
        bool any = false;
        forBands (G.resonanceLowHz, G.resonanceHighHz, [&] (int b) {
            const double ring = A.bandRingP90[b];
            const double x = std::max (ring - 4.0, 0.0);
            sum += x;
            ++count;
            if (x > 0.5)
            {
                if (! any)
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
        if (mean < (has (kTameHarshness) ? 0.2 : 0.35) || ! any)
            return;

        const double depth = std::clamp (1.6 * mean + 2.0, 2.0, 9.0) * k * (style == kClean ? 0.8 : 1.0)
                             * (has (kTameHarshness) ? 1.25 : 1.0);
        v.rs_depth = (float) (std::round (depth * 2.0) / 2.0);
        v.rs_lo = (float) std::max (lowest / 1.26, (double) G.resonanceLowHz);
        v.rs_hi = (float) std::min (highest * 1.26, (double) G.resonanceHighHz);
        if (2.0f * v.rs_lo > v.rs_hi)
            v.rs_hi = std::min (2.0f * v.rs_lo, 20000.0f);
        v.rs_sharp = G.resonanceSharpness;
        v.rs_speed = G.resonanceSpeed;
        v.rs_sel = 50.0f;
        v.rs_ms = 0;
        v.rs_on = true;
        note (kResonance, "Narrow resonances between " + frequency (v.rs_lo) + " and " + frequency (v.rs_hi)
                              + " (up to " + x1 (worst) + " dB above their surroundings, worst near "
                              + frequency (worstAt) + "): depth " + x1 (v.rs_depth) + " dB, only while they ring.");
    }

    // 6. Stereo: mono bass, widths towards the genre's side levels.
    void stereo()
    {
        double mono = G.monoBelowHz;
        if (has (kCleanerLowEnd) || has (kStereoClarity))
            mono = std::max (mono, 120.0);
        if (has (kVinylPrep))
            mono = std::max (mono, 150.0);
        bool raised = false;
        double raisingSide = -60.0, raisingCentre = 0.0;
        forBands (31.0, 250.0, [&] (int b) {
            if (A.bandSideToMid[b] > -15.0f && A.bandLevel[b] > A.bandLevel[17] - 6.0f && mono < 1.12 * centre (b))
            {
                mono = std::min (1.12 * centre (b), 250.0);
                raised = true;
                raisingSide = std::max (raisingSide, (double) A.bandSideToMid[b]);
                raisingCentre = centre (b);
            }
        });
        v.st_mono = (float) mono;
        if (raised)
            note (kStereo, "Side content in the low end (" + signedDb (raisingSide) + " under the mid at "
                               + frequency (raisingCentre) + "): mono below " + frequency (v.st_mono)
                               + ". Check stereo bass sounds and reverb returns on their tracks.");
        else
            note (kStereo, "Mono below " + frequency (v.st_mono) + ": the " + genreName (genre)
                               + " standard for clubs and vinyl.");

        v.st_x1 = 250.0f;
        v.st_x2 = 3000.0f;
        for (int region = 0; region < 2; ++region)
        {
            const double lo = region == 0 ? 250.0 : 3000.0, hi = region == 0 ? 3000.0 : 16000.0;
            double S = 0.0, M = 0.0, corr = 0.0;
            int count = 0;
            for (int b = 0; b < kNumBands; ++b)
            {
                if (centre (b) < lo || centre (b) >= hi)
                    continue;
                const double p = std::pow (10.0, A.bandLevel[b] / 10.0);
                const double r = std::pow (10.0, A.bandSideToMid[b] / 10.0);
                S += p * r / (r + 1.0);
                M += p / (r + 1.0);
                corr += A.bandCorrelation[b];
                ++count;
            }
            const double R = 10.0 * std::log10 (std::max (1.0e-24, S / std::max (M, 1.0e-20)));
            const double c = count > 0 ? corr / count : 1.0;
            const double t = (region == 0 ? G.sideToMidMidsDb : G.sideToMidHighsDb) + (style == kDeep ? 2.0 : 0.0);
            const double w = std::pow (10.0, (t - R) / 20.0);
            double D;
            if (has (kStereoClarity))
            {
                D = (std::clamp (w, 0.8, 1.35) - 1.0) * k + 1.0;
                if (c >= 0.0 && c < 0.15)
                    D = std::min (D, 0.9);
            }
            else
                D = (std::clamp (w, 0.85, 1.25) - 1.0) * 0.7 * k + 1.0;
            if (has (kVinylPrep) && region == 1 && c < 0.3)
                D = std::min (D, 0.9);
            if (style == kClean)
                D = std::min (D, 1.0);

            const juce::String name = region == 0 ? "Mids" : "Highs";
            if (c < 0.0)
            {
                // Out of phase wins over "already very wide": one note, narrowed.
                D = std::min (D, 0.85);
                note (kStereo, name + " are out of phase on average (correlation " + x2 (c)
                                   + "): narrowed for mono safety. Check wideners and phase on the tracks.");
            }
            else if (c < 0.15 && D > 1.0)
            {
                D = 1.0;
                note (kStereo, name + " are already very wide (correlation " + x2 (c) + "): not widened.");
            }
            const float width = (float) std::round (100.0 * D);
            (region == 0 ? v.st_wm : v.st_wh) = width;
            if (std::abs (width - 100.0f) >= 3.0f && c >= 0.0 && (c >= 0.15 || D < 1.0))
                note (kStereo, name + (t > R ? " narrower" : " wider") + " than usual for " + genreName (genre)
                                   + " (side " + signedDb (R) + " under mid): width " + percent (width) + ".");
        }

        v.st_wl = 100.0f;
        if (has (kStereoClarity))
        {
            v.st_wl = 85.0f;
            note (kStereo, "Side between " + frequency (v.st_mono) + " and " + frequency (250)
                               + " at 85 % for a clearer low-mid centre.");
        }
        v.st_bal = 0.0f;
        v.st_on = true;

        if (fit)
        {
            v.st_mono = cur.st_mono;
            v.st_x1 = cur.st_x1;
            v.st_x2 = cur.st_x2;
            v.st_wl = cur.st_wl;
            v.st_wm = cur.st_wm;
            v.st_wh = cur.st_wh;
            v.st_bal = cur.st_bal;
            if (raised && mono > cur.st_mono + 1.0)
            {
                v.st_mono = (float) mono;
                note (kStereo, "Mono raised to " + frequency (v.st_mono)
                                   + " for this track's stereo bass; the rest of the image kept.");
            }
            v.st_on = cur.st_on;
        }
    }

    // The audio after EQ, dynamic EQ and resonance (positions 0-2).
    const RenderResult& postEq()
    {
        if (! postEqDone)
        {
            postEqAudio = renderChain (v, input.left, input.right, input.n, fs, bpm, 0, 3);
            postEqDone = true;
        }
        return postEqAudio;
    }

    // 7. Bus compressor: threshold solved for the target average reduction.
    void busComp()
    {
        density = A.plr < 8.0f ? 0.6 : (A.plr > 14.0f ? 1.1 : 1.0);
        double a = k * G.busTargetDb * density;
        v.bc_rat = G.busRatio;
        v.bc_att = G.busAttackMs;
        v.bc_rel = 300.0f;
        v.bc_relmode = G.busReleaseMode;
        v.bc_sc = G.busSideChainHz;
        v.bc_knee = G.busKnee;
        v.bc_rng = 12.0f;
        v.bc_mix = 100.0f;

        switch (style)
        {
            case kClean:
                v.bc_knee = 2;
                a *= 0.6;
                break;
            case kPunchy:
                v.bc_rat = std::max (v.bc_rat, 4.0f);
                v.bc_att = 30.0f;
                v.bc_mix = 70.0f;
                a *= 1.3;
                break;
            case kDeep:
                a *= 0.9;
                if (v.bc_relmode > 1)
                    v.bc_relmode = std::min (v.bc_relmode + 1, 6);
                break;
            default:
                break;
        }
        if (has (kKeepDynamics))
            a *= 0.5;
        if (has (kLoudAndDense))
            a *= 1.3;
        if (has (kMorePunch))
        {
            v.bc_att = std::max (v.bc_att, 30.0f);
            v.bc_mix = std::min (v.bc_mix, 75.0f);
        }

        if (fit)
        {
            v.bc_rat = cur.bc_rat;
            v.bc_att = cur.bc_att;
            v.bc_rel = cur.bc_rel;
            v.bc_relmode = cur.bc_relmode;
            v.bc_knee = cur.bc_knee;
            v.bc_sc = cur.bc_sc;
            v.bc_rng = cur.bc_rng;
            v.bc_mix = cur.bc_mix;
            if (known (cs.fitAmounts.bc))
                a = cur.bc_on ? cs.fitAmounts.bc : 0.0;
            else
                a = cur.bc_on ? std::max (0.5, a) : 0.0;
        }
        if (v.bc_mix < 99.5f && ! (fit && cs.fitAmounts.known))
            a /= v.bc_mix / 100.0;
        busTarget = a;
        if (a < 0.3)
            return;

        double lo, hi;
        if (withCapture())
        {
            const auto audio = audioOf (postEq());
            lo = -60.0;
            hi = 0.0;
            for (int i = 0; i < 11; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                v.bc_thr = (float) mid;
                if (a < busReduction (v, audio.left, audio.right, audio.n, fs, bpm))
                    lo = mid;
                else
                    hi = mid;
            }
        }
        else
        {
            const float* table = v.bc_sc > 60.0f ? A.envelopeAbove100 : A.envelopeFull;
            const double knee = v.bc_knee == 0 ? 0.0 : (v.bc_knee == 1 ? 6.0 : 12.0);
            lo = -70.0;
            hi = 0.0;
            for (int i = 0; i < 30; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                if (0.8 * a < estimatedReduction (table, mid, v.bc_rat, knee))
                    lo = mid;
                else
                    hi = mid;
            }
        }
        v.bc_thr = roundTo (0.5 * (lo + hi), 0.1);
        const double mixShare = v.bc_mix < 99.5f ? v.bc_mix / 100.0 : 1.0;
        v.bc_mk = fit ? cur.bc_mk : roundTo (mixShare * a * 0.6, 0.1);
        v.bc_on = true;

        juce::String release;
        if (v.bc_relmode == 0)
            release = integer (v.bc_rel) + " ms";
        else if (v.bc_relmode == 1)
            release = "auto";
        else
        {
            dsp::BusCompSettings bs;
            fillSettings (v, bs);
            release = "1/" + integer (4.0 / releaseModeBeats (v.bc_relmode)) + " note ("
                      + integer (dsp::BusComp::releaseTimeMs (bs, bpm)) + " ms at " + integer (bpm) + " BPM)";
        }
        const juce::String attack = v.bc_att < 1.0f ? x1 (v.bc_att) : shortest (v.bc_att);
        note (kBusComp, "Glue: " + x1 (v.bc_rat) + ":1, " + attack + " ms attack, release " + release
                            + (v.bc_sc > 20.5f ? ", side-chain HP " + frequency (v.bc_sc)
                                                     + " so the kick does not pump the mix"
                                               : juce::String())
                            + (v.bc_mix < 100.0f ? ", " + percent (v.bc_mix) + " parallel" : juce::String())
                            + ": about " + x1 (v.bc_mix / 100.0 * a) + " dB average reduction.");
        if (density < 1.0)
            note (kBusComp, "The mix is already dense (PLR " + x1 (A.plr)
                                + " dB), so the bus compresses less than usual.");
    }

    // The post-EQ audio through the bus compressor (position 3).
    const RenderResult& postBus()
    {
        if (! postBusDone)
        {
            const auto audio = audioOf (postEq());
            postBusAudio = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 3, 4);
            postBusDone = true;
        }
        return postBusAudio;
    }

    // Threshold of multiband band n by 9 halvings of its average reduction against target.
    float solveBand (int n, double aim)
    {
        const auto audio = audioOf (postBus());
        double lo = -60.0, hi = 0.0;
        for (int i = 0; i < 9; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            mbBand (v, n).thr = (float) mid;
            if (aim < bandReduction (v, n, audio.left, audio.right, audio.n, fs))
                lo = mid;
            else
                hi = mid;
        }
        return roundTo (0.5 * (lo + hi), 0.5);
    }

    // 8. Multiband: low-band glue and top-band peak control.
    void multiband()
    {
        v.mb_x1 = std::clamp (v.st_mono, 90.0f, 160.0f);
        v.mb_x2 = 6000.0f;
        for (int n = 0; n < 3; ++n)
        {
            mbBand (v, n).rat = 1.0f;
            mbBand (v, n).g = 0.0f;
        }

        if (fit)
        {
            if (! cur.mb_on)
                return;
            v.mb_x1 = cur.mb_x1;
            v.mb_x2 = cur.mb_x2;
            ParamSet source = cur;
            const juce::String names[3] = { "Low", "Mid", "High" };
            for (int n = 0; n < 3; ++n)
            {
                auto band = mbBand (v, n);
                const auto from = mbBand (source, n);
                band.thr = from.thr;
                band.rat = from.rat;
                band.att = from.att;
                band.rel = from.rel;
                band.g = from.g;
            }
            for (int n = 0; n < 3; ++n)
            {
                auto band = mbBand (v, n);
                if (band.rat <= 1.001f)
                    continue;
                const float amount = cs.fitAmounts.mb[(size_t) n];
                const double aim = known (amount) ? amount : (n == 0 ? std::max (1.0f, G.lowGlueDb) : 0.6);
                if (withCapture())
                    band.thr = solveBand (n, aim);
                else
                    band.thr = (n == 0 ? A.bandP90[6] : A.bandP90[27]) - 3.0f;
                note (kMultiband, names[n] + " band kept at " + x1 (band.rat) + ":1, threshold solved for about "
                                      + x1 (aim) + " dB.");
            }
            v.mb_on = true;
            return;
        }

        double glue = k * G.lowGlueDb * (style == kPunchy ? 1.3 : (style == kClean ? 0.5 : 1.0));
        if (has (kCleanerLowEnd))
            glue = std::max (glue, has (kKeepDynamics) ? 0.5 : 1.0);
        if (has (kKeepDynamics))
            glue *= 0.5;
        if (has (kLoudAndDense))
            glue *= 1.3;
        if (glue >= 0.4)
        {
            v.mb_lo_rat = style == kPunchy ? 3.0f : 2.5f;
            v.mb_lo_att = has (kMorePunch) ? 40.0f : 30.0f;
            v.mb_lo_rel = (float) std::clamp (30000.0 / bpm, 80.0, 300.0);
            v.mb_lo_thr = withCapture() ? solveBand (0, glue) : A.bandP90[6] - 3.0f;
            v.mb_on = true;
            note (kMultiband, "Low band below " + frequency (v.mb_x1) + " at " + x1 (v.mb_lo_rat) + ":1 with a "
                                  + integer (v.mb_lo_att) + " ms attack and " + integer (v.mb_lo_rel)
                                  + " ms release: kick and bass move together, about " + x1 (glue) + " dB.");
        }

        std::vector<float> spreads;
        forBands (100.0, 8000.0, [&] (int b) { spreads.push_back (A.bandP98[b] - A.bandP50[b]); });
        double top = 0.0;
        int count = 0;
        forBands (6300.0, 12500.0, [&] (int b) { top += A.bandP98[b] - A.bandP50[b]; ++count; });
        const double spike = top / std::max (1, count) - percentile (spreads, 50.0);
        bool hatShelf = false;
        for (int n = 0; n < 4; ++n)
        {
            const auto band = dynBand (v, n);
            hatShelf = hatShelf || (v.de_on && band.on && band.type == dsp::dynHighShelf);
        }
        if (spike > 4.0 && ! hatShelf && ! has (kKeepDynamics))
        {
            v.mb_hi_rat = 2.0f;
            v.mb_hi_att = 1.5f;
            v.mb_hi_rel = 70.0f;
            v.mb_hi_thr = withCapture() ? solveBand (2, 0.6 * k) : A.bandP90[27] - 2.0f;
            v.mb_on = true;
            note (kMultiband, "Top band above " + frequency (6000) + " spikes " + x1 (spike)
                                  + " dB more than the rest: 2:1, fast, only on the peaks.");
        }
    }

    // The post-EQ audio through bus and multiband (positions 3-4).
    const RenderResult& postGlue()
    {
        if (! postGlueDone)
        {
            const auto audio = audioOf (postBus());
            postGlueAudio = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 4, 5);
            postGlueDone = true;
        }
        return postGlueAudio;
    }

    // 9. Transient shaper: gives back the low-end punch the glue took.
    void transient()
    {
        v.tr_x = 150.0f;
        double loss = 0.0;
        if (v.bc_on || v.mb_on)
        {
            if (withCapture())
            {
                float beforeLow, beforeHigh, afterLow, afterHigh;
                const auto before = audioOf (postEq());
                measureCrestFactors (before.left, before.right, before.n, fs, beforeLow, beforeHigh);
                const auto after = audioOf (postGlue());
                measureCrestFactors (after.left, after.right, after.n, fs, afterLow, afterHigh);
                loss = (double) beforeLow - afterLow;
            }
            else if (v.bc_on)
                loss = 0.4 * busTarget;
        }

        double attack = k * std::clamp (20.0 * loss * G.lowAttackFactor, 0.0, 70.0)
                        + (style == kPunchy ? 15.0 : 0.0) + (has (kMorePunch) ? 15.0 : 0.0);
        attack = std::round (attack);
        v.tr_la = attack < 5.0 ? 0.0f : (float) attack;
        v.tr_ls = 0.0f;
        if (has (kMorePunch) && (genre == kHouse || genre == kTechno || genre == kMinimal || genre == kBreaksElectro))
            v.tr_ls = std::min (v.tr_ls, -10.0f);
        if (style == kPunchy && (genre == kTechno || genre == kMinimal))
            v.tr_ls = -10.0f;
        v.tr_hs = (style == kDeep && (genre == kDubTechno || genre == kAmbient)) ? 12.0f : 0.0f;
        v.tr_ha = ((genre == kDeepHouse || genre == kDubTechno || genre == kAmbient) && A.highCrest > 20.0f)
                      ? -15.0f
                      : 0.0f;

        if (fit)
        {
            v.tr_x = cur.tr_x;
            v.tr_la = cur.tr_la;
            v.tr_ls = cur.tr_ls;
            v.tr_ha = cur.tr_ha;
            v.tr_hs = cur.tr_hs;
            v.tr_on = cur.tr_on;
            return;
        }
        v.tr_on = v.tr_la != 0.0f || v.tr_ls != 0.0f || v.tr_ha != 0.0f || v.tr_hs != 0.0f;
        if (v.tr_la != 0.0f)
        {
            if (loss > 0.3)
                note (kTransient, "Glue cost the low end " + x1 (loss) + " dB of crest: low attack +"
                                      + integer (v.tr_la) + " % gives the kick its punch back.");
            else
                note (kTransient, "Low attack +" + integer (v.tr_la) + " % for a punchier kick.");
        }
        if (v.tr_ls != 0.0f)
            note (kTransient, "Low sustain " + integer (v.tr_ls) + " % tightens kick tails.");
        if (v.tr_hs != 0.0f)
            note (kTransient, "High sustain +" + integer (v.tr_hs) + " % brings out tails and space.");
        if (v.tr_ha != 0.0f)
            note (kTransient, "Top-end hits are very spiky (crest " + x1 (A.highCrest) + " dB): high attack "
                                  + integer (v.tr_ha) + " % softens them.");
    }

    // 10. Saturation.
    void saturation()
    {
        int type = G.saturationType;
        double drive = G.saturationDriveDb, cleanBelow = G.saturationCleanBelowHz, tone = 0.0, mix = 100.0;
        switch (style)
        {
            case kClean:
                drive = genre == kDubTechno ? 4.0 : 0.0;
                break;
            case kWarm:
                if (type == dsp::transformer)
                    type = dsp::tape;
                drive = std::max (3.0, drive * 1.4);
                break;
            case kPunchy:
                type = dsp::transformer;
                cleanBelow = std::max (cleanBelow, 100.0);
                drive = std::max (3.0, drive) * 1.1;
                break;
            case kDeep:
                type = dsp::tape;
                tone = -20.0;
                drive = std::max (drive, 3.0);
                break;
            default:
                break;
        }
        if ((style == kClean || style == kWarm) && type == dsp::tube)
            mix = 70.0;

        double top = 0.0;
        int count = 0;
        forBands (5000.0, 12500.0, [&] (int b) { top += smoothed[(size_t) b]; ++count; });
        top /= std::max (1, count);
        if (top < -3.0)
            tone = std::max (tone, 25.0);
        else if (top > 3.0)
            tone = std::min (tone, -25.0);

        if (has (kWarmth))
        {
            if (type == dsp::transformer)
                type = dsp::tape;
            drive = std::max (3.0, 1.4 * drive);
            tone = std::min (tone, -20.0);
        }
        if (has (kTameHarshness))
            tone = std::min (tone, -25.0);
        if (has (kCleanerLowEnd))
            cleanBelow = std::max (cleanBelow, 100.0);
        if (has (kLoudAndDense))
            drive *= 1.2;
        if (has (kKeepDynamics))
            drive *= 0.7;

        if (fit)
        {
            v.sa_type = cur.sa_type;
            v.sa_drive = cur.sa_on ? cur.sa_drive : 0.0f;
            v.sa_tone = cur.sa_tone;
            v.sa_x = cur.sa_x;
            v.sa_mix = cur.sa_mix;
            v.sa_trim = cur.sa_trim;
            v.sa_on = cur.sa_on;
            return;
        }
        v.sa_type = type;
        v.sa_drive = roundTo (drive * k * density, 0.5);
        v.sa_x = (float) cleanBelow;
        v.sa_tone = (float) tone;
        v.sa_mix = (float) mix;
        v.sa_trim = 0.0f;
        v.sa_on = v.sa_drive >= 1.0f;
        if (! v.sa_on)
            return;

        const juce::String typeNames[3] = { "Tape", "Tube", "Transformer" };
        note (kSaturation, typeNames[std::clamp (v.sa_type, 0, 2)] + " at " + x1 (v.sa_drive) + " dB drive for density"
                               + (v.sa_mix < 100.0f ? " (" + percent (v.sa_mix) + " parallel)" : juce::String())
                               + (v.sa_x > 20.5f ? ", clean below " + frequency (v.sa_x) + " so the sub stays tight"
                                                 : juce::String())
                               + (v.sa_tone > 0.0f   ? ", tone tilted up because the top is dull"
                                  : v.sa_tone < 0.0f ? ", tone tilted down to keep the top soft"
                                                     : "")
                               + "." + (density < 1.0 ? " Less drive than usual: the mix is already dense." : ""));
    }

    // Positions 3-7 of the post-EQ audio.
    const RenderResult& postStereo()
    {
        if (! postStereoDone)
        {
            const auto audio = audioOf (postGlue());
            postStereoAudio = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 5, 8);
            postStereoDone = true;
        }
        return postStereoAudio;
    }

    // 11. Clipper (SELF-MASTER only).
    void clipper()
    {
        if (cs.mode != 1)
            return;
        v.cl_soft = 40.0f;
        v.cl_drive = 0.0f;
        double amount;
        if (fit)
        {
            v.cl_soft = cur.cl_soft;
            v.cl_drive = cur.cl_drive;
            amount = ! cur.cl_on ? 0.0 : (known (cs.fitAmounts.clip) ? cs.fitAmounts.clip : std::max (1.0f, G.clipAmountDb));
        }
        else
            amount = has (kVinylPrep) ? 0.0
                                      : G.clipAmountDb * k * (has (kMorePunch) ? 1.2 : 1.0)
                                            * (has (kLoudAndDense) ? 1.4 : 1.0) * (has (kKeepDynamics) ? 0.5 : 1.0);
        if (amount <= 0.0)
            return;

        double ceiling;
        if (withCapture())
        {
            const auto& rendered = postStereo();
            ceiling = roundTo (rendered.stats.truePeakDb - amount, 0.1);
            const auto audio = audioOf (rendered);
            for (int i = 0; i < 10; ++i)
            {
                dsp::Clipper clip;
                v.cl_ceil = (float) ceiling;
                fillSettings (v, clip.settings);
                clip.prepare (fs, 512);
                std::array<float, 512> l {}, r {};
                for (int start = 0; start < audio.n; start += 512)
                {
                    const int count = std::min (512, audio.n - start);
                    std::copy (audio.left + start, audio.left + start + count, l.begin());
                    std::copy (audio.right + start, audio.right + start + count, r.begin());
                    clip.process (l.data(), r.data(), count);
                }
                if (clipperClippedFraction (clip) <= 0.003f)
                    break;
                ceiling += 0.3;
            }
        }
        else
            ceiling = A.truePeakDb - amount;
        v.cl_ceil = (float) std::clamp (ceiling, -24.0, 0.0);
        v.cl_on = true;
        note (kClipper, "SELF-MASTER: the clipper shaves about " + x1 (amount)
                            + " dB off the loudest drum peaks before your mastering chain.");
    }

    // 12. Output gain to the mode's peak target.
    void output()
    {
        const double peakTarget = cs.mode == 1 ? -3.0 : -6.0;
        double expectedPeak, expectedLoudness;
        if (withCapture())
        {
            const auto audio = audioOf (postStereo());
            const auto rendered = renderChain (v, audio.left, audio.right, audio.n, fs, bpm, 8, 9);
            v.out = roundTo (std::clamp (peakTarget - rendered.stats.truePeakDb, -18.0, 18.0), 0.1);
            expectedPeak = rendered.stats.truePeakDb + v.out;
            expectedLoudness = rendered.stats.loudness + v.out;
        }
        else
        {
            v.out = roundTo (std::clamp (peakTarget - A.truePeakDb, -18.0, 18.0), 0.1);
            expectedPeak = peakTarget;
            expectedLoudness = A.lufsIntegrated + v.out;
        }
        if (cs.mode == 1)
            note (-1, "SELF-MASTER: output " + signedDb (v.out) + " so peaks sit at " + x1 (expectedPeak) + " dBTP ("
                          + x1 (expectedLoudness) + " LUFS), with room for your limiter.");
        else
            note (-1, "HAND-OFF: output " + signedDb (v.out) + " so peaks sit at " + x1 (expectedPeak) + " dBTP ("
                          + x1 (expectedLoudness) + " LUFS). No limiting: leave that to mastering.");
        if (! withCapture())
            note (-1, "Settings estimated from the saved analysis. Press LISTEN again for exact thresholds.");
    }

    const TrackAnalysis& A;
    const ChainSettings& cs;
    const GenreRow& G;
    const double k;
    const int genre, style;
    const bool fit;
    const ParamSet& cur;

    Audio input;
    double fs = 48000.0;
    float bpm = 120.0f;

    ParamSet v;
    BuildResult result;
    std::array<double, kNumBands> tonal {}, smoothed {};
    double density = 1.0, busTarget = 0.0;

    RenderResult postEqAudio, postBusAudio, postGlueAudio, postStereoAudio;
    bool postEqDone = false, postBusDone = false, postGlueDone = false, postStereoDone = false;
};
} // namespace

BuildResult buildChain (const TrackAnalysis& analysis, const ListenRequest* capture, const ChainSettings& settings)
{
    if (analysis.valid == 0)
        return startingChain (settings);
    return Builder (analysis, capture, settings).run();
}

} // namespace vl
