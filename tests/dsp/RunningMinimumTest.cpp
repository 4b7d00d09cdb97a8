#include "dsp/RunningMinimum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{

// Against the plain minimum over the window, counting the `initial` values that
// prepare and reset fill it with, over sequences long enough to wrap the queue many times.
TEST (RunningMinimum, EqualsTheMinimumOfTheWindow)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> value (0.0, 1.0);
    for (int window : { 1, 2, 7, 97, 385 })
    {
        vl::dsp::RunningMinimum running;
        running.prepare (window, 1.0);
        std::vector<double> history ((size_t) window, 1.0);
        for (int i = 0; i < 20000; ++i)
        {
            if (i == 9000) // a reset starts a full window of the initial value again
            {
                running.reset (1.0);
                std::fill (history.end() - window, history.end(), 1.0);
            }
            // Runs of rising, falling and equal values, as a limiter's needs come.
            const double x = i % 500 < 100 ? 0.5 : i % 500 < 200 ? 1.0 - 0.001 * (i % 100) : value (rng);
            history.push_back (x);
            const double expected = *std::min_element (history.end() - window, history.end());
            ASSERT_EQ (running.push (x), expected) << "window " << window << ", push " << i;
        }
    }
}

} // namespace
