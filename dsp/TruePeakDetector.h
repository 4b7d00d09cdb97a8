#pragma once

#include "dsp/TruePeakKernel.h"

#include <array>
#include <cstddef>
#include <vector>

namespace vl::dsp
{

// The finishing limiter's ear for inter-sample peaks. Each interval between two
// samples gets the largest of three readings:
// - the four points of a 4x polyphase interpolator of 64 taps per phase (a
//   Kaiser-windowed sinc, beta 8, flat to 0.45 of the rate; phase 0 is the
//   sample itself), the largest refined by the sinusoid (or, near DC, the
//   parabola) through it and its neighbours;
// - the same interpolator evaluated where that fit puts the peak, to 1/64 of a
//   sample: close to the signal's real peak where it lies between two points;
// - the four points of the true-peak meters' own BS.1770 interpolator, which
//   can read higher where it rounds off high frequencies that were pulling the
//   peak down: so the meters never read more than the limiter heard.
// Stereo: both channels' largest. Floats throughout (the readings differ from
// the meters' doubles by parts in 1e7, which the limiter's margin covers).
class TruePeakDetector
{
public:
    static constexpr int kPhases = 4;
    static constexpr int kTaps = 64;
    // Fractional positions per sample at which the interpolator can be evaluated.
    static constexpr int kFinePhases = 64;
    // Input samples between a sample entering and its interval's peak coming out.
    static constexpr int kDelay = kTaps / 2;
    // Interval m (from sample m to m + 1) depends on samples m - kReach ... m + 1 + kReach.
    static constexpr int kReach = kTaps / 2 - 1;

    // Designs the interpolators and sizes the buffers for blocks of up to
    // maxBlockSize samples; then reset(). Allocates.
    void prepare (int maxBlockSize);
    // Silence before the next sample.
    void reset() noexcept;

    // peaks[i] = the estimated largest magnitude, either channel, between input
    // samples i - kDelay and i - kDelay + 1 (i counting from this call's first).
    // Intervals that cannot reach `floor` may read less (0 where not even
    // interpolated). n <= the prepared block size. Never allocates.
    void process (const float* left, const float* right, int n, float floor, float* peaks) noexcept;

    // The fit through the largest of an interval's 4x points: before = the point
    // a quarter sample before points[0] (the sample), points[1...3] the
    // interpolated ones, after = the next sample; magnitudes (>= 0). `offset`
    // receives where the fit puts the peak, in samples from points[0]
    // (-0.125 ... 0.875). Exposed for tests.
    static float intervalPeak (float before, const float* points, float after, float& offset) noexcept;

    // The interpolator's value at `offset` samples after the sample kDelay
    // before `newest` (offset in -1 ... 1), from the window ending at newest[0].
    float evaluate (const float* newest, float offset) const noexcept;

private:
    // Sub-blocks go uninterpolated when their inputs cannot reach the floor.
    static constexpr int kSubBlock = 32;
    // Samples are computed eight at a time (two SSE registers per output).
    static constexpr int kLanes = 8;
    static constexpr int kOutputs = (kSubBlock + 1 + kLanes - 1) / kLanes * kLanes;

    void interpolate (const float* x) noexcept;

    // fine[q]: the taps for the position q / kFinePhases after the sample kDelay
    // back, oldest input first; each normalised to unity gain at DC. Every 16th
    // is a phase of the 4x interpolator.
    struct alignas (16) Taps : std::array<float, kTaps>
    {
    };
    std::vector<Taps> fine;
    // The 4x phases 1...3 of `fine`, and the meters' kernel (phase p at (p + 0.5) / 4
    // after the sample 8 before the window's newest), each tap four times over
    // for the SSE loop.
    using Broadcast = std::array<float, 4>;
    alignas (16) std::array<std::array<Broadcast, kTaps>, kPhases - 1> broadcast {};
    alignas (16) std::array<std::array<Broadcast, truepeak::kTapsPerPhase>, kPhases> meterBroadcast {};
    float gainBound = 1.0f; // no reading exceeds the window's largest input times this

    // Each channel: the last kTaps inputs, then the block, then room for a
    // sub-block's windows to read past its end (their results go unused).
    std::array<std::vector<float>, 2> history;
    // For the windows ending at x[-1] ... x[kOutputs - 2]: the 4x interpolator's
    // phases 1...3 (index 0 unused) and the meters' four.
    std::array<std::array<float, kOutputs>, kPhases> phase {};
    std::array<std::array<float, kOutputs>, kPhases> meter {};
};

} // namespace vl::dsp
