#pragma once

#include "dsp/RunningMinimum.h"

#include <vector>

namespace vl::dsp
{

// The attack of a look-ahead limiter: turns the gain each moment needs into a
// gain that meets it without steps. The smallest need over a hold window, then
// two moving averages whose lengths add up to the ramp, so the gain falls along
// an S-curve (no corner at either end) and sits flat on the need for `reach`
// samples either side of it. Needs are in (0, 1]; 1 is no reduction, and a
// stretch of them comes out exactly 1. Sized in prepare(); push() never allocates.
class LookaheadGain
{
public:
    // rampLength >= 1: samples over which the gain falls; reach >= 0.
    void prepare (int rampLength, int reach);
    // As if a long run of needs of 1 had been pushed.
    void reset() noexcept;

    // Pushes between a need going in and the gain for the moment that needed it
    // coming out: the gain push() returns belongs `getDelay()` pushes back, and
    // is at most each need pushed within `reach` either side of that.
    int getDelay() const noexcept { return delay; }

    double push (double need) noexcept;

private:
    // A moving average of reductions (1 - gain) that comes back to exactly 0
    // once a window holds none.
    struct Average
    {
        std::vector<double> ring;
        double sum = 0.0, reciprocal = 1.0;
        int nonZero = 0, position = 0;

        void prepare (int length);
        void reset() noexcept;
        double push (double reduction) noexcept;
    };

    RunningMinimum hold;
    Average first, second;
    int delay = 0;
};

} // namespace vl::dsp
