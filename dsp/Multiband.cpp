#include "dsp/Multiband.h"

#include "dsp/Avx2.h"
#include "dsp/FastMath.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
constexpr double kDbToNeper = 0.11512925464970228;      // ln(10) / 20
constexpr double kBandRmsMs[] = { 15.0, 5.0, 2.0 };    // detector averaging: longer where periods are longer
constexpr double kKneeDb = 6.0;
constexpr double kBelowKneeDb = -1000.0; // stands for any level under a band's knee
constexpr double kCrossoverTolerance = 1.0e-5;          // ln(Hz): a 0.001 % move is settled
constexpr double kChangeTolerance = 1.0e-9;
constexpr double kWindowSeconds = 0.03;
constexpr double kAverageWeight = 0.01;                 // per window, about 3 s to follow a change

const MultibandBandSettings& bandSettings (const MultibandSettings& s, int band) noexcept
{
    return band == 0 ? s.low : (band == 1 ? s.mid : s.high);
}

// Crossover 1 never closer than an octave below crossover 2; 1 Hz keeps the logarithm finite.
double crossover1Ln (const MultibandSettings& s) noexcept
{
    // With mb_x1 at 4000 and mb_x2 at 5000 the lower crossover lands at 2500 Hz. The floor of 1 is
    // applied last, so it wins over the octave rule.
    return std::log (std::max (1.0, std::min (0.5 * (double) s.mb_x2, (double) s.mb_x1)));
}

double crossover2Ln (const MultibandSettings& s) noexcept
{
    return std::log (std::max (1.0, (double) s.mb_x2));
}
} // namespace

void Multiband::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    avx2 = cpuHasAvx2();
    x1Ln.setCoefficient (controlGlideCoefficient (sampleRate));
    x2Ln.setCoefficient (controlGlideCoefficient (sampleRate));
    for (auto& b : bands)
        b.gainDb.setCoefficient (sampleGlideCoefficient (sampleRate));
    reset();
}

// Reads the glides' current values, not their targets, so it has to follow every snap or step. The
// glides run in ln(Hz), which makes equal steps equal frequency ratios.
void Multiband::designCrossovers() noexcept
{
    x1Coef = lr4Coefficients (std::exp (x1Ln.current), sampleRate);
    x2Coef = lr4Coefficients (std::exp (x2Ln.current), sampleRate);
}

void Multiband::reset()
{
    channels.reset();

    x1Ln.snapTo (crossover1Ln (settings));
    x2Ln.snapTo (crossover2Ln (settings));
    designCrossovers();
    // Zero makes the next processed sample open a fresh control block.
    controlSamplesLeft = 0;

    for (int b = 0; b < kNumBands; ++b)
    {
        auto& band = bands[(size_t) b];
        band.envelope.reset();
        // No attack or release time is negative, so -1 forces setTimes() on the next process()
        // call.
        band.lastAttackMs = band.lastReleaseMs = -1.0;
        band.gainDb.snapTo (bandSettings (settings, b).g);
        band.windowReduction = band.windowSquare = band.windowSum = 0.0;
        bandReductionDb[(size_t) b].store (0.0f, std::memory_order_relaxed);
        bandPeakDb[(size_t) b].store (-100.0f, std::memory_order_relaxed);
        bandAverageDb[(size_t) b].store (0.0f, std::memory_order_relaxed);
    }
    windowCount = 0;
    readout.store (0.0f, std::memory_order_relaxed);
}

// Mean reduction in dB over all samples counted so far; reset() leaves both totals running. A bad
// band index or an empty count gives 0.
float Multiband::averageReduction (int band) const noexcept
{
    if (band < 0 || band >= kNumBands || sampleCount <= 0)
        return 0.0f;
    return (float) (reductionSum[(size_t) band] / (double) sampleCount);
}

void Multiband::process (float* left, float* right, int numSamples)
{
    run (left, right, left, right, numSamples);
}

void Multiband::measure (const float* left, const float* right, int numSamples) noexcept
{
    run (left, right, nullptr, nullptr, numSamples);
}

Multiband::Levels Multiband::detectLevels (const float* left, const float* right, int numSamples)
{
    Levels levels;
    for (auto& band : levels.db)
        band.resize ((size_t) std::max (0, numSamples));
    run (left, right, nullptr, nullptr, numSamples, &levels);
    return levels;
}

void Multiband::measureLevels (const Levels& levels) noexcept
{
    applySettings (settings);
    const auto n = levels.db[0].size();
    for (int b = 0; b < kNumBands; ++b)
    {
        CompEnvelope envelope = bands[(size_t) b].envelope;
        const double* db = levels.db[(size_t) b].data();
        double sum = reductionSum[(size_t) b];
        for (size_t i = 0; i < n; ++i)
            sum += envelope.smooth (db[i]);
        reductionSum[(size_t) b] = sum;
        bands[(size_t) b].envelope = envelope;
    }
    sampleCount += (std::int64_t) n;
}

void Multiband::applySettings (const MultibandSettings& s) noexcept
{
    for (int b = 0; b < kNumBands; ++b)
    {
        const auto& bs = bandSettings (s, b);
        auto& band = bands[(size_t) b];
        if (std::abs (bs.att - band.lastAttackMs) > kChangeTolerance || std::abs (bs.rel - band.lastReleaseMs) > kChangeTolerance)
        {
            band.envelope.setTimes (sampleRate, bs.att, bs.rel, false, kBandRmsMs[b]);
            band.lastAttackMs = bs.att;
            band.lastReleaseMs = bs.rel;
        }
        band.envelope.threshold = bs.thr;
        band.envelope.setRatio (bs.rat);
        band.envelope.knee = kKneeDb;
        band.gainDb.setTarget (bs.g);
    }
    x1Ln.setTarget (crossover1Ln (s));
    x2Ln.setTarget (crossover2Ln (s));
}

void Multiband::run (const float* inL, const float* inR, float* outL, float* outR, int numSamples, Levels* levels) noexcept
{
    if (numSamples <= 0)
    {
        float largest = 0.0f;
        for (const auto& r : bandReductionDb)
            largest = std::max (largest, r.load (std::memory_order_relaxed));
        readout.store (-largest, std::memory_order_relaxed);
        return;
    }

    const MultibandSettings s = settings;
    applySettings (s);

    // The detector power under which a band's level lies below its knee (thr - 3 dB),
    // with a margin of 4e-6 dB so the logarithm's rounding cannot take it into the knee.
    double kneeStartPower[kNumBands];
    for (int b = 0; b < kNumBands; ++b)
        kneeStartPower[b] = std::pow (10.0, (bandSettings (s, b).thr - 0.5 * kKneeDb) / 10.0) * (1.0 - 1.0e-6);

    // Hot state in locals, written back after the loop.
    auto ch = channels;
    auto bd = bands;
    auto sums = reductionSum;

    int i = 0;
    while (i < numSamples)
    {
        // Control blocks run on across calls, so the call length never changes the output.
        if (controlSamplesLeft == 0)
        {
            if (std::abs (x1Ln.current - x1Ln.target) >= kCrossoverTolerance
                || std::abs (x2Ln.current - x2Ln.target) >= kCrossoverTolerance)
            {
                x1Ln.step();
                x2Ln.step();
                designCrossovers();
            }
            controlSamplesLeft = kControlBlock;
        }
        const int end = i + std::min (numSamples - i, controlSamplesLeft);
        controlSamplesLeft -= end - i;
        const SvfCoefficients c1 = x1Coef, c2 = x2Coef;
        const int n = end - i;

        // In passes over the control block: the splits, then per band the detector
        // and gain (whose logarithms and exponentials run as vectorised loops),
        // then the band sum in band order.
        // The splits in two passes (split 1, then split 2 and the all-pass), so the
        // processor overlaps the samples of each instead of waiting on one cascade.
        double band[kNumBands][2][kControlBlock];
        double split1Low[kControlBlock][2], split1High[kControlBlock][2];
        for (int j = 0; j < n; ++j)
        {
            const double x[2] = { inL[i + j], inR[i + j] };
            ch.split1.split (c1, x, split1Low[j], split1High[j]);
        }
        for (int j = 0; j < n; ++j)
        {
            double low[2], mid[2], high[2];
            ch.split2.split (c2, split1High[j], mid, high);
            ch.lowAllPass.process (c2, split1Low[j], low);
            for (int c = 0; c < 2; ++c)
            {
                band[0][c][j] = low[c];
                band[1][c][j] = mid[c];
                band[2][c][j] = high[c];
            }
        }

        // The bands' recursions are independent: stepping all bands in one loop
        // lets the processor overlap them.
        double reduction[kNumBands][kControlBlock], gain[kNumBands][kControlBlock];
        for (int j = 0; j < n; ++j)
            for (int b = 0; b < kNumBands; ++b)
                reduction[b][j] = bd[(size_t) b].envelope.detect (band[b][0][j], band[b][1][j]);
        // A band whose level stays under the knee for the whole block is not reduced:
        // its logarithms are skipped (any level under the knee gives the same 0 dB).
        for (int b = 0; b < kNumBands; ++b)
        {
            double loudest = 0.0;
            for (int j = 0; j < n; ++j)
                loudest = std::max (loudest, reduction[b][j]);
            if (loudest < kneeStartPower[b] && levels == nullptr)
                std::fill (reduction[b], reduction[b] + n, kBelowKneeDb);
            else
                powersToDb (reduction[b], n, avx2);
        }
        if (levels != nullptr)
        {
            for (int b = 0; b < kNumBands; ++b)
                std::copy (reduction[b], reduction[b] + n, levels->db[(size_t) b].data() + i);
            i = end;
            continue;
        }
        // Band gains at their targets are constants (no per-sample dependency).
        bool gainArrived[kNumBands];
        for (int b = 0; b < kNumBands; ++b)
            gainArrived[b] = bd[(size_t) b].gainDb.hasArrived();
        for (int j = 0; j < n; ++j)
        {
            for (int b = 0; b < kNumBands; ++b)
            {
                auto& st = bd[(size_t) b];
                const double l = band[b][0][j], r = band[b][1][j];
                const double red = st.envelope.smooth (reduction[b][j]);
                const double gainDb = gainArrived[b] ? st.gainDb.target : st.gainDb.step();
                gain[b][j] = (gainDb - red) * kDbToNeper;
                sums[(size_t) b] += red;
                st.windowSum += red;
                st.windowReduction = std::max (st.windowReduction, red);
                st.windowSquare = std::max (st.windowSquare, std::max (l * l, r * r));
            }
        }

        if (outL != nullptr)
        {
            double sumL[kControlBlock] = {}, sumR[kControlBlock] = {};
            for (int b = 0; b < kNumBands; ++b)
            {
                exponentials (gain[b], n, 1.0, avx2);
                for (int j = 0; j < n; ++j)
                {
                    sumL[j] += band[b][0][j] * gain[b][j];
                    sumR[j] += band[b][1][j] * gain[b][j];
                }
            }
            for (int j = 0; j < n; ++j)
            {
                outL[i + j] = (float) sumL[j];
                outR[i + j] = (float) sumR[j];
            }
        }
        i = end;
    }

    channels = ch;
    bands = bd;
    reductionSum = sums;
    sampleCount += numSamples;

    // Readout windows close on call boundaries, after at least 30 ms.
    windowCount += numSamples;
    if (windowCount >= (int) (kWindowSeconds * sampleRate))
    {
        double largest = 0.0;
        for (int b = 0; b < kNumBands; ++b)
        {
            auto& st = bands[(size_t) b];
            const auto k = (size_t) b;
            bandReductionDb[k].store ((float) st.windowReduction, std::memory_order_relaxed);
            bandPeakDb[k].store ((float) (10.0 * std::log10 (std::max (1.0e-24, st.windowSquare))), std::memory_order_relaxed);
            const double old = bandAverageDb[k].load (std::memory_order_relaxed);
            const double mean = st.windowSum / std::max (windowCount, 1);
            bandAverageDb[k].store ((float) (old + kAverageWeight * (mean - old)), std::memory_order_relaxed);
            largest = std::max (largest, st.windowReduction);
            st.windowReduction = st.windowSquare = st.windowSum = 0.0;
        }
        readout.store ((float) -largest, std::memory_order_relaxed);
        windowCount = 0;
    }
}

} // namespace vl::dsp
