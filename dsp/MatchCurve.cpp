/*
 * Turns a table of gains a twelfth of an octave apart into a continuous curve, and converts it to
 * and from a juce::var. Lookup and storage both pass gains through quantisedDb(), so a curve
 * written by toVar() and read by fromVar() gives the same gains at each frequency. Only fromVar()
 * writes to a curve, and only once both lists have passed its checks.
 */
#include "dsp/MatchCurve.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

double MatchCurve::pointHz (int point) noexcept
{
    return 1000.0 * std::exp2 ((kFirstIndex + point) / 12.0);
}

double MatchCurve::quantisedDb (float db) noexcept
{
    return std::round ((double) db * 100.0) / 100.0;
}

double MatchCurve::gainDbAt (bool side, double hz) const noexcept
{
    const auto& g = side ? sideDb : midDb;
    const auto at = [&g] (int i) { return quantisedDb (g[(size_t) std::clamp (i, 0, kPoints - 1)]); };

    // Position on the point grid: 1000 Hz gives 0 + 68, point 68. Zero, negative or NaN hz becomes
    // -1 and so reads the first point.
    const double t = hz > 0.0 ? 12.0 * std::log2 (hz / 1000.0) - kFirstIndex : -1.0;
    if (t <= 0.0)
        return at (0);
    if (t >= kPoints - 1)
        return at (kPoints - 1);

    // Here 0 < t < 120, so truncation rounds down and i + 1 is a real point. Only p0 and p3 can
    // fall off the table, where at() repeats the end gain.
    const int i = (int) t;
    const double u = t - i;
    const double p0 = at (i - 1), p1 = at (i), p2 = at (i + 1), p3 = at (i + 2);
    // Catmull-Rom: through every point, with slopes from its neighbours.
    return p1 + 0.5 * u * (p2 - p0 + u * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + u * (3.0 * (p1 - p2) + p3 - p0)));
}

juce::var MatchCurve::toVar() const
{
    const auto list = [] (const std::array<float, kPoints>& gains) {
        juce::Array<juce::var> values;
        for (float g : gains)
            values.add (quantisedDb (g));
        return juce::var (values);
    };
    auto* o = new juce::DynamicObject();
    o->setProperty ("midDb", list (midDb));
    o->setProperty ("sideDb", list (sideDb));
    return juce::var (o);
}

bool MatchCurve::fromVar (const juce::var& stored, MatchCurve& curve)
{
    MatchCurve read;
    const auto take = [] (const juce::var& list, std::array<float, kPoints>& gains) {
        const auto* values = list.getArray();
        if (values == nullptr || values->size() != kPoints)
            return false;
        for (int j = 0; j < kPoints; ++j)
        {
            const auto& v = values->getReference (j);
            // NAN marks a non-number; the negated test below then rejects it, since comparisons
            // with NaN are false.
            const double db = v.isDouble() || v.isInt() || v.isInt64() ? (double) v : NAN;
            if (! (std::abs (db) <= kRangeDb))
                return false;
            gains[(size_t) j] = (float) db;
        }
        return true;
    };
    if (! take (stored["midDb"], read.midDb) || ! take (stored["sideDb"], read.sideDb))
        return false;
    curve = read;
    return true;
}

} // namespace vl::dsp
