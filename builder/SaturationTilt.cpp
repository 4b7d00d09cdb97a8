#include "builder/ChainSolver.h"

#include "dsp/Saturation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

// Building without the capture: how the saturation moves the balance.
namespace vl::solver
{

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr int kQuadrature = 32; // points over one cycle of a sine into the curve
constexpr int kHarmonics = 8; // the highest harmonic followed

// The fundamental's gain and each harmonic's power, both relative to the input,
// of a sine of amplitude u through the curve with the drive divided back out.
struct SineThrough
{
    double gain = 1.0;
    std::array<double, kHarmonics + 1> power {}; // [n]: harmonic n, from 2
};

SineThrough sineThrough (int type, double u)
{
    SineThrough out;
    if (u < 1.0e-6)
        return out;
    std::array<std::complex<double>, kHarmonics + 1> c {};
    for (int k = 0; k < kQuadrature; ++k)
    {
        const double theta = 2.0 * kPi * (k + 0.5) / kQuadrature;
        const double y = dsp::Saturation::shape (type, u * std::sin (theta));
        for (int n = 1; n <= kHarmonics; ++n)
            c[(size_t)n] += y * std::polar (1.0, -n * theta);
    }
    const double scale = 2.0 / (kQuadrature * u);
    out.gain = -(c[1] * scale).imag ();
    for (int n = 2; n <= kHarmonics; ++n)
        out.power[(size_t)n] = std::norm (c[(size_t)n] * scale);
    return out;
}

// sineThrough of one curve on a grid of amplitudes 1e-3 ... 1e2 (even in log),
// read between its points: the model asks for it thousands of times.
class CurveTable
{
public:
    explicit CurveTable (int type)
    {
        for (size_t i = 0; i < kPoints; ++i)
            points[i] = sineThrough (type, std::pow (10.0, kLowest + (double)i / kPerDecade));
    }

    // The gain (amplitude) and harmonic powers at amplitude u.
    SineThrough at (double u) const
    {
        if (u <= std::pow (10.0, kLowest))
            return SineThrough {};
        const double x = std::min ((std::log10 (u) - kLowest) * kPerDecade, (double)(kPoints - 1));
        const auto i = std::min ((size_t)x, kPoints - 2);
        const double w = x - (double)i;
        SineThrough out;
        out.gain = points[i].gain * (1.0 - w) + points[i + 1].gain * w;
        for (size_t n = 2; n <= kHarmonics; ++n)
            out.power[n] = points[i].power[n] * (1.0 - w) + points[i + 1].power[n] * w;
        return out;
    }

private:
    static constexpr double kLowest = -3.0, kPerDecade = 16.0;
    static constexpr size_t kPoints = 81;
    std::array<SineThrough, kPoints> points {};
};
} // namespace

// The mix drives the curve as one signal, moment by moment as loud as its peak
// envelope goes: every band above the clean-below split loses what the curve
// takes off their sum, the band below it stays clean. The harmonics come from
// each band as hard as the emphasis drives it against the rest, an octave, a
// fifth and so on up, and lose the emphasis there again. Both are averaged over
// the envelope's percentiles, each weighted by its power. Mix and trim apply to
// the driven part; the head bump follows it.
Bands saturationTiltDb (const ParamSet& v, const Bands& levelsDb, const float* envelope, double sampleRate)
{
    const CurveTable curve (v.sa_type);
    const double drive = 0.5 * amplitudeOf (v.sa_drive);
    const double mix = std::clamp (v.sa_mix / 100.0, 0.0, 1.0);
    const double trim = amplitudeOf (v.sa_trim);
    const double cleanBelow = std::max (20.0f, v.sa_x);
    Bands emphasis {}, low {}, high {};
    double driven = 0.0, weighted = 0.0;
    for (int b = 0; b < kNumBands; ++b)
    {
        const double f = centre (b);
        low[(size_t)b] = std::sqrt (lr4LowPower (f, cleanBelow));
        high[(size_t)b] = std::sqrt (lr4HighPower (f, cleanBelow));
        emphasis[(size_t)b] = dsp::Saturation::driveEmphasisDb (v.sa_type, v.sa_tone, f, sampleRate);
        const double p = powerOf (levelsDb[(size_t)b] + emphasis[(size_t)b]) * high[(size_t)b] * high[(size_t)b];
        driven += p;
        weighted += p * emphasis[(size_t)b];
    }
    const double peak = drive * std::sqrt (driven), meanEmphasis = driven > 0.0 ? weighted / driven : 0.0;

    // The envelope's percentiles as fractions of its top, with their weights.
    std::array<double, kEnvelopePercentiles> scale {}, weight {};
    double total = 0.0;
    for (int q = 0; q < kEnvelopePercentiles; ++q)
    {
        scale[(size_t)q] = amplitudeOf (envelope[q] - envelope[kEnvelopePercentiles - 1]);
        weight[(size_t)q] = scale[(size_t)q] * scale[(size_t)q];
        total += weight[(size_t)q];
    }
    for (auto& w : weight)
        w /= std::max (total, 1.0e-30);

    Bands before {}, after {};
    for (int b = 0; b < kNumBands; ++b)
    {
        const double f = centre (b), p = powerOf (levelsDb[(size_t)b]), lo = low[(size_t)b], hi = high[(size_t)b];
        const double bump = amplitudeOf (dsp::Saturation::headBumpDb (v.sa_type, f, sampleRate));
        const double harder = amplitudeOf (emphasis[(size_t)b] - meanEmphasis);
        before[(size_t)b] += p;
        for (size_t q = 0; q < kEnvelopePercentiles; ++q)
        {
            const double u = peak * scale[q] * hi;
            const double gain = (mix * curve.at (u).gain + 1.0 - mix) * trim * bump;
            after[(size_t)b] += weight[q] * p * (lo + hi * gain) * (lo + hi * gain);
            const auto harmonics = curve.at (u * harder);
            const double g = mix * trim * hi;
            for (int n = 2; n <= kHarmonics; ++n)
            {
                const int to = b + (int)std::lround (3.0 * std::log2 ((double)n));
                if (to < kNumBands)
                    after[(size_t)to] += weight[q] * p * harmonics.power[(size_t)n] * g * g
                        * powerOf (emphasis[(size_t)b] - emphasis[(size_t)to]);
            }
        }
    }
    Bands tilt {};
    for (size_t b = 0; b < kNumBands; ++b)
        tilt[b] = 10.0 * std::log10 (std::max (after[b], 1.0e-30) / std::max (before[b], 1.0e-30));
    return tilt;
}

} // namespace vl::solver
