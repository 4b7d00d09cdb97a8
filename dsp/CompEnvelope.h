#pragma once

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

// Detector and gain computer of the bus and multiband compressors:
// stereo-linked RMS detector, attack/release smoothing of the reduction in dB
// and an optional slow programme-dependent release.
struct CompEnvelope
{
    double ms = 0.0, env = 0.0, slow = 0.0;
    double msCoef = 0.0, attCoef = 0.0, relCoef = 0.0, slowRise = 0.0, slowFall = 0.0;
    double threshold = 0.0, slope = 0.0, knee = 0.0;
    bool autoRelease = false;

    // Auto release smooths at 90 ms plus the slow follower instead of releaseMs.
    void setTimes (double fs, double attackMs, double releaseMs, bool autoReleaseOn, double rmsMs) noexcept;
    void setRatio (double ratio) noexcept;

    // Static law: dB of reduction (>= 0) for a detector level in dB. Both sides of the
    // knee are computed and one is selected (quiet comparisons, no division by a zero
    // knee), so the per-sample loops carry no branch that a level near the knee would
    // mispredict.
    static double gainReduction (double levelDb, double thresholdDb, double slopeValue, double kneeDb) noexcept
    {
        const double x = levelDb - thresholdDb;
        const double halfKnee = kneeDb / 2.0;
        const double inKnee = (x + halfKnee) * (x + halfKnee) * slopeValue / (2.0 * (kneeDb > 0.0 ? kneeDb : 1.0));
        const double outside = std::isgreater (x, 0.0) ? x * slopeValue : 0.0;
        const bool knee = kneeDb > 0.0 && std::isless (-kneeDb, 2.0 * x) && std::isless (2.0 * x, kneeDb);
        return knee ? inKnee : outside;
    }
    double gainReduction (double levelDb) const noexcept { return gainReduction (levelDb, threshold, slope, knee); }

    // One stereo sample of the detector; returns the reduction in dB (>= 0).
    // Inline: the compressors call it per sample.
    double process (double left, double right) noexcept { return smooth (powerToDb (detect (left, right))); }

    // The two halves of process() for loops that take the logarithms apart:
    // detect() steps the mean square and returns the level as a power ratio (twice
    // the mean square, so a full-scale sine reads 0 dB, floored for the logarithm);
    // smooth() takes that level in dB and returns the reduction.
    double detect (double left, double right) noexcept
    {
        ms += (std::max (left * left, right * right) - ms) * msCoef;
        return std::max (1.0e-24, 2.0 * ms);
    }

    double smooth (double levelDb) noexcept
    {
        const double target = gainReduction (levelDb);
        const double c = target > env ? attCoef : relCoef;
        env = (1.0 - c) * target + c * env;

        if (! autoRelease)
            return env;

        const double c2 = env > slow ? slowRise : slowFall;
        slow = (1.0 - c2) * env + c2 * slow;
        return std::max (env, slow);
    }

    // The same as process() over n samples, in three passes (detector, levels in dB,
    // smoothing) so the logarithms run as one loop the compiler vectorises (with avx2,
    // its AVX2 build). reductionDb receives the n reductions; it may not alias left or right.
    void processBlock (const double* left, const double* right, double* reductionDb, int n, bool avx2) noexcept;

    void reset() noexcept { ms = env = slow = 0.0; }
};

} // namespace vl::dsp
