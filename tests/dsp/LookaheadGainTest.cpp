#include "dsp/LookaheadGain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{

using vl::dsp::LookaheadGain;

// Every gain is at most each need pushed within `reach` of the moment it belongs
// to, checked against the plain minimum over random needs: sparse deep ones,
// runs of shallow ones, and ones every sample.
TEST (LookaheadGain, MeetsEveryNeedWithinReachOfIt)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> uniform (0.0, 1.0);
    for (const auto [ramp, reach] : { std::pair { 1, 0 }, { 48, 15 }, { 96, 31 }, { 7, 3 } })
    {
        LookaheadGain gain;
        gain.prepare (ramp, reach);
        const int delay = gain.getDelay();
        std::vector<double> needs, gains;
        for (int i = 0; i < 30000; ++i)
        {
            const int phase = i % 3000;
            const double need = phase < 1000 ? (uniform (rng) < 0.01 ? 0.1 + 0.9 * uniform (rng) : 1.0)
                              : phase < 2000 ? 0.8 + 0.2 * uniform (rng)
                                             : 0.3 + 0.7 * uniform (rng);
            needs.push_back (need);
            gains.push_back (gain.push (need));
        }
        for (int k = delay; k < (int) gains.size(); ++k)
        {
            const int q = k - delay; // the moment this gain belongs to
            double least = 1.0;
            for (int m = std::max (0, q - reach - 1); m <= std::min ((int) needs.size() - 1, q + reach); ++m)
                least = std::min (least, needs[(size_t) m]);
            ASSERT_LE (gains[(size_t) k], least * (1.0 + 1e-12)) << "ramp " << ramp << ", reach " << reach << ", sample " << q;
        }
    }
}

} // namespace
