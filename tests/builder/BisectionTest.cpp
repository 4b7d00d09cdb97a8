#include "builder/Bisection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

// The threshold search tries guessed midpoints on a second thread; its answer
// is the plain bisection's, bit for bit, whether the guesses hit or miss.
namespace vl::solver
{

namespace
{
// The plain bisection the search must equal.
std::array<double, 3> plainBisection (const ThresholdSearch& s)
{
    std::array<double, 3> lo { s.lo, s.lo, s.lo }, hi { s.hi, s.hi, s.hi };
    for (int i = 0; i < s.halvings; ++i)
    {
        std::array<double, 3> mid {};
        for (size_t n = 0; n < 3; ++n)
            mid[n] = 0.5 * (lo[n] + hi[n]);
        const auto r = s.trial (mid, {});
        for (size_t n = 0; n < 3; ++n)
            if (s.aims[n] >= 0.0)
                (s.aims[n] < r[n] ? lo[n] : hi[n]) = mid[n];
    }
    std::array<double, 3> out {};
    for (size_t n = 0; n < 3; ++n)
        out[n] = 0.5 * (lo[n] + hi[n]);
    return out;
}
} // namespace

TEST (ThresholdSearch, EqualsThePlainBisection)
{
    // Reductions falling with the threshold: smooth ones the guesses mostly
    // follow, and a step and a kink they do not.
    const std::function<float (int, double)> laws[] = {
        [] (int, double t) { return (float)std::max (0.0, -0.4 * (t + 12.0)); },
        [] (int n, double t)
        { return (float)(8.0 * std::exp ((t + 5.0 * n) / 6.0) / (1.0 + std::exp ((t + 20.0) / 3.0))); },
        [] (int n, double t) { return t < -17.3 - n ? 6.0f : 0.5f; },
    };
    for (const auto& law : laws)
        for (const auto& aims : { std::array<double, 3> { 1.5, -1.0, 0.6 }, std::array<double, 3> { 0.2, 2.0, 3.0 },
                 std::array<double, 3> { -1.0, -1.0, 4.0 } })
            for (int halvings : { 1, 2, 9, 11 })
            {
                std::mutex mutex;
                std::set<std::thread::id> threads;
                ThresholdSearch s;
                s.halvings = halvings;
                s.aims = aims;
                s.trial = [&] (const std::array<double, 3>& t, const StopCheck&)
                {
                    {
                        const std::lock_guard<std::mutex> lock (mutex);
                        threads.insert (std::this_thread::get_id ());
                    }
                    return std::array<float, 3> { law (0, t[0]), law (1, t[1]), law (2, t[2]) };
                };
                const auto expected = plainBisection (s);
                threads.clear ();
                const auto found = searchThresholds (s, {});
                for (size_t n = 0; n < 3; ++n)
                    EXPECT_EQ (found[n], expected[n]) << halvings << " halvings, unknown " << n;
                EXPECT_EQ (threads.size (), halvings > 1 ? 2u : 1u) << "the guesses run beside the search";
            }
}

// A stop ends the search after the trial running, the guess beside it told to
// stop as well; no stop check is asked from the second thread.
TEST (ThresholdSearch, StopsWhenAsked)
{
    const auto caller = std::this_thread::get_id ();
    std::atomic<int> trials { 0 }, foreignChecks { 0 };
    int checks = 0;
    ThresholdSearch s;
    s.halvings = 9;
    s.aims[0] = 1.0;
    s.trial = [&] (const std::array<double, 3>& t, const StopCheck& check)
    {
        ++trials;
        check ();
        return std::array<float, 3> { (float)std::max (0.0, -0.5 * (t[0] + 10.0)), 0.0f, 0.0f };
    };
    const auto found = searchThresholds (s,
        [&]
        {
            if (std::this_thread::get_id () != caller)
                ++foreignChecks;
            return ++checks > 4;
        });
    EXPECT_EQ (foreignChecks.load (), 0);
    EXPECT_LE (trials.load (), 4);
    EXPECT_TRUE (std::isfinite (found[0]));
}

} // namespace vl::solver
