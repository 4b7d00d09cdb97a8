#pragma once

#include <cmath>

namespace vl
{

// A one-pole glide in double precision stalls a few thousand ulps short of its
// target; this close (relative) it has arrived, and callers may take the target
// as a constant from then on.
inline double settle (double value, double target) noexcept
{
    constexpr double kArrived = 1.0e-9;
    return std::abs (value - target) <= kArrived * std::abs (target) ? target : value;
}

// Per-sample one-pole gain glide in double precision.
struct GainRamp
{
    double current = 1.0, target = 1.0, coefficient = 0.0;

    void prepare (double sampleRate, double timeConstantSeconds, double startGain) noexcept
    {
        coefficient = std::exp (-1.0 / (timeConstantSeconds * sampleRate));
        current = target = startGain;
    }

    void apply (float* left, float* right, int n) noexcept
    {
        if (current == target)
        {
            if (target != 1.0)
                for (int i = 0; i < n; ++i)
                {
                    left[i] = (float) (left[i] * target);
                    right[i] = (float) (right[i] * target);
                }
            return;
        }

        double g = current;
        for (int i = 0; i < n; ++i)
        {
            g = (g - target) * coefficient + target;
            left[i] = (float) (left[i] * g);
            right[i] = (float) (right[i] * g);
        }
        current = settle (g, target);
    }
};

inline double dbToGain (double db) noexcept
{
    return std::pow (10.0, db / 20.0);
}

} // namespace vl
