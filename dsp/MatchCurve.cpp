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

    const double t = hz > 0.0 ? 12.0 * std::log2 (hz / 1000.0) - kFirstIndex : -1.0;
    if (t <= 0.0)
        return at (0);
    if (t >= kPoints - 1)
        return at (kPoints - 1);

    const int i = (int) t;
    const double u = t - i;
    const double p0 = at (i - 1), p1 = at (i), p2 = at (i + 1), p3 = at (i + 2);
    // Catmull-Rom: through every point, with slopes from its neighbours.
    return p1 + 0.5 * u * (p2 - p0 + u * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + u * (3.0 * (p1 - p2) + p3 - p0)));
}

} // namespace vl::dsp
