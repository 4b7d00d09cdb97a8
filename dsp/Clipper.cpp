#include "dsp/Clipper.h"

#include "dsp/FastMath.h"
#include "dsp/Oversampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vl::dsp
{

namespace
{
// Below this knee width the clip is hard (softness 0).
constexpr double kHardKnee = 1.0e-9;
// The glides snap to their targets once all are this close (relative): from then on
// the per-frame law runs with constants.
constexpr double kSettled = 1.0e-9;

bool settled (const Smoother& s) noexcept
{
    return std::abs (s.current - s.target) <= kSettled * std::max (1.0, std::abs (s.target));
}

// Base-rate samples per run checked at once for the below-knee fast path.
constexpr int kRun = 16;

// |x| above the knee start k, rounded towards ceiling c.
inline double roundAboveKnee (double ax, double c, double k) noexcept
{
    const double width = c - k;
    return width < kHardKnee ? c : k + width * tanhFast ((ax - k) / width);
}

double ratioToDb (double ratio) noexcept
{
    return 20.0 * std::log10 (std::max (1.0e-12, ratio));
}
} // namespace

Clipper::Clipper() = default;
Clipper::~Clipper() = default;

double Clipper::clipCurve (double x, double ceilingLin, double kneeStart) noexcept
{
    const double ax = std::abs (x);
    return ax > kneeStart ? std::copysign (roundAboveKnee (ax, ceilingLin, kneeStart), x) : x;
}

void Clipper::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    chunk = oversamplerBlockSize (maxBlockSize);
    oversampler = std::make_unique<Oversampler>();
    oversampler->prepare (sampleRate, maxBlockSize);
    factor = oversampler->getFactor();
    latency = oversampler->getLatency();
    windowLength = std::max (1, (int) (0.01 * sampleRate));

    const double c = std::exp (-1.0 / (0.02 * factor * sampleRate));
    ceiling.setCoefficient (c);
    softness.setCoefficient (c);
    drive.setCoefficient (c);

    reset();
}

void Clipper::reset()
{
    if (oversampler != nullptr)
        oversampler->reset();

    ceiling.snapTo (std::pow (10.0, settings.cl_ceil / 20.0));
    softness.snapTo (settings.cl_soft / 100.0);
    drive.snapTo (std::pow (10.0, settings.cl_drive / 20.0));
    gliding = false;

    windowCount = 0;
    windowMaxRatio = 1.0;
    clippedCount = 0.0;
    clippedTotal = 0.0;
    shavedHistory.clear();
}

// The shaved amount in dB is monotonic in |x| / |result|, so the ratio's maximum is
// tracked and the logarithm taken once per history entry and once per call.
void Clipper::process (float* left, float* right, int numSamples)
{
    if (numSamples <= 0 || oversampler == nullptr)
    {
        readout.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const auto s = settings;
    ceiling.setTarget (std::pow (10.0, s.cl_ceil / 20.0));
    softness.setTarget (s.cl_soft / 100.0);
    drive.setTarget (std::pow (10.0, s.cl_drive / 20.0));
    gliding = gliding || ceiling.current != ceiling.target || softness.current != softness.target || drive.current != drive.target;

    // C ceiling, K knee start, F drive: stepped per frame while gliding, else constant.
    double c = ceiling.current, f = drive.current;
    double k = (1.0 - std::clamp (softness.current, 0.0, 1.0) / 2.0) * c;

    double callMaxRatio = 1.0;
    long long crossed = 0;

    for (int offset = 0; offset < numSamples;)
    {
        const int n = std::min (numSamples - offset, chunk);
        oversampler->processUp (left + offset, right + offset, n);
        float* ul = oversampler->upChannel (0);
        float* ur = oversampler->upChannel (1);

        for (int run = 0; run < n; run += kRun)
        {
            const int runEnd = std::min (n, run + kRun);
            const int firstFrame = run * factor, frames = (runEnd - run) * factor;

            // Fast path, the same result: with constant drive, |x f| <= k for every frame
            // exactly when (max |x|) f <= k (rounding is monotonic), so no frame is
            // rounded, every ratio is 1 and only the drive applies.
            if (! gliding && (double) std::max (maxAbs (ul + firstFrame, frames), maxAbs (ur + firstFrame, frames)) * f <= k)
            {
                for (float* y : { ul + firstFrame, ur + firstFrame })
                    for (int j = 0; j < frames; ++j)
                        y[j] = (float) (y[j] * f);
                // The windows' maxima stay as they are (ratios are at least 1).
                for (int remaining = runEnd - run; remaining > 0;)
                {
                    const int step = std::min (remaining, windowLength - windowCount);
                    windowCount += step;
                    remaining -= step;
                    if (windowCount >= windowLength)
                    {
                        shavedHistory.push ((float) ratioToDb (windowMaxRatio));
                        windowCount = 0;
                        windowMaxRatio = 1.0;
                    }
                }
                continue;
            }

            for (int i = run, frame = firstFrame; i < runEnd; ++i)
            {
                double sampleMaxRatio = 1.0; // over this base-rate sample's frames
                for (int j = 0; j < factor; ++j, ++frame)
                {
                    if (gliding)
                    {
                        ceiling.step();
                        softness.step();
                        drive.step();
                        if (settled (ceiling) && settled (softness) && settled (drive))
                        {
                            ceiling.snapTo (ceiling.target);
                            softness.snapTo (softness.target);
                            drive.snapTo (drive.target);
                            gliding = false;
                        }
                        c = ceiling.current;
                        f = drive.current;
                        k = (1.0 - std::clamp (softness.current, 0.0, 1.0) / 2.0) * c;
                    }

                    float* y[2] = { ul + frame, ur + frame };
                    for (float* p : y)
                    {
                        const double x = *p * f;
                        const double ax = std::abs (x);
                        if (ax > k)
                        {
                            ++crossed;
                            const double r = roundAboveKnee (ax, c, k);
                            sampleMaxRatio = std::max (sampleMaxRatio, ax / std::max (r, 1.0e-9));
                            *p = (float) std::copysign (r, x);
                        }
                        else
                        {
                            *p = (float) x;
                        }
                    }
                }

                windowMaxRatio = std::max (windowMaxRatio, sampleMaxRatio);
                callMaxRatio = std::max (callMaxRatio, sampleMaxRatio);
                if (++windowCount >= windowLength)
                {
                    shavedHistory.push ((float) ratioToDb (windowMaxRatio));
                    windowCount = 0;
                    windowMaxRatio = 1.0;
                }
            }
        }

        oversampler->processDown (left + offset, right + offset, n);
        offset += n;
    }

    clippedCount += (double) crossed;
    clippedTotal += 2.0 * factor * numSamples;
    readout.store ((float) (0.0 - ratioToDb (callMaxRatio)), std::memory_order_relaxed);
}

} // namespace vl::dsp
