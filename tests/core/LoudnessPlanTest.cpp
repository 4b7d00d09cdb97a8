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

// A target the limiter cannot reach (more gain only makes it denser, hardly
// louder) ends in a few renders at the closest render, which the sink holds,
// flagged as heavy.
TEST (LoudnessPlan, AnUnreachableTargetEndsAtTheClosest)
{
    const auto p = make ("sparse", 48000.0);
    const auto planned = planFor (p, { -2.0, -1.0 });
    EXPECT_TRUE (planned.plan.solved);
    EXPECT_LT (planned.plan.lufs, -2.5);
    EXPECT_LE (planned.plan.renders, 5);
    EXPECT_TRUE (planned.plan.heavy);
    EXPECT_FLOAT_EQ (planned.kept.measure (48000.0).lufsIntegrated, (float) planned.plan.lufs);
    EXPECT_LE (planned.kept.measure (48000.0).truePeakDb, -1.0);
}

} // namespace
