#include "dsp/TruePeakDetector.h"

#include "dsp/WindowedSinc.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
constexpr double kBeta = 8.0;
constexpr int kFineStep = TruePeakDetector::kFinePhases / TruePeakDetector::kPhases;
// A sinusoid below the Nyquist frequency rises at most 1/cos(pi/8) above the
// larger of two 4x points; a little more covers the interpolator's ripple.
constexpr float kMaxRise = 1.09f;
// Below this angle between 4x points the parabola is as good as the sinusoid
// (0.0003 dB at the limit) and better conditioned.
constexpr float kParabolaCosine = 0.98f;
// Above this angle (pi/4, the Nyquist frequency) the points are no sinusoid.
constexpr float kSinusoidCosine = 0.70f;
} // namespace

void TruePeakDetector::prepare (int maxBlockSize)
{
    // The windowed sinc centred kDelay samples back, at 64 positions per sample.
    fine.assign ((size_t) kFinePhases, {});
    gainBound = 1.0f;
    for (int q = 0; q < kFinePhases; ++q)
    {
        std::array<double, kTaps> h {};
        double sum = 0.0;
        for (int t = 0; t < kTaps; ++t)
        {
            const double x = t - kDelay + (double) q / kFinePhases;
            h[(size_t) t] = sinc (x) * kaiser (x / kDelay, kBeta);
            sum += h[(size_t) t];
        }
        double absSum = 0.0;
        for (int t = 0; t < kTaps; ++t)
        {
            const auto tap = (float) (h[(size_t) t] / sum);
            fine[(size_t) q][(size_t) (kTaps - 1 - t)] = tap;
            absSum += std::abs ((double) tap);
        }
        gainBound = std::max (gainBound, (float) absSum);
    }

    for (int p = 1; p < kPhases; ++p)
        for (int t = 0; t < kTaps; ++t)
            broadcast[(size_t) p - 1][(size_t) t].fill (fine[(size_t) (p * kFineStep)][(size_t) (kTaps - 1 - t)]);
    const auto& meterKernel = truepeak::interpolatorTaps();
    for (int p = 0; p < kPhases; ++p)
        for (int t = 0; t < truepeak::kTapsPerPhase; ++t)
            meterBroadcast[(size_t) p][(size_t) t].fill ((float) meterKernel[(size_t) t][(size_t) p]);
    gainBound = std::max (gainBound, (float) truepeak::interpolatorGainBound()) * 1.001f;

    for (auto& h : history)
        h.assign ((size_t) (kTaps + std::max (1, maxBlockSize) + kOutputs), 0.0f);
    reset();
}

void TruePeakDetector::reset() noexcept
{
    for (auto& h : history)
        std::fill (h.begin(), h.end(), 0.0f);
}

float TruePeakDetector::intervalPeak (float before, const float* points, float after, float& offset) noexcept
{
    const float q[6] = { before, points[0], points[1], points[2], points[3], after };
    int k = 1;
    for (int j = 2; j <= 4; ++j)
        if (q[j] > q[k])
            k = j;
    const float a = q[k - 1], b = q[k], c = q[k + 1];
    offset = 0.25f * (float) (k - 1);
    // A neighbour outside the interval that is larger: the peak is the next
    // interval's (or the last one's), which sees it as its own.
    if (! (b > 0.0f) || a > b || c > b)
        return b;

    // The parabola's vertex lies within half a step of b.
    const float bend = 2.0f * b - a - c;
    if (bend > 0.0f)
        offset += 0.125f * (c - a) / bend;

    // Around the top of a sinusoid of amplitude M, three points a quarter sample
    // apart at angle theta: a + c = 2 b cos(theta), and M^2 = b^2 + ((a - c) / (2 sin(theta)))^2.
    const float cosine = (a + c) / (2.0f * b);
    float top = b;
    if (cosine >= kParabolaCosine || cosine < kSinusoidCosine)
    {
        if (bend > 0.0f)
            top = b + (a - c) * (a - c) / (8.0f * bend);
    }
    else
    {
        const float d = a - c;
        top = std::sqrt (b * b + d * d / (4.0f * (1.0f - cosine * cosine)));
    }
    return std::clamp (top, b, b * kMaxRise);
}

float TruePeakDetector::evaluate (const float* newest, float offset) const noexcept
{
    int q = (int) std::lround (offset * kFinePhases);
    const int shift = q < 0 ? -1 : q >= kFinePhases ? 1 : 0;
    q -= shift * kFinePhases;
    const float* h = fine[(size_t) q].data();
    const float* x = newest + shift - (kTaps - 1);
#if VL_TRUE_PEAK_SSE2
    __m128 sum = _mm_setzero_ps();
    for (int t = 0; t < kTaps; t += 4)
        sum = _mm_add_ps (sum, _mm_mul_ps (_mm_load_ps (h + t), _mm_loadu_ps (x + t)));
    sum = _mm_add_ps (sum, _mm_movehl_ps (sum, sum));
    sum = _mm_add_ss (sum, _mm_shuffle_ps (sum, sum, 1));
    return _mm_cvtss_f32 (sum);
#else
    float lanes[4] = {};
    for (int t = 0; t < kTaps; ++t)
        lanes[t & 3] += h[t] * x[t];
    return (lanes[0] + lanes[2]) + (lanes[1] + lanes[3]);
#endif
}

// Both interpolators for the windows ending at x[j - 1], j = 0 ... kOutputs - 1,
// eight windows at a time with the sums held in registers across the taps.
// The plain loop gives the same sums in the same order where SSE is missing.
void TruePeakDetector::interpolate (const float* x) noexcept
{
    constexpr int kMeterLag = kDelay - truepeak::kTapsPerPhase / 2; // its window ends 8 after the interval
    for (int j0 = 0; j0 < kOutputs; j0 += kLanes)
    {
        const float* in = x + j0 - 1;
#if VL_TRUE_PEAK_SSE2
        __m128 y[3][2] = {};
        for (int t = 0; t < kTaps; ++t)
        {
            const __m128 lo = _mm_loadu_ps (in - t), hi = _mm_loadu_ps (in - t + 4);
            for (int p = 0; p < 3; ++p)
            {
                const __m128 c = _mm_load_ps (broadcast[(size_t) p][(size_t) t].data());
                y[p][0] = _mm_add_ps (y[p][0], _mm_mul_ps (c, lo));
                y[p][1] = _mm_add_ps (y[p][1], _mm_mul_ps (c, hi));
            }
        }
        __m128 m[kPhases][2] = {};
        for (int t = 0; t < truepeak::kTapsPerPhase; ++t)
        {
            const __m128 lo = _mm_loadu_ps (in - kMeterLag - t), hi = _mm_loadu_ps (in - kMeterLag - t + 4);
            for (int p = 0; p < kPhases; ++p)
            {
                const __m128 c = _mm_load_ps (meterBroadcast[(size_t) p][(size_t) t].data());
                m[p][0] = _mm_add_ps (m[p][0], _mm_mul_ps (c, lo));
                m[p][1] = _mm_add_ps (m[p][1], _mm_mul_ps (c, hi));
            }
        }
        for (int p = 0; p < 3; ++p)
        {
            _mm_storeu_ps (&phase[(size_t) p + 1][(size_t) j0], y[p][0]);
            _mm_storeu_ps (&phase[(size_t) p + 1][(size_t) j0 + 4], y[p][1]);
        }
        for (int p = 0; p < kPhases; ++p)
        {
            _mm_storeu_ps (&meter[(size_t) p][(size_t) j0], m[p][0]);
            _mm_storeu_ps (&meter[(size_t) p][(size_t) j0 + 4], m[p][1]);
        }
#else
        for (int k = 0; k < kLanes; ++k)
        {
            const auto j = (size_t) (j0 + k);
            for (int p = 1; p < kPhases; ++p)
            {
                float sum = 0.0f;
                for (int t = 0; t < kTaps; ++t)
                    sum += broadcast[(size_t) p - 1][(size_t) t][0] * in[k - t];
                phase[(size_t) p][j] = sum;
            }
            for (int p = 0; p < kPhases; ++p)
            {
                float sum = 0.0f;
                for (int t = 0; t < truepeak::kTapsPerPhase; ++t)
                    sum += meterBroadcast[(size_t) p][(size_t) t][0] * in[k - kMeterLag - t];
                meter[(size_t) p][j] = sum;
            }
        }
#endif
    }
}

void TruePeakDetector::process (const float* left, const float* right, int n, float floor, float* peaks) noexcept
{
    const float* in[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
        std::copy (in[ch], in[ch] + n, history[(size_t) ch].data() + kTaps);

    std::fill (peaks, peaks + n, 0.0f);
    for (int start = 0; start < n; start += kSubBlock)
    {
        const int count = std::min (kSubBlock, n - start);
        for (int ch = 0; ch < 2; ++ch)
        {
            // x[i] is input sample start + i; the windows reach kTaps back from x[-1].
            const float* x = history[(size_t) ch].data() + kTaps + start;
            float largest = 0.0f;
            for (int i = -kTaps; i < count; ++i)
                largest = std::max (largest, std::abs (x[i]));
            if (largest * gainBound * kMaxRise < floor)
                continue;

            interpolate (x);
            for (int i = 0; i < count; ++i)
            {
                const auto j = (size_t) i + 1;
                const float metered = std::max (std::max (std::abs (meter[0][j]), std::abs (meter[1][j])),
                                                std::max (std::abs (meter[2][j]), std::abs (meter[3][j])));
                const float points[4] = { std::abs (x[i - kDelay]), std::abs (phase[1][j]), std::abs (phase[2][j]), std::abs (phase[3][j]) };
                const float before = std::abs (phase[3][j - 1]), after = std::abs (x[i - kDelay + 1]);
                float estimate = std::max (std::max (points[0], points[1]), std::max (points[2], points[3]));
                // Only a peak that may need the limiter is worth refining.
                if (estimate * kMaxRise >= floor)
                {
                    float offset = 0.0f;
                    const float fitted = intervalPeak (before, points, after, offset);
                    estimate = std::max (fitted, std::abs (evaluate (x + i, offset)));
                }
                peaks[start + i] = std::max (peaks[start + i], std::max (estimate, metered));
            }
        }
    }

    for (auto& h : history)
        std::copy (h.begin() + n, h.begin() + n + kTaps, h.begin());
}

} // namespace vl::dsp
