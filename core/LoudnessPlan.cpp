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
// Near enough to a limiting bound: it is a judgement, not a target.
constexpr double kBoundToleranceDb = 0.2;
// Renders this close in loudness count as equally loud; a render with this
// much more gain and no louder shows the limiter takes all of it.
constexpr double kSameLoudnessLu = 0.01;
constexpr double kMoreGainDb = 0.5;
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
    LimiterReduction reduction;
    // What the plan solves for: the loudness, or where the limiting is near or
    // past a bound, the target plus how far past it (more gain only raises it).
    double value;
    // What the steps are fitted to: the loudness wherever it is over the
    // target (the renders' curve without a kink), else the value.
    double fit;

    bool onBound() const noexcept { return value > lufs; }
};

// How far the limiting went past the nearer of its bounds (dB; negative: under both).
double pastBounds (const LimiterReduction& r) noexcept
{
    return std::max (r.averageDb - kMaxAverageReductionDb, r.maxDb - kMaxPeakReductionDb);
}

// What holds the plan `p` where it is, of the renders made.
PlanBound boundOf (const Point& p, const std::vector<Point>& points) noexcept
{
    if (pastBounds (p.reduction) >= -kBoundToleranceDb)
        return p.reduction.averageDb - kMaxAverageReductionDb >= p.reduction.maxDb - kMaxPeakReductionDb
                 ? PlanBound::averageReduction
                 : PlanBound::peakReduction;
    if (p.gainDb >= kMaxPlanGainDb)
        return PlanBound::gain;
    for (const auto& q : points)
        if (q.gainDb >= p.gainDb + kMoreGainDb && q.lufs < p.lufs + kSameLoudnessLu)
            return PlanBound::noLouder;
    return PlanBound::none;
}

// Out of reach, the plan is the loudest render within the bounds, and of
// those about as loud, the one with the least gain (a limiter that more gain
// made no louder only works harder); the closest, if none is within them.
Point loudestWithinBounds (const std::vector<Point>& points, const Point& closest)
{
    std::optional<Point> loudest;
    for (const auto& p : points)
        if (pastBounds (p.reduction) <= kBoundToleranceDb && (! loudest || p.lufs > loudest->lufs))
            loudest = p;
    if (! loudest)
        return closest;
    for (const auto& p : points)
        if (pastBounds (p.reduction) <= kBoundToleranceDb && p.lufs >= loudest->lufs - kSameLoudnessLu && p.gainDb < loudest->gainDb)
            loudest = p;
    return *loudest;
}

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
// target (gain as a function of the values fitted) meets it.
std::optional<double> throughThree (std::vector<Point> points, double targetLufs)
{
    if (points.size() < 3)
        return {};
    std::partial_sort (points.begin(), points.begin() + 3, points.end(), [targetLufs] (const Point& a, const Point& b) {
        return std::abs (a.fit - targetLufs) < std::abs (b.fit - targetLufs);
    });
    const Point &a = points[0], &b = points[1], &c = points[2];
    if (a.fit == b.fit || b.fit == c.fit || a.fit == c.fit)
        return {};
    const double t = targetLufs;
    return a.gainDb * (t - b.fit) * (t - c.fit) / ((a.fit - b.fit) * (a.fit - c.fit))
         + b.gainDb * (t - a.fit) * (t - c.fit) / ((b.fit - a.fit) * (b.fit - c.fit))
         + c.gainDb * (t - a.fit) * (t - b.fit) / ((c.fit - a.fit) * (c.fit - b.fit));
}

// The next gain to try: a secant step from the last render; once renders lie
// on both sides of the target, the parabola through the closest three, or
// failing that the straight line between the bracket's ends.
double nextGain (const std::vector<Point>& points, double slope, double targetLufs, const std::optional<Point>& below,
                 const std::optional<Point>& above)
{
    const Point& last = points.back();
    double next = last.gainDb + std::clamp ((targetLufs - last.fit) / slope, -kMaxStepDb, kMaxStepDb);
    if (below && above)
    {
        const auto inside = [&] (double g) { return g > below->gainDb && g < above->gainDb; };
        if (const auto curved = throughThree (points, targetLufs); curved && inside (*curved))
            next = *curved;
        else if (! inside (next))
            next = below->gainDb + (targetLufs - below->fit) * (above->gainDb - below->gainDb) / (above->fit - below->fit);
    }
    return std::clamp (next, kMinPlanGainDb, kMaxPlanGainDb);
}

void judgeLimiting (const LoudnessTarget& target, const std::vector<Point>& points, LoudnessPlan& plan)
{
    const double peakToLoudness = plan.reduction.maxDb > kLimitingDb ? target.ceilingDb - std::min (plan.lufs, target.lufs) : 1.0e9;
    plan.heavy = plan.reduction.maxDb > kHeavyReductionDb || peakToLoudness < kHeavyPlrDb;
    if (! plan.heavy)
    {
        plan.gentleLufs = target.lufs;
        return;
    }
    // The loudness where the peak reduction is 4 dB, from below. The limiter
    // takes the peaks' excess over its ceiling, so a gain lower by the rest of
    // a render's reduction leaves 4 dB and loses no more loudness than that;
    // lower by all of it, the peaks sit on the ceiling and nothing is lost.
    double unheavy = plan.inputLufs + plan.limiter.gainDb - plan.reduction.maxDb;
    for (const auto& p : points)
        unheavy = std::max (unheavy, p.lufs - std::max (0.0, p.reduction.maxDb - kHeavyReductionDb));
    const double gentle = std::min ({ target.ceilingDb - kHeavyPlrDb, unheavy, plan.lufs });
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
        const double value = std::max (plan.lufs, target.lufs + pastBounds (plan.reduction));
        return Point { gainDb, plan.lufs, plan.reduction, value, plan.lufs > target.lufs ? plan.lufs : value };
    };
    const auto error = [&target] (const Point& p) { return std::abs (p.value - target.lufs); };

    double gainDb = onSettingsGrid (std::clamp (start.gainDb.value_or (target.lufs - plan.inputLufs), kMinPlanGainDb, kMaxPlanGainDb));
    double slope = std::clamp (start.slope.value_or (1.0), kMinSlope, kMaxSlope);
    std::vector<Point> points;
    std::optional<Point> below, above, last, best;
    bool noLouder = false;
    while (true)
    {
        const Point point = render (gainDb);
        // More gain and no louder: the limiter takes all of it; the target is out of reach.
        noLouder = noLouder || (last && point.gainDb > last->gainDb && point.lufs <= last->lufs);
        if (last && point.fit != last->fit)
            slope = std::clamp ((point.fit - last->fit) / (point.gainDb - last->gainDb), kMinSlope, kMaxSlope);
        else if (! last && ! start.slope) // past a bound, the limiting grows about as fast as the gain
            slope = point.onBound() ? 1.0 : firstSlope (plan.inputLufs + point.gainDb - point.lufs, plan.reduction.maxDb);
        if (point.value < target.lufs && (! below || point.gainDb > below->gainDb))
            below = point;
        if (point.value > target.lufs && (! above || point.gainDb < above->gainDb))
            above = point;
        if (! best || error (point) < error (*best))
            best = point;
        last = point;
        points.push_back (point);

        if (error (point) <= (point.onBound() ? kBoundToleranceDb : kToleranceLu) || plan.renders >= kMaxRenders || noLouder)
            break;
        const double next = onSettingsGrid (nextGain (points, slope, target.lufs, below, above));
        if (next == gainDb) // at the end of the range
            break;
        gainDb = next;
    }
    // The plan is the render that came closest, or where none within the
    // bounds got to the target, the loudest sane one; the sink must end with it.
    const auto reached = [&target] (const Point& p) {
        return p.lufs >= target.lufs - kToleranceLu && pastBounds (p.reduction) <= kBoundToleranceDb;
    };
    if (std::none_of (points.begin(), points.end(), reached))
        best = loudestWithinBounds (points, *best);
    if (best->gainDb != last->gainDb)
        render (best->gainDb);

    plan.solved = true;
    plan.slope = slope;
    plan.bound = boundOf (*best, points);
    judgeLimiting (target, points, plan);
    return plan;
}

} // namespace vl
