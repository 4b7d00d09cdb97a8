#include "core/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
constexpr double kAbsoluteGate = -70.0;

void flushTiny (dsp::BiquadPairState& s) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (std::abs (s.s1[ch]) < 1.0e-25)
            s.s1[ch] = 0.0;
        if (std::abs (s.s2[ch]) < 1.0e-25)
            s.s2[ch] = 0.0;
    }
}

// Power 10^((centre + 0.691) / 10) of each histogram bin, so the gating sums
// work in the same units as the block powers.
const std::array<double, LoudnessMeter::kHistogramBins>& binPowers() noexcept
{
    static const auto table = [] {
        std::array<double, LoudnessMeter::kHistogramBins> t {};
        for (int i = 0; i < LoudnessMeter::kHistogramBins; ++i)
            t[(size_t) i] = std::pow (10.0, (LoudnessMeter::binCentre (i) + 0.691) / 10.0);
        return t;
    }();
    return table;
}

using Counts = std::array<uint32_t, LoudnessMeter::kHistogramBins>;

// Count and power sum of the bins whose centre lies above gate.
struct GatedSum
{
    double count = 0.0;
    double power = 0.0;
};

GatedSum gatedSum (const Counts& counts, double gate) noexcept
{
    const auto& powers = binPowers();
    GatedSum s;
    for (int i = 0; i < LoudnessMeter::kHistogramBins; ++i)
    {
        if (counts[(size_t) i] == 0 || LoudnessMeter::binCentre (i) <= gate)
            continue;
        s.count += counts[(size_t) i];
        s.power += powers[(size_t) i] * counts[(size_t) i];
    }
    return s;
}
} // namespace

LoudnessMeter::LoudnessMeter() noexcept
{
    prepare (48000.0);
}

// BS.1770 K-weighting re-derived for any rate: the pre-filter shelf and the RLB
// high-pass as bilinear designs from the analog constants of the 48 kHz filter.
void LoudnessMeter::designKWeighting (double sampleRate, dsp::Biquad& shelfOut, dsp::Biquad& highPassOut) noexcept
{
    {
        constexpr double piF0 = 5284.078578647628; // pi * 1681.974450955533 Hz
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double q = 0.7071752369554196;
        const double k = std::tan (piF0 / sampleRate);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        shelfOut.b0 = (vh + vb * k / q + k * k) / a0;
        shelfOut.b1 = 2.0 * (k * k - vh) / a0;
        shelfOut.b2 = (vh - vb * k / q + k * k) / a0;
        shelfOut.a1 = 2.0 * (k * k - 1.0) / a0;
        shelfOut.a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        constexpr double piF0 = 119.8061151453059; // pi * 38.13547087602444 Hz
        const double q = 0.5003270373238773;
        const double k = std::tan (piF0 / sampleRate);
        const double a0 = 1.0 + k / q + k * k;
        highPassOut.b0 = 1.0;
        highPassOut.b1 = -2.0;
        highPassOut.b2 = 1.0;
        highPassOut.a1 = 2.0 * (k * k - 1.0) / a0;
        highPassOut.a2 = (1.0 - k / q + k * k) / a0;
    }
}

void LoudnessMeter::prepare (double sampleRate) noexcept
{
    designKWeighting (sampleRate, shelf, highPass);
    blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));

    shelfState.reset();
    highPassState.reset();
    blockSum = 0.0;
    blockCount = 0;
    ring.fill (0.0);
    ringWrite = 0;
    ringFill = 0;
    clear (momentaryHistogram);
    clear (shortTermHistogram);
    momentary.store (kNoReading, std::memory_order_relaxed);
    shortTerm.store (kNoReading, std::memory_order_relaxed);
}

void LoudnessMeter::process (const float* left, const float* right, int numSamples) noexcept
{
    const auto sh = shelf;
    const auto hp = highPass;
    auto shelfLanes = shelfState;
    auto highPassLanes = highPassState;
    double sum = blockSum;
    int count = blockCount;

    // Runs up to the next block end, so the sample loop has no branch.
    for (int i = 0; i < numSamples;)
    {
        const int run = std::min (numSamples - i, blockLength - count);
        for (const int end = i + run; i < end; ++i)
        {
            const double x[2] = { (double) left[i], (double) right[i] };
            double shelved[2], y[2];
            shelfLanes.process (sh, x, shelved);
            highPassLanes.process (hp, shelved, y);
            sum += y[0] * y[0] + y[1] * y[1];
        }
        count += run;

        if (count >= blockLength)
        {
            blockSum = sum;
            closeBlock();
            sum = 0.0;
            count = 0;

            // In silence the states decay towards denormals, which are very slow
            // to compute; 1e-25 is 500 dB down, and one block cannot decay from
            // there into the denormal range.
            flushTiny (shelfLanes);
            flushTiny (highPassLanes);
        }
    }

    shelfState = shelfLanes;
    highPassState = highPassLanes;
    blockSum = sum;
    blockCount = count;
}

void LoudnessMeter::closeBlock() noexcept
{
    ring[(size_t) ringWrite] = blockSum / blockLength;
    ringWrite = (ringWrite + 1) % kRingBlocks;
    ringFill = std::min (ringFill + 1, kRingBlocks);

    if (ringFill < kMomentaryBlocks)
        return;

    // Mean of the newest `blocks` powers, walking back from the write index.
    auto meanOfLast = [this] (int blocks) {
        double s = 0.0;
        for (int b = 1; b <= blocks; ++b)
            s += ring[(size_t) ((ringWrite - b + kRingBlocks) % kRingBlocks)];
        return s / blocks;
    };

    const float m = loudnessOfPower (meanOfLast (kMomentaryBlocks));
    momentary.store (m, std::memory_order_relaxed);
    if (m > kAbsoluteGate)
        momentaryHistogram[(size_t) binOf (m)].fetch_add (1, std::memory_order_relaxed);

    // Before 3 s the short-term reading covers every block so far, but only
    // complete 3 s windows enter the loudness-range histogram.
    const float s = loudnessOfPower (meanOfLast (ringFill));
    shortTerm.store (s, std::memory_order_relaxed);
    if (ringFill == kRingBlocks && s > kAbsoluteGate)
        shortTermHistogram[(size_t) binOf (s)].fetch_add (1, std::memory_order_relaxed);
}

float LoudnessMeter::loudnessOfPower (double power) noexcept
{
    return power > 1.0e-20 ? (float) (-0.691 + 10.0 * std::log10 (power)) : kNoReading;
}

int LoudnessMeter::binOf (float lufs) noexcept
{
    return std::clamp ((int) std::floor (((double) lufs + 80.0) * 10.0), 0, kHistogramBins - 1);
}

void LoudnessMeter::clear (Histogram& h) noexcept
{
    for (auto& c : h)
        c.store (0, std::memory_order_relaxed);
}

void LoudnessMeter::clearHistograms() noexcept
{
    clear (momentaryHistogram);
    clear (shortTermHistogram);
}

namespace
{
Counts snapshot (const std::array<std::atomic<uint32_t>, LoudnessMeter::kHistogramBins>& h) noexcept
{
    Counts c {};
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = h[i].load (std::memory_order_relaxed);
    return c;
}
} // namespace

// BS.1770-4 gating: absolute gate -70 LUFS, relative gate 10 LU below the
// ungated level, both applied to the histogram bin centres.
float LoudnessMeter::integrated() const noexcept
{
    const auto counts = snapshot (momentaryHistogram);
    const auto ungated = gatedSum (counts, kAbsoluteGate);
    if (ungated.count <= 0.0)
        return kNoReading;

    const double relativeGate = loudnessOfPower (ungated.power / ungated.count) - 10.0;
    const auto gated = gatedSum (counts, std::max (relativeGate, kAbsoluteGate));
    return gated.count > 0.0 ? loudnessOfPower (gated.power / gated.count) : kNoReading;
}

// EBU Tech 3342: short-term values gated at -70 LUFS and 20 LU below their
// power mean; the range is the 10th to 95th percentile spread.
float LoudnessMeter::loudnessRange() const noexcept
{
    const auto counts = snapshot (shortTermHistogram);
    const auto ungated = gatedSum (counts, kAbsoluteGate);
    if (ungated.count <= 9.0)
        return 0.0f;

    const double gate = std::max ((double) loudnessOfPower (ungated.power / ungated.count) - 20.0, kAbsoluteGate);
    const double n = gatedSum (counts, gate).count;
    if (n <= 9.0)
        return 0.0f;

    auto percentileOf = [&] (double q) {
        const double target = std::ceil (n * q);
        double running = 0.0;
        for (int i = 0; i < kHistogramBins; ++i)
        {
            if (binCentre (i) <= gate)
                continue;
            running += counts[(size_t) i];
            if (running >= target)
                return binCentre (i);
        }
        return binCentre (kHistogramBins - 1);
    };

    return (float) (percentileOf (0.95) - percentileOf (0.10));
}

} // namespace vl
