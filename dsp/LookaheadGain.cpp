#include "dsp/LookaheadGain.h"

#include <algorithm>

namespace vl::dsp
{

// With averages of lengths a and b, the gain at push k averages the held minima
// of pushes k - (a + b - 2) ... k, each over the window W before it; so it is at
// most the need pushed at m for every k from m + a + b - 2 to m + W - 1. Taking
// W = a + b + 2 reach and reading the gain a + b - 2 + reach pushes late puts
// that span at m - reach ... m + 1 + reach.
void LookaheadGain::prepare (int rampLength, int reach)
{
    const int ramp = std::max (1, rampLength);
    const int a = (ramp + 1) / 2, b = ramp + 1 - a;
    const int margin = std::max (0, reach);
    hold.prepare (a + b + 2 * margin, 1.0);
    first.prepare (a);
    second.prepare (b);
    delay = a + b - 2 + margin;
    reset();
}

void LookaheadGain::reset() noexcept
{
    hold.reset (1.0);
    first.reset();
    second.reset();
}

double LookaheadGain::push (double need) noexcept
{
    const double held = hold.push (need);
    return 1.0 - second.push (first.push (1.0 - held));
}

void LookaheadGain::Average::prepare (int length)
{
    ring.assign ((size_t) std::max (1, length), 0.0);
    reciprocal = 1.0 / (double) ring.size();
    reset();
}

void LookaheadGain::Average::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0);
    sum = 0.0;
    nonZero = 0;
    position = 0;
}

double LookaheadGain::Average::push (double reduction) noexcept
{
    double& slot = ring[(size_t) position];
    nonZero += (reduction != 0.0) - (slot != 0.0);
    sum += reduction - slot;
    slot = reduction;
    position = position + 1 == (int) ring.size() ? 0 : position + 1;
    if (nonZero == 0)
        sum = 0.0; // no rounding left over from the stretch that just ended
    return std::max (0.0, sum) * reciprocal;
}

} // namespace vl::dsp
