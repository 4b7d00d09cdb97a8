#include "builder/Bisection.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace vl::solver
{

namespace
{
constexpr size_t kUnknowns = 3;
using Values = std::array<double, kUnknowns>;

// One threshold's interval and the reductions seen at its ends (NaN: not tried).
struct Interval
{
    double lo, hi;
    double atLo = std::numeric_limits<double>::quiet_NaN (), atHi = std::numeric_limits<double>::quiet_NaN ();
    double mid () const { return 0.5 * (lo + hi); }

    void take (double aim, double reduction)
    {
        if (aim < reduction)
        {
            lo = mid ();
            atLo = reduction;
        }
        else
        {
            hi = mid ();
            atHi = reduction;
        }
    }

    // Whether the midpoint is expected to reduce more than the aim: the
    // reduction taken as linear between the interval's ends, a high threshold
    // not tried as reducing nothing and a low one as reducing without end.
    bool expectAbove (double aim) const
    {
        if (std::isnan (atLo))
            return true;
        const double top = std::isnan (atHi) ? 0.0 : atHi;
        return aim < 0.5 * (atLo + top);
    }
};
} // namespace

std::array<double, 3> searchThresholds (const ThresholdSearch& search, const StopCheck& stop)
{
    std::array<Interval, kUnknowns> intervals;
    for (auto& i : intervals)
        i = { search.lo, search.hi };
    const auto midpoints = [] (const std::array<Interval, kUnknowns>& at)
    {
        Values m {};
        for (size_t n = 0; n < kUnknowns; ++n)
            m[n] = at[n].mid ();
        return m;
    };
    const auto searched = [&] (size_t n) { return search.aims[n] >= 0.0; };

    for (int done = 0; done < search.halvings && !(stop && stop ());)
    {
        // The next halving as expected, tried beside this one's.
        auto guess = intervals;
        for (size_t n = 0; n < kUnknowns; ++n)
            if (searched (n))
            {
                const bool above = intervals[n].expectAbove (search.aims[n]);
                (above ? guess[n].lo : guess[n].hi) = intervals[n].mid ();
            }
        const bool ahead = done + 1 < search.halvings;
        std::array<float, 3> guessed {};
        std::atomic<bool> abandon { false };
        std::thread second;
        if (ahead)
            second = std::thread (
                [&]
                {
                    // The renders' filters and followers decay into denormals in quiet passages.
                    juce::ScopedNoDenormals noDenormals;
                    guessed
                        = search.trial (midpoints (guess), [&] { return abandon.load (std::memory_order_relaxed); });
                });
        const auto reductions = search.trial (midpoints (intervals), stop);
        const bool stopped = stop && stop ();
        abandon.store (stopped, std::memory_order_relaxed);
        if (second.joinable ())
            second.join ();
        if (stopped)
            break;

        bool expected = true;
        for (size_t n = 0; n < kUnknowns; ++n)
            if (searched (n))
            {
                intervals[n].take (search.aims[n], reductions[n]);
                expected = expected && intervals[n].lo == guess[n].lo && intervals[n].hi == guess[n].hi;
            }
        ++done;
        if (ahead && expected)
        {
            for (size_t n = 0; n < kUnknowns; ++n)
                if (searched (n))
                    intervals[n].take (search.aims[n], guessed[n]);
            ++done;
        }
    }
    return midpoints (intervals);
}

} // namespace vl::solver
