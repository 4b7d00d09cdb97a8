#include "core/LoudPreview.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
constexpr double kTargetLufs = -9.0, kMaxLiftDb = 18.0;
constexpr double kNoReadingLufs = -60.0, kNoReadingLiftDb = 11.0;
constexpr double kGainGlideSeconds = 0.8;
constexpr double kLookaheadSeconds = 0.002, kReleaseSeconds = 0.08;
constexpr int kMinimumLookahead = 8;
const double kCeiling = std::pow (10.0, -1.0 / 20.0);

// The largest float sample at or below the ceiling, so that the cast to float
// cannot round a clamped sample above it.
double floatCeiling() noexcept
{
    const auto f = (float) kCeiling;
    return (double) f <= kCeiling ? f : std::nextafter (f, 0.0f);
}
const double kCeilingSample = floatCeiling();

double gainUnderCeiling (double x, double y) noexcept
{
    const double peak = std::max (std::abs (x), std::abs (y));
    return peak > kCeiling ? kCeiling / peak : 1.0;
}
} // namespace

double LoudPreview::targetGainDb (float outputShortTerm, float trimDb) noexcept
{
    if (outputShortTerm <= kNoReadingLufs)
        return kNoReadingLiftDb;
    return std::clamp (kTargetLufs - ((double) outputShortTerm + trimDb), 0.0, kMaxLiftDb);
}

void LoudPreview::prepare (double sampleRate)
{
    auto lookahead = (int) std::lround (kLookaheadSeconds * sampleRate);
    if (lookahead < kMinimumLookahead + 1)
        lookahead = kMinimumLookahead;

    gainCoefficient = std::exp (-1.0 / (kGainGlideSeconds * sampleRate));
    // The attack settles to within e^-5 of the needed gain over the look-ahead.
    attack = 1.0 - std::exp (-1.0 / (0.2 * lookahead));
    release = 1.0 - std::exp (-1.0 / (kReleaseSeconds * sampleRate));
    delayLeft.assign ((size_t) lookahead + 1, 0.0);
    delayRight.assign ((size_t) lookahead + 1, 0.0);
    writePosition = 0;
    neededGain.prepare (lookahead + 1, 1.0);
    gain = envelope = 1.0;
    recentLeft.assign ((size_t) lookahead + 1, 0.0f);
    recentRight.assign ((size_t) lookahead + 1, 0.0f);
    recentPosition = 0;
}

void LoudPreview::follow (const float* left, const float* right, int n) noexcept
{
    const int size = (int) recentLeft.size();
    for (int from = std::max (0, n - size); from < n;)
    {
        const int run = std::min (n - from, size - recentPosition);
        std::copy (left + from, left + from + run, recentLeft.begin() + recentPosition);
        std::copy (right + from, right + from + run, recentRight.begin() + recentPosition);
        from += run;
        recentPosition = recentPosition + run == size ? 0 : recentPosition + run;
    }
}

// The gain starts at 1, so the look-ahead holds the kept samples as they are.
void LoudPreview::start() noexcept
{
    gain = 1.0;
    envelope = 1.0;
    neededGain.reset (1.0);
    const int size = (int) recentLeft.size();
    for (int i = 0, p = recentPosition; i < size; ++i, p = p + 1 == size ? 0 : p + 1)
    {
        const float x = recentLeft[(size_t) p], y = recentRight[(size_t) p];
        delayLeft[(size_t) i] = x;
        delayRight[(size_t) i] = y;
        envelope = envelopeStep (envelope, neededGain.push (gainUnderCeiling (x, y)));
    }
    writePosition = 0;
}

double LoudPreview::envelopeStep (double env, double smallest) const noexcept
{
    return env + (smallest - env) * (smallest < env ? attack : release);
}

// Peak limiter with look-ahead: each sample asks for the gain that keeps it under
// the ceiling; the envelope falls towards the smallest gain asked for within the
// look-ahead before the sample leaves the delay, and recovers with an 80 ms release.
// The final clamp only catches what the exponential attack leaves over.
void LoudPreview::process (float* left, float* right, int n, double targetGainDb) noexcept
{
    const double target = std::pow (10.0, targetGainDb / 20.0);
    const int size = (int) delayLeft.size();
    double g = gain, env = envelope;
    int w = writePosition;

    for (int i = 0; i < n; ++i)
    {
        g = (g - target) * gainCoefficient + target;
        const double x = left[i] * g, y = right[i] * g;
        const double smallest = neededGain.push (gainUnderCeiling (x, y));

        const double delayedLeft = delayLeft[(size_t) w], delayedRight = delayRight[(size_t) w];
        delayLeft[(size_t) w] = x;
        delayRight[(size_t) w] = y;
        w = w + 1 == size ? 0 : w + 1;

        env = envelopeStep (env, smallest);

        left[i] = (float) std::clamp (delayedLeft * env, -kCeilingSample, kCeilingSample);
        right[i] = (float) std::clamp (delayedRight * env, -kCeilingSample, kCeilingSample);
    }

    gain = g;
    envelope = env;
    writePosition = w;
}

} // namespace vl
