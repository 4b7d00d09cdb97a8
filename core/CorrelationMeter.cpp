/*
 * Keeps running averages of L*R, L*L and R*R and derives both readings from them, publishing once
 * per block through relaxed atomics. prepare must run first: with the initial coefficient of 0 the
 * averages would never move.
 */
#include "core/CorrelationMeter.h"

#include <algorithm>
#include <cmath>

namespace vl
{

void CorrelationMeter::prepare (double sampleRate) noexcept
{
    // At 48 kHz the window is 14400 samples, so each sample moves an average by about 1/14400 of
    // the difference.
    coefficient = 1.0 - std::exp (-1.0 / (0.3 * sampleRate));
    meanLR = meanLL = meanRR = 0.0;
    correlation.store (1.0f, std::memory_order_relaxed);
    sideToMid.store (0.0f, std::memory_order_relaxed);
}

void CorrelationMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const double a = coefficient;
    double lr = meanLR, ll = meanLL, rr = meanRR;
    for (int i = 0; i < numSamples; ++i)
    {
        const double l = left[i], r = right[i];
        lr += (l * r - lr) * a;
        ll += (l * l - ll) * a;
        rr += (r * r - rr) * a;
    }
    // Long silence decays the averages towards denormals, which are slow;
    // below 1e-30 they are zero for every reading.
    auto flushTiny = [] (double& m) {
        if (std::abs (m) < 1.0e-30)
            m = 0.0;
    };
    flushTiny (lr);
    flushTiny (ll);
    flushTiny (rr);
    meanLR = lr;
    meanLL = ll;
    meanRR = rr;

    const double root = std::sqrt (ll * rr);
    // Dividing by the root cancels the level; silence, or one silent channel, would divide by zero
    // and reads 1 instead.
    correlation.store (root > 1.0e-12 ? (float) (lr / root) : 1.0f, std::memory_order_relaxed);

    // Expanding the mean of ((L + R) / 2) squared gives this sum, so mid and side need no averages
    // of their own. With only the left channel playing, both equal ll / 4 and the ratio is 0 dB.
    const double midPower = (ll + rr + 2.0 * lr) / 4.0;
    const double sidePower = (ll + rr - 2.0 * lr) / 4.0;
    if (midPower <= 1.0e-14)
        sideToMid.store (-60.0f, std::memory_order_relaxed);
    else
        sideToMid.store ((float) (10.0 * std::log10 (std::max (1.0e-24, std::max (sidePower, 1.0e-14) / midPower))),
                         std::memory_order_relaxed);
}

} // namespace vl
