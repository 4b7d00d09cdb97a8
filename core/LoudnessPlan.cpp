#include "core/LoudnessPlan.h"

#include "core/ProgrammeLoudness.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vl
{

namespace
{
// Well inside the 0.02 LU aimed at; closer costs a render in most heavy plans.
constexpr double kToleranceLu = 0.015;
constexpr int kMaxRenders = 8;
// Loudness against gain rises with slope 1 where nothing is limited and more
// slowly the harder the limiter works; a measured slope outside these is noise.
constexpr double kMinSlope = 0.05, kMaxSlope = 1.5;
// The most one step moves the gain.
constexpr double kMaxStepDb = 12.0;
// Peak reduction below this counts as none (for the peak-to-loudness ratio).
constexpr double kLimitingDb = 0.05;
constexpr int kChunk = 4096;

struct Point
{
    double gainDb, lufs;
};

double renderLoudness (ProgrammeSource& source, const dsp::LimiterSettings& settings, const FinishedChunk& sink,
                       LimiterReduction& reduction)
{
    ProgrammeLoudness meter (source.sampleRate(), source.numChannels());
    reduction = renderFinished (source, settings, [&] (const float* const* channels, int numChannels, int64_t position, int frames) {
        meter.process (channels, frames);
        if (sink)
            sink (channels, numChannels, position, frames);
    });
    return meter.integrated();
}

// Loudness against gain after one render: the limiting began max reduction dB
// of gain ago and has taken `lost` LU since. It takes more per dB the further
// in: 1.5 times its average here took the fewest renders over programmes from
// a steady chord to sparse plucks.
double firstSlope (double lost, double maxReductionDb)
{
    if (maxReductionDb <= 0.0 || lost <= 0.0)
        return 1.0;
    return std::clamp (1.0 - 1.5 * lost / maxReductionDb, kMinSlope, 1.0);
}

// The gain at which the parabola through the three renders closest to the
// target (gain as a function of loudness) meets it.
std::optional<double> throughThree (std::vector<Point> points, double targetLufs)
{
    if (points.size() < 3)
        return {};
    std::partial_sort (points.begin(), points.begin() + 3, points.end(), [targetLufs] (const Point& a, const Point& b) {
        return std::abs (a.lufs - targetLufs) < std::abs (b.lufs - targetLufs);
    });
    const Point &a = points[0], &b = points[1], &c = points[2];
    if (a.lufs == b.lufs || b.lufs == c.lufs || a.lufs == c.lufs)
        return {};
    const double t = targetLufs;
    return a.gainDb * (t - b.lufs) * (t - c.lufs) / ((a.lufs - b.lufs) * (a.lufs - c.lufs))
         + b.gainDb * (t - a.lufs) * (t - c.lufs) / ((b.lufs - a.lufs) * (b.lufs - c.lufs))
         + c.gainDb * (t - a.lufs) * (t - b.lufs) / ((c.lufs - a.lufs) * (c.lufs - b.lufs));
}

// The next gain to try: a secant step from the last render; once renders lie
// on both sides of the target, the parabola through the closest three, or
// failing that the straight line between the bracket's ends.
double nextGain (const std::vector<Point>& points, double slope, double targetLufs, const std::optional<Point>& below,
                 const std::optional<Point>& above)
{
    const Point& last = points.back();
    double next = last.gainDb + std::clamp ((targetLufs - last.lufs) / slope, -kMaxStepDb, kMaxStepDb);
    if (below && above)
    {
        const auto inside = [&] (double g) { return g > below->gainDb && g < above->gainDb; };
        if (const auto curved = throughThree (points, targetLufs); curved && inside (*curved))
            next = *curved;
        else if (! inside (next))
            next = below->gainDb + (targetLufs - below->lufs) * (above->gainDb - below->gainDb) / (above->lufs - below->lufs);
    }
    return std::clamp (next, kMinPlanGainDb, kMaxPlanGainDb);
}

void judgeLimiting (const LoudnessTarget& target, LoudnessPlan& plan)
{
    const double peakToLoudness = plan.reduction.maxDb > kLimitingDb ? target.ceilingDb - plan.lufs : 1.0e9;
    plan.heavy = plan.reduction.maxDb > kHeavyReductionDb || peakToLoudness < kHeavyPlrDb;
    if (! plan.heavy)
    {
        plan.gentleLufs = target.lufs;
        return;
    }
    // At a gain lower by the excess reduction the peak reduction is 4 dB, and the
    // loudness falls by no more than the gain (less is limited away).
    const double gentle = std::min (target.ceilingDb - kHeavyPlrDb, plan.lufs - std::max (0.0, plan.reduction.maxDb - kHeavyReductionDb));
    plan.gentleLufs = std::floor (gentle * 10.0 + 1.0e-9) / 10.0;
}
} // namespace

double integratedLoudness (ProgrammeSource& source)
{
    ProgrammeLoudness meter (source.sampleRate(), source.numChannels());
    std::vector<float> left ((size_t) kChunk), right ((size_t) kChunk);
    float* const channels[2] = { left.data(), right.data() };
    source.rewind();
    for (int n; (n = source.read (channels, kChunk)) > 0;)
        meter.process (channels, n);
    return meter.integrated();
}

LoudnessPlan planLoudness (ProgrammeSource& source, const LoudnessTarget& target, const PlanStart& start,
                           const FinishedChunk& sink)
{
    LoudnessPlan plan;
    plan.limiter.ceilingDb = onSettingsGrid (target.ceilingDb - start.marginDb);
    plan.inputLufs = start.inputLufs ? *start.inputLufs : integratedLoudness (source);
    if (plan.inputLufs <= LoudnessMeter::kNoReading)
    {
        plan.limiter.gainDb = 0.0;
        plan.lufs = renderLoudness (source, plan.limiter, sink, plan.reduction);
        plan.renders = 1;
        return plan;
    }

    const auto render = [&] (double gainDb) {
        plan.limiter.gainDb = gainDb;
        plan.lufs = renderLoudness (source, plan.limiter, sink, plan.reduction);
        ++plan.renders;
        return Point { gainDb, plan.lufs };
    };
    const auto error = [&target] (const Point& p) { return std::abs (p.lufs - target.lufs); };

    double gainDb = onSettingsGrid (std::clamp (start.gainDb.value_or (target.lufs - plan.inputLufs), kMinPlanGainDb, kMaxPlanGainDb));
    double slope = std::clamp (start.slope.value_or (1.0), kMinSlope, kMaxSlope);
    std::vector<Point> points;
    std::optional<Point> below, above, last, best;
    while (true)
    {
        const Point point = render (gainDb);
        // More gain and no louder: the limiter takes all of it; the target is out of reach.
        const bool saturated = last && point.gainDb > last->gainDb && point.lufs <= last->lufs;
        if (last && point.lufs != last->lufs)
            slope = std::clamp ((point.lufs - last->lufs) / (point.gainDb - last->gainDb), kMinSlope, kMaxSlope);
        else if (! last && ! start.slope)
            slope = firstSlope (plan.inputLufs + point.gainDb - point.lufs, plan.reduction.maxDb);
        if (point.lufs < target.lufs && (! below || point.gainDb > below->gainDb))
            below = point;
        if (point.lufs > target.lufs && (! above || point.gainDb < above->gainDb))
            above = point;
        if (! best || error (point) < error (*best))
            best = point;
        last = point;
        points.push_back (point);

        if (error (point) <= kToleranceLu || plan.renders >= kMaxRenders || saturated)
            break;
        const double next = onSettingsGrid (nextGain (points, slope, target.lufs, below, above));
        if (next == gainDb) // at the end of the range
            break;
        gainDb = next;
    }
    // The plan is the render that came closest; the sink must end with it.
    if (best->gainDb != last->gainDb)
        render (best->gainDb);

    plan.solved = true;
    plan.slope = slope;
    judgeLimiting (target, plan);
    return plan;
}

} // namespace vl
