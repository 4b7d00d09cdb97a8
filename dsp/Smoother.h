#pragma once

#include <cmath>

namespace vl::dsp
{

// One-pole glide: current = target + (current - target) * c.
struct Smoother
{
    double current = 0.0, target = 0.0, coefficient = 0.0;

    void setCoefficient (double c) noexcept { coefficient = c; }
    void setTarget (double t) noexcept { target = t; }
    // Jumps to v without a glide.
    void snapTo (double v) noexcept { current = target = v; }
    double step() noexcept { return current = target + (current - target) * coefficient; }
    // At the target exactly: every step() returns target, so callers may use it as a
    // constant (no per-sample dependency chain).
    bool hasArrived() const noexcept { return current == target; }
};

// Glides of frequency, gain and Q step once per control block.
constexpr int kControlBlock = 32;

// 30 ms time constant counted in control blocks.
inline double controlGlideCoefficient (double sampleRate) noexcept
{
    return std::exp (-1.0 / (0.03 * sampleRate / kControlBlock));
}

// 20 ms time constant for per-sample gain glides.
inline double sampleGlideCoefficient (double sampleRate) noexcept
{
    return std::exp (-1.0 / (0.02 * sampleRate));
}

} // namespace vl::dsp
