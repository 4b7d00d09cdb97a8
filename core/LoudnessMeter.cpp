/*
 * Measures the loudness of a stereo stream. Samples pass through a shelf and then a high-pass, and
 * their squared output is summed until a 100 ms block closes. Closing a block puts its mean power
 * in a ring, publishes the momentary and short-term readings from that ring and counts them in two
 * histograms. Integrated loudness and loudness range are worked out on request from copies of
 * those histograms. prepare() must run again when the sample rate changes, since the filters and
 * the block length both depend on it.
 */
#include "core/LoudnessMeter.h"

#include "core/LoudnessGating.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
void zeroTinyStates (dsp::BiquadPairState& s) noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (std::abs (s.s1[ch]) < 1.0e-25)
            s.s1[ch] = 0.0;
        if (std::abs (s.s2[ch]) < 1.0e-25)
            s.s2[ch] = 0.0;
    }
}
} // namespace

void KWeighting::prepare (double sampleRate) noexcept
{
    LoudnessMeter::designKWeighting (sampleRate, shelf, highPass);
    shelfState.reset();
    highPassState.reset();
}

namespace
{
// Runs `energyOf` (sample index, coefficients, states -> filtered energy) over n
// samples with the coefficients and states held in locals.
template <typename EnergyOf>
void accumulateWith (KWeighting& k, int numSamples, double& sum, EnergyOf&& energyOf) noexcept
{
    const auto sh = k.shelf;
    const auto hp = k.highPass;
    auto shelfLanes = k.shelfState;
    auto highPassLanes = k.highPassState;
    // Starting from the caller's sum keeps the additions in one sequence, so a stretch fed in two
    // calls adds up just as it would in one.
    double s = sum;
    for (int i = 0; i < numSamples; ++i)
        s += energyOf (i, sh, hp, shelfLanes, highPassLanes);
    // The states are the filters' memory: without this write-back the next run would start from
    // old values and break the signal at the seam.
    k.shelfState = shelfLanes;
    k.highPassState = highPassLanes;
    sum = s;
}
} // namespace

void KWeighting::accumulate (const float* left, const float* right, int numSamples, double& sum) noexcept
{
    accumulateWith (*this, numSamples, sum, [left, right] (int i, const auto& sh, const auto& hp, auto& shelfLanes, auto& highPassLanes) {
        const double x[2] = { (double) left[i], (double) right[i] };
        double shelved[2], y[2];
        shelfLanes.process (sh, x, shelved);
        highPassLanes.process (hp, shelved, y);
        // The channel powers are added, not averaged, so the same signal in both channels reads
        // about 3 dB above one channel alone.
        return y[0] * y[0] + y[1] * y[1];
    });
}

void KWeighting::accumulate (const float* mono, int numSamples, double& sum) noexcept
{
    accumulateWith (*this, numSamples, sum, [mono] (int i, const auto& sh, const auto& hp, auto& shelfLanes, auto& highPassLanes) {
        const double y = highPassLanes.processFirst (hp, shelfLanes.processFirst (sh, (double) mono[i]));
        return y * y;
    });
}

void KWeighting::flushTiny() noexcept
{
    zeroTinyStates (shelfState);
    zeroTinyStates (highPassState);
}

namespace
{
// Power 10^((centre + 0.691) / 10) of each histogram bin, so the gating sums
// work in the same units as the block powers.
const std::array<double, LoudnessMeter::kHistogramBins>& binPowers() noexcept
{
    static const auto table = [] {
        std::array<double, LoudnessMeter::kHistogramBins> t {};
        // For example, bin 570 has its centre at -22.95 LUFS, which gives 10^(-2.2259), or about
        // 0.00594.
        for (int i = 0; i < LoudnessMeter::kHistogramBins; ++i)
            t[(size_t) i] = std::pow (10.0, (LoudnessMeter::binCentre (i) + 0.691) / 10.0);
        return t;
    }();
    return table;
}

using Counts = std::array<uint32_t, LoudnessMeter::kHistogramBins>;

// Count and power sum of the bins whose centre lies above gate.
gating::Sum gatedSum (const Counts& counts, double gate) noexcept
{
    const auto& powers = binPowers();
    gating::Sum s;
    for (int i = 0; i < LoudnessMeter::kHistogramBins; ++i)
    {
        // A bin counts whole or not at all, by its centre: at a gate of -70, bin 99 (-70.05) is
        // out and bin 100 (-69.95) is in.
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
    // The histograms have no initialiser of their own, so this call gives them their zeros, along
    // with a working filter until the real rate is known.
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
        // tan() pre-warps the corner, so the bilinear design puts it at the same frequency at any
        // rate well above twice that corner.
        const double k = std::tan (piF0 / sampleRate);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        // These terms give a gain of 1 at 0 Hz and of vh, about 1.585 or +4 dB, at half the sample
        // rate.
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
        // The numerator is not divided by a0, so the gain at half the sample rate is a0 itself:
        // about 1.005 at 48 kHz, or 0.04 dB.
        highPassOut.b0 = 1.0;
        highPassOut.b1 = -2.0;
        highPassOut.b2 = 1.0;
        highPassOut.a1 = 2.0 * (k * k - 1.0) / a0;
        highPassOut.a2 = (1.0 - k / q + k * k) / a0;
    }
}

void LoudnessMeter::prepare (double sampleRate) noexcept
{
    kWeighting.prepare (sampleRate);
    // At least one sample: with a length of 0 the loop in process() would get runs of 0 and not
    // advance.
    blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));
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
    // Runs up to the next block end, so the sample loop has no branch.
    for (int i = 0; i < numSamples;)
    {
        // With 4700 of 4800 samples gathered and 512 arriving, the first run is 100 samples, which
        // closes the block, and the second is 412.
        const int run = std::min (numSamples - i, blockLength - blockCount);
        kWeighting.accumulate (left + i, right + i, run, blockSum);
        i += run;
        blockCount += run;

        if (blockCount >= blockLength)
        {
            closeBlock();
            blockSum = 0.0;
            blockCount = 0;
            kWeighting.flushTiny();
        }
    }
}

void LoudnessMeter::closeBlock() noexcept
{
    ring[(size_t) ringWrite] = blockSum / blockLength;
    // After this step ringWrite points at the oldest block once the ring is full, and the newest
    // lies just behind it.
    ringWrite = (ringWrite + 1) % kRingBlocks;
    ringFill = std::min (ringFill + 1, kRingBlocks);

    // Until four blocks exist both readings stay at the -100 set by prepare().
    if (ringFill < kMomentaryBlocks)
        return;

    // Mean of the newest `blocks` powers, walking back from the write index.
    auto meanOfLast = [this] (int blocks) {
        double s = 0.0;
        // Adding kRingBlocks keeps the index from going negative: with ringWrite at 0, b = 1 gives
        // slot 29.
        for (int b = 1; b <= blocks; ++b)
            s += ring[(size_t) ((ringWrite - b + kRingBlocks) % kRingBlocks)];
        return s / blocks;
    };

    const float m = loudnessOfPower (meanOfLast (kMomentaryBlocks));
    momentary.store (m, std::memory_order_relaxed);
    // The absolute gate is applied on entry. The increment is one atomic step, so a clear from
    // another thread cannot be undone by an old count written back.
    if (m > gating::kAbsoluteGate)
        momentaryHistogram[(size_t) binOf (m)].fetch_add (1, std::memory_order_relaxed);

    // Before 3 s the short-term reading covers every block so far, but only
    // complete 3 s windows enter the loudness-range histogram.
    const float s = loudnessOfPower (meanOfLast (ringFill));
    shortTerm.store (s, std::memory_order_relaxed);
    if (ringFill == kRingBlocks && s > gating::kAbsoluteGate)
        shortTermHistogram[(size_t) binOf (s)].fetch_add (1, std::memory_order_relaxed);
}

float LoudnessMeter::loudnessOfPower (double power) noexcept
{
    // Zero power never reaches the logarithm, and a NaN fails the comparison and also yields
    // kNoReading.
    return power > 1.0e-20 ? (float) (-0.691 + 10.0 * std::log10 (power)) : kNoReading;
}

int LoudnessMeter::binOf (float lufs) noexcept
{
    // -23.0 LUFS gives 57.0 * 10, bin 570. Values below -80 land in bin 0 and those above +10 in
    // the last bin.
    return std::clamp ((int) std::floor (((double) lufs + 80.0) * 10.0), 0, kHistogramBins - 1);
}

void LoudnessMeter::clear (Histogram& h) noexcept
{
    for (auto& c : h)
        c.store (0, std::memory_order_relaxed);
}

void LoudnessMeter::clearHistograms() noexcept
{
    // The ring is kept, so the first windows counted after a restart can still cover up to 3 s of
    // earlier sound.
    clear (momentaryHistogram);
    clear (shortTermHistogram);
}

namespace
{
// The gates go over the counts more than once while the audio thread may be adding to them; a copy
// gives each pass the same numbers.
Counts snapshot (const std::array<std::atomic<uint32_t>, LoudnessMeter::kHistogramBins>& h) noexcept
{
    Counts c {};
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = h[i].load (std::memory_order_relaxed);
    return c;
}
} // namespace

// Both gates on the histogram bin centres.
float LoudnessMeter::integrated() const noexcept
{
    const auto counts = snapshot (momentaryHistogram);
    return gating::integratedLoudness ([&counts] (double gate) { return gatedSum (counts, gate); });
}

// EBU Tech 3342: the 10th to 95th percentile spread of the gated short-term values.
float LoudnessMeter::loudnessRange() const noexcept
{
    const auto counts = snapshot (shortTermHistogram);
    double gate = 0.0, n = 0.0;
    if (! gating::rangeGate ([&counts] (double g) { return gatedSum (counts, g); }, gate, n))
        return 0.0f;

    auto percentileOf = [&] (double q) {
        // With 20 passing values the targets are the 19th for 0.95 and the 2nd for 0.10. More than
        // 9 values pass here, so the target is at least 1 and an empty bin cannot meet it at the
        // start.
        const double target = std::ceil (n * q);
        double running = 0.0;
        for (int i = 0; i < kHistogramBins; ++i)
        {
            // This must be the same test as in gatedSum(), because n was counted with it; the
            // running count then ends at n, and the target is reached inside the loop.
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
