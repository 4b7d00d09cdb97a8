#include "core/LoudnessPlan.h"
#include "core/ProgrammeMeter.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The finishing render and the loudness plan: whole programmes, measured
// independently afterwards by the whole-file meter.
namespace
{

using namespace vl;
using vl::test::fromDb;

constexpr double kPi = 3.14159265358979323846;

struct Programme
{
    std::vector<std::vector<float>> channels;
    double rate = 48000.0;

    int frames() const { return (int) channels[0].size(); }
    std::vector<const float*> pointers() const
    {
        std::vector<const float*> p;
        for (const auto& c : channels)
            p.push_back (c.data());
        return p;
    }
};

// Programmes of rising crest factor, peaking at -3 dBFS as a SELF-MASTER would.
Programme make (const std::string& kind, double rate, double seconds = 8.0)
{
    const int n = (int) (seconds * rate);
    Programme p { { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) }, rate };
    std::mt19937 rng (kind.size());
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        double l = 0.0, r = 0.0;
        if (kind == "tone") // steady organ chord, crest about 6 dB
        {
            for (double f : { 110.0, 165.0, 220.0, 330.0 })
                l += std::sin (2 * kPi * f * t) / 4.0;
            r = l;
        }
        else if (kind == "noise") // pink noise is made below
        {
        }
        else if (kind == "drums") // a kick every half second and a hat between
        {
            const double beat = std::fmod (t, 0.5), hat = std::fmod (t + 0.25, 0.5);
            phase += 2 * kPi * (50.0 + 150.0 * std::exp (-beat / 0.02)) / rate;
            l = r = std::exp (-beat / 0.15) * std::sin (phase) + 0.3 * std::exp (-hat / 0.02) * noise (rng);
        }
        else // sparse: a pluck every 0.7 s on near silence
        {
            const double since = std::fmod (t, 0.7);
            l = std::exp (-since / 0.08) * std::sin (2 * kPi * 440.0 * since) * (1.0 - std::exp (-since / 0.0003));
            r = 0.8 * l + 0.001 * noise (rng);
        }
        p.channels[0][(size_t) i] = (float) l;
        p.channels[1][(size_t) i] = (float) r;
    }
    if (kind == "noise")
        p.channels = { vl::test::pinkNoise (n, rate, 1e-6, 3), vl::test::pinkNoise (n, rate, 1e-6, 4) };

    ProgrammeMeter meter (rate, 2);
    meter.process (p.pointers().data(), n);
    const auto gain = (float) fromDb (-3.0 - meter.measurement().truePeakDb);
    for (auto& c : p.channels)
        for (auto& v : c)
            v *= gain;
    return p;
}

// The programme the sink received last, whole.
struct Kept
{
    std::vector<std::vector<float>> channels;

    FinishedChunk sink()
    {
        return [this] (const float* const* ch, int numChannels, int64_t position, int frames) {
            channels.resize ((size_t) numChannels);
            for (int c = 0; c < numChannels; ++c)
            {
                auto& out = channels[(size_t) c];
                out.resize ((size_t) (position + frames));
                std::copy (ch[c], ch[c] + frames, out.begin() + position);
            }
        };
    }

    ProgrammeMeasurement measure (double rate) const
    {
        ProgrammeMeter meter (rate, (int) channels.size());
        std::vector<const float*> p;
        for (const auto& c : channels)
            p.push_back (c.data());
        meter.process (p.data(), (int) channels[0].size());
        return meter.measurement();
    }
};

struct Planned
{
    LoudnessPlan plan;
    Kept kept;
};

Planned planFor (const Programme& p, const LoudnessTarget& target, const PlanStart& start = {})
{
    const auto pointers = p.pointers();
    BufferSource source (pointers.data(), (int) p.channels.size(), p.frames(), p.rate);
    Planned result;
    result.plan = planLoudness (source, target, start, result.kept.sink());
    return result;
}

// The finished programme has the source's length and lines up with it: under
// the ceiling it is the source times the gain, sample for sample, also for a
// mono programme; and the same settings render the same samples every time.
TEST (FinishingRender, LinesUpWithTheSourceAndRepeatsItself)
{
    for (int channels : { 1, 2 })
    {
        auto p = make ("noise", 44100.0, 3.0);
        p.channels.resize ((size_t) channels);
        const auto pointers = p.pointers();
        BufferSource source (pointers.data(), channels, p.frames(), p.rate);

        Kept quiet;
        const auto reduction = renderFinished (source, { 1.5, -1.0 }, quiet.sink()); // peaks at -1.5 dBTP: untouched
        ASSERT_EQ ((int) quiet.channels.size(), channels);
        ASSERT_EQ ((int) quiet.channels[0].size(), p.frames());
        const double g = std::pow (10.0, 1.5 / 20.0);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < p.frames(); ++i)
                ASSERT_EQ (quiet.channels[(size_t) c][(size_t) i], (float) (p.channels[(size_t) c][(size_t) i] * g)) << c << ", " << i;
        EXPECT_EQ (reduction.maxDb, 0.0);

        Kept first, second;
        renderFinished (source, { 9.0, -1.0 }, first.sink());
        renderFinished (source, { 9.0, -1.0 }, second.sink());
        EXPECT_EQ (first.channels, second.channels);
        EXPECT_LE (first.measure (p.rate).truePeakDb, -1.0);
    }

    // Programmes shorter than the look-ahead still come out whole.
    for (int frames : { 0, 1, 10, 200 })
    {
        const std::vector<float> x ((size_t) frames, 0.9f);
        const float* channels[1] = { x.data() };
        BufferSource source (channels, 1, frames, 48000.0);
        int64_t received = 0;
        renderFinished (source, { 6.0, -1.0 }, [&received] (const float* const*, int, int64_t position, int n) {
            EXPECT_EQ (position, received);
            received += n;
        });
        EXPECT_EQ (received, frames);
    }
}

// Programmes from a steady chord to sparse plucks, peaking at -3 dBTP and
// raised by enough to need 1 to 6 dB of peak reduction, land on the target
// within 0.02 LU by the whole-file meter, under the ceiling, in a few renders,
// at every rate; the sink ends with the plan's own render.
TEST (LoudnessPlan, LandsOnTheTargetWhateverTheCrestFactor)
{
    struct Raise
    {
        const char* kind;
        double lu;
    };
    const Raise raises[] = { { "tone", 2.5 }, { "tone", 3.0 }, { "noise", 3.0 }, { "noise", 5.0 },
                             { "drums", 3.0 }, { "drums", 5.0 }, { "sparse", 3.0 }, { "sparse", 5.0 } };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto [kind, raise] : raises)
            {
                const auto p = make (kind, rate);
                const auto pointers = p.pointers();
                BufferSource source (pointers.data(), 2, p.frames(), rate);
                const LoudnessTarget target { integratedLoudness (source) + raise, -1.0 };
                const auto planned = planFor (p, target);
                const auto m = planned.kept.measure (rate);
                const std::string what = std::string (kind) + " at " + std::to_string ((int) rate) + " Hz raised " + std::to_string (raise);
                ASSERT_TRUE (planned.plan.solved) << what;
                EXPECT_GT (planned.plan.reduction.maxDb, 0.5) << what;
                EXPECT_NEAR (m.lufsIntegrated, target.lufs, 0.02) << what;
                EXPECT_FLOAT_EQ (m.lufsIntegrated, (float) planned.plan.lufs) << what;
                EXPECT_LE (m.truePeakDb, target.ceilingDb) << what;
                EXPECT_LE (planned.plan.renders, 4) << what;

                Kept replay;
                renderFinished (source, planned.plan.limiter, replay.sink());
                EXPECT_EQ (replay.channels, planned.kept.channels) << what;
            }
}

// A target that needs heavy limiting says so, with a target that would not;
// planned at that one, the limiting is no longer heavy.
TEST (LoudnessPlan, HeavyLimitingNamesAGentlerTarget)
{
    const auto p = make ("drums", 48000.0);
    const auto loud = planFor (p, { -7.0, -1.0 });
    ASSERT_TRUE (loud.plan.heavy);
    EXPECT_GT (loud.plan.reduction.maxDb, kHeavyReductionDb);
    EXPECT_LT (loud.plan.gentleLufs, -8.0);

    const auto gentle = planFor (p, { loud.plan.gentleLufs, -1.0 });
    EXPECT_FALSE (gentle.plan.heavy);
    EXPECT_LE (gentle.plan.reduction.maxDb, kHeavyReductionDb);
    EXPECT_GE (-1.0 - gentle.plan.lufs, kHeavyPlrDb);
    EXPECT_EQ (gentle.plan.gentleLufs, loud.plan.gentleLufs);

    const auto light = planFor (p, { -16.0, -1.0 });
    EXPECT_FALSE (light.plan.heavy);
}

// Started from an earlier plan's loudness, gain and slope, a plan for the same
// target takes one render.
TEST (LoudnessPlan, StartsFromAnEarlierPlan)
{
    const auto p = make ("drums", 44100.0);
    const auto first = planFor (p, { -11.0, -1.0 });
    PlanStart start;
    start.inputLufs = first.plan.inputLufs;
    start.gainDb = first.plan.limiter.gainDb;
    start.slope = first.plan.slope;
    const auto again = planFor (p, { -11.0, -1.0 }, start);
    EXPECT_EQ (again.plan.renders, 1);
    EXPECT_EQ (again.plan.limiter.gainDb, first.plan.limiter.gainDb);
}

// Silence, or less than one 400 ms window, has no loudness to land: the plan
// says so, leaves the gain at 0 dB and still renders the programme through.
TEST (LoudnessPlan, SilenceAndShortProgrammesAreNotSolved)
{
    for (int frames : { 48000, 9000 })
        for (float level : { 0.0f, 0.5f })
        {
            Programme p { { std::vector<float> ((size_t) frames, level), std::vector<float> ((size_t) frames, -level) }, 48000.0 };
            if (frames == 48000 && level != 0.0f)
                continue; // has a loudness
            const auto planned = planFor (p, { -14.0, -1.0 });
            EXPECT_FALSE (planned.plan.solved) << frames << ", " << level;
            EXPECT_EQ (planned.plan.limiter.gainDb, 0.0);
            EXPECT_EQ (planned.plan.renders, 1);
            ASSERT_EQ ((int) planned.kept.channels[0].size(), frames);
        }
}

// Targets out of reach: dense programmes (a steady chord, pink noise, drums)
// and sparse plucks asked for -5 LUFS or more, and plucks 15 dB quieter asked
// for -5 and 30 dB quieter for -14 and -5. The plan stops at the loudest render within its bounds (gain
// at most +24 dB, limiting at most 8 dB on average and 18 dB at the peaks),
// says which held it, and a dB more gain would break it or buy nothing; in a
// few renders, the sink holding the plan's, under the ceiling. Where that took
// heavy limiting, the gentler target it names lies at or under what was
// reached and no lower than where the programme's own peaks would sit on the
// ceiling (an independent measurement), and planned at it, the limiting is
// not heavy.
TEST (LoudnessPlan, AnUnreachableTargetStopsAtTheLoudestSanePlan)
{
    struct Case
    {
        const char* kind;
        double levelDb, lufs;
        PlanBound bound;
    };
    const Case cases[] = { { "tone", 0.0, -5.0, PlanBound::averageReduction }, { "noise", 0.0, -5.0, PlanBound::noLouder },
                           { "drums", 0.0, -5.0, PlanBound::peakReduction },   { "sparse", 0.0, -5.0, PlanBound::peakReduction },
                           { "sparse", 0.0, -2.0, PlanBound::peakReduction },  { "sparse", -15.0, -5.0, PlanBound::gain },
                           { "sparse", -30.0, -14.0, PlanBound::gain },        { "sparse", -30.0, -5.0, PlanBound::gain } };
    constexpr double kCeiling = -1.0, kSlack = 0.25;
    for (const auto& c : cases)
    {
        auto p = make (c.kind, 48000.0);
        for (auto& channel : p.channels)
            for (auto& v : channel)
                v *= (float) fromDb (c.levelDb);
        const auto pointers = p.pointers();
        BufferSource source (pointers.data(), 2, p.frames(), p.rate);
        ProgrammeMeter meter (p.rate, 2);
        meter.process (pointers.data(), p.frames());
        const auto input = meter.measurement();

        const auto planned = planFor (p, { c.lufs, kCeiling });
        const auto& plan = planned.plan;
        const auto m = planned.kept.measure (p.rate);
        const std::string what = std::string (c.kind) + " at " + std::to_string ((int) c.levelDb) + " dB to " + std::to_string ((int) c.lufs)
                               + " LUFS: gain " + std::to_string (plan.limiter.gainDb) + ", " + std::to_string (plan.lufs) + " LUFS, reduction "
                               + std::to_string (plan.reduction.maxDb) + " / " + std::to_string (plan.reduction.averageDb);
        ASSERT_TRUE (plan.solved) << what;
        EXPECT_LT (m.lufsIntegrated, c.lufs - 0.1) << what;
        EXPECT_FLOAT_EQ (m.lufsIntegrated, (float) plan.lufs) << what;
        EXPECT_LE (m.truePeakDb, kCeiling) << what;
        EXPECT_LE (plan.renders, 8) << what;

        EXPECT_EQ (plan.bound, c.bound) << what;
        EXPECT_LE (plan.limiter.gainDb, kMaxPlanGainDb) << what;
        EXPECT_LE (plan.reduction.averageDb, kMaxAverageReductionDb + kSlack) << what;
        EXPECT_LE (plan.reduction.maxDb, kMaxPeakReductionDb + kSlack) << what;
        Kept louder;
        const auto more = renderFinished (source, { plan.limiter.gainDb + 1.0, kCeiling }, louder.sink());
        EXPECT_TRUE (plan.limiter.gainDb + 1.0 > kMaxPlanGainDb || more.averageDb > kMaxAverageReductionDb
                     || more.maxDb > kMaxPeakReductionDb || louder.measure (p.rate).lufsIntegrated < plan.lufs + 0.01)
            << what;

        if (! plan.heavy)
            continue;
        const double peaksOnTheCeiling = input.lufsIntegrated + kCeiling - input.truePeakDb;
        EXPECT_LE (plan.gentleLufs, plan.lufs) << what;
        EXPECT_GE (plan.gentleLufs, std::min (kCeiling - kHeavyPlrDb, peaksOnTheCeiling) - 0.1) << what;
        const auto gentle = planFor (p, { plan.gentleLufs, kCeiling });
        EXPECT_FALSE (gentle.plan.heavy) << what << "; gentle " << plan.gentleLufs;
        EXPECT_NEAR (gentle.plan.lufs, plan.gentleLufs, 0.02) << what;
    }
}

} // namespace
