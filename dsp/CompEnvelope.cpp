/*
 * Turns stereo blocks into gain reduction in dB and derives the coefficients for it. setTimes and
 * setRatio must run before processBlock, since the default coefficients leave the detector still
 * and the slope at zero. The members ms, env and slow carry over, so consecutive blocks continue
 * one envelope.
 */
#include "dsp/CompEnvelope.h"

#include "dsp/Filters.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

void CompEnvelope::setTimes (double fs, double attackMs, double releaseMs, bool autoReleaseOn, double rmsMs) noexcept
{
    autoRelease = autoReleaseOn;
    // This is the share of the new value taken per sample; the other four coefficients are the
    // share of the old value kept.
    msCoef = 1.0 - onePoleCoefficient (rmsMs / 1000.0, fs);
    attCoef = onePoleCoefficient (attackMs / 1000.0, fs);
    relCoef = onePoleCoefficient ((autoRelease ? 90.0 : releaseMs) / 1000.0, fs);
    slowRise = onePoleCoefficient (0.45, fs);
    slowFall = onePoleCoefficient (1.4, fs);
}

void CompEnvelope::setRatio (double ratio) noexcept
{
    // Ratio 4 gives 0.75 dB of reduction per dB above the knee; ratios below 1 count as 1 and
    // reduce nothing.
    slope = 1.0 - 1.0 / std::max (ratio, 1.0);
}

void CompEnvelope::processBlock (const double* left, const double* right, double* reductionDb, int n, bool avx2) noexcept
{
    // detect() and smooth() written out on local state: the compiler then keeps it in
    // registers (the arrays could otherwise alias the members).
    double m = ms;
    for (int i = 0; i < n; ++i)
    {
        m += (std::max (left[i] * left[i], right[i] * right[i]) - m) * msCoef;
        reductionDb[i] = std::max (1.0e-24, 2.0 * m);
    }
    ms = m;

    powersToDb (reductionDb, n, avx2);

    double e = env, s = slow;
    for (int i = 0; i < n; ++i)
    {
        const double target = gainReduction (reductionDb[i]);
        const double c = target > e ? attCoef : relCoef;
        e = (1.0 - c) * target + c * e;
        if (autoRelease)
        {
            const double c2 = e > s ? slowRise : slowFall;
            s = (1.0 - c2) * e + c2 * s;
            reductionDb[i] = std::max (e, s);
        }
        else
        {
            reductionDb[i] = e;
        }
    }
    env = e;
    slow = s;
}

} // namespace vl::dsp
