#include "dsp/CompEnvelope.h"

#include "dsp/Filters.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

void CompEnvelope::setTimes (double fs, double attackMs, double releaseMs, bool autoReleaseOn, double rmsMs) noexcept
{
    autoRelease = autoReleaseOn;
    msCoef = 1.0 - onePoleCoefficient (rmsMs / 1000.0, fs);
    attCoef = onePoleCoefficient (attackMs / 1000.0, fs);
    relCoef = onePoleCoefficient ((autoRelease ? 90.0 : releaseMs) / 1000.0, fs);
    slowRise = onePoleCoefficient (0.45, fs);
    slowFall = onePoleCoefficient (1.4, fs);
}

void CompEnvelope::setRatio (double ratio) noexcept
{
    slope = 1.0 - 1.0 / std::max (ratio, 1.0);
}

double CompEnvelope::gainReduction (double levelDb, double thresholdDb, double slopeValue, double kneeDb) noexcept
{
    const double x = levelDb - thresholdDb;
    if (kneeDb > 0.0 && -kneeDb < 2.0 * x && 2.0 * x < kneeDb)
        return (x + kneeDb / 2.0) * (x + kneeDb / 2.0) * slopeValue / (2.0 * kneeDb);
    return x > 0.0 ? x * slopeValue : 0.0;
}

double CompEnvelope::process (double left, double right) noexcept
{
    ms += (std::max (left * left, right * right) - ms) * msCoef;
    // Twice the mean square so a full-scale sine reads 0 dB.
    const double levelDb = 10.0 * std::log10 (std::max (1.0e-24, 2.0 * ms));
    const double target = gainReduction (levelDb);
    const double c = target > env ? attCoef : relCoef;
    env = (1.0 - c) * target + c * env;

    if (! autoRelease)
        return env;

    const double c2 = env > slow ? slowRise : slowFall;
    slow = (1.0 - c2) * env + c2 * slow;
    return std::max (env, slow);
}

} // namespace vl::dsp
