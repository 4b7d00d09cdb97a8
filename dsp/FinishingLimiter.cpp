#include "dsp/FinishingLimiter.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
// Time for the gain to fall onto a peak.
constexpr double kAttackSeconds = 0.001;
// Samples either side of a peak's interval over which the gain holds flat: all
// of the meters' kernel and the bulk of the detector's, so the peak comes out
// where it was heard. Wider holds cost transparency and buy nothing measurable.
constexpr int kFlatSamples = 8;
// Release after an isolated transient, and under a sustained overload: fast
// enough not to pump, and slower where the gain would otherwise follow a bass
// line's crests. A longer one rides the level of sustained material, which
// measures clearly less transparent (output against input).
constexpr double kFastReleaseSeconds = 0.010;
constexpr double kSlowReleaseSeconds = 0.020;
// Overload is sustained by the share of the last half second in which the
// look-ahead held a reduction: none up to 5 % (a kick every half second), fully
// from 30 % (a bass line over the ceiling, whose crests come every few ms).
constexpr double kSustainSeconds = 0.5;
constexpr double kSustainOnset = 0.05, kSustainFull = 0.30;
// The detector's estimate of a sinusoid's peak is exact to a few 1e-5; the rest of
// the margin covers the gain changing beyond the samples it holds flat over.
constexpr double kCeilingMargin = 0.9995;
// A gain this close to 1 is 1: the release never quite arrives by itself.
constexpr double kUnity = 1.0 - 1.0e-9;

double fromDb (double db) noexcept { return std::pow (10.0, db / 20.0); }
} // namespace

void FinishingLimiter::prepare (double rate, int maxBlockSize)
{
    sampleRate = rate;
    blockSize = std::max (16, maxBlockSize);
    detector.prepare (blockSize);
    attack.prepare ((int) std::lround (kAttackSeconds * sampleRate), kFlatSamples);
    latency = TruePeakDetector::kDelay + attack.getDelay();
    delayLeft.prepare (latency);
    delayRight.prepare (latency);

    fastRelease = 1.0 - std::exp (-1.0 / (kFastReleaseSeconds * sampleRate));
    slowRelease = 1.0 - std::exp (-1.0 / (kSlowReleaseSeconds * sampleRate));
    sustainCoefficient = 1.0 - std::exp (-1.0 / (kSustainSeconds * sampleRate));

    for (auto& channel : input)
        channel.assign ((size_t) blockSize, 0.0f);
    peaks.assign ((size_t) blockSize, 0.0f);
    gains.assign ((size_t) blockSize, 1.0);
    reset();
}

void FinishingLimiter::reset() noexcept
{
    gain = fromDb (settings.gainDb);
    threshold = fromDb (settings.ceilingDb) * kCeilingMargin / gain;
    detector.reset();
    attack.reset();
    delayLeft.clear();
    delayRight.clear();
    sustain = 0.0;
    envelope = 1.0;
    produced = counted = 0;
    smallestGain = 1.0;
    logGainSum = 0.0;
}

void FinishingLimiter::process (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += blockSize)
        processBlock (left + start, right + start, std::min (blockSize, numSamples - start));
}

// Follows a rising target at a rate between the fast and the slow release, the
// slower the more of the last half second the look-ahead held a reduction
// (measured before the release, so a slow release does not prolong itself); a
// falling target is the attack's, already smooth, and is taken as it comes.
double FinishingLimiter::releaseTowards (double target) noexcept
{
    const bool busy = target < 1.0;
    sustain += ((busy ? 1.0 : 0.0) - sustain) * sustainCoefficient;
    if (target <= envelope)
        return envelope = target;

    const double slowness = std::clamp ((sustain - kSustainOnset) / (kSustainFull - kSustainOnset), 0.0, 1.0);
    const double rate = fastRelease + (slowRelease - fastRelease) * slowness;
    envelope += (target - envelope) * rate;
    if (! busy && envelope > kUnity)
        envelope = 1.0;
    return envelope;
}

void FinishingLimiter::processBlock (float* left, float* right, int n) noexcept
{
    float* l = input[0].data();
    float* r = input[1].data();
    for (int i = 0; i < n; ++i)
    {
        l[i] = std::isfinite (left[i]) ? left[i] : 0.0f;
        r[i] = std::isfinite (right[i]) ? right[i] : 0.0f;
    }

    detector.process (l, r, n, (float) threshold, peaks.data());
    for (int i = 0; i < n; ++i)
    {
        const double peak = peaks[(size_t) i];
        const double need = peak > threshold ? threshold / peak : 1.0;
        gains[(size_t) i] = releaseTowards (attack.push (need));
    }

    delayLeft.process (l, l, n);
    delayRight.process (r, r, n);
    for (int i = 0; i < n; ++i)
    {
        const double g = gain * gains[(size_t) i];
        left[i] = (float) (l[i] * g);
        right[i] = (float) (r[i] * g);
    }

    // Statistics over the output samples past the latency.
    const int first = (int) std::clamp<int64_t> (latency - produced, 0, n);
    for (int i = first; i < n; ++i)
    {
        const double e = gains[(size_t) i];
        if (e < 1.0)
        {
            smallestGain = std::min (smallestGain, e);
            logGainSum += std::log (e);
        }
    }
    counted += n - first;
    produced += n;
}

double FinishingLimiter::maxReductionDb() const noexcept
{
    return smallestGain < 1.0 ? -20.0 * std::log10 (smallestGain) : 0.0;
}

double FinishingLimiter::averageReductionDb() const noexcept
{
    return counted > 0 && logGainSum < 0.0 ? -20.0 / std::log (10.0) * logGainSum / (double) counted : 0.0;
}

} // namespace vl::dsp
