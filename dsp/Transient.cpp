#include "dsp/Transient.h"

#include "dsp/Avx2.h"
#include "dsp/FastMath.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
constexpr double kLookAheadSeconds = 0.0015;
constexpr double kWindowSeconds = 0.01;     // one history entry per 10 ms
constexpr double kFreqTolerance = 1.0e-5;   // ln(Hz): 0.001 %
constexpr double kSilence = 1.0e-5;         // level at or below which the gain returns to 0 dB
constexpr double kLevelFloor = 1.0e-9;      // keeps the envelopes off zero
constexpr double kMaxBoostDb = 12.0, kMaxCutDb = -18.0;
// Mean-square windows: long enough on the low band to smooth a kick's cycles, short on top.
constexpr double kLowRmsSeconds = 0.010, kHighRmsSeconds = 0.002;

constexpr double kEnvFloor = 1.0e-12;
constexpr double kLn10Over20 = 0.11512925464970228; // dB to natural log of amplitude

double ratioDb (double a, double b) noexcept { return amplitudeToDb (a / b); }

// Floored at 1 Hz, the sections' own lower limit, so the logarithm stays finite.
double splitLog (float freqHz) noexcept { return std::log (std::max ((double) freqHz, 1.0)); }
} // namespace

void Transient::Band::clear() noexcept
{
    ms = fast = slow = sustain = gainDb = 0.0;
    windowPeakDb = 0.0;
    delayL.clear();
    delayR.clear();
}

// Differential-envelope transient design: a fast minus a slow follower marks the
// onset (attack), a long-release follower minus the fast one marks the decay (sustain).
// One sample of the band's followers, stored at i for targets().
inline void Transient::Band::follow (double x, const Transient& t, Followers& out, int i) noexcept
{
    double c = x > fast ? t.coefA : t.coefB;
    fast = (1.0 - c) * x + c * fast;
    c = x > slow ? t.coefC : t.coefB;
    slow = (1.0 - c) * x + c * slow;
    c = x > sustain ? t.coefA : t.coefD;
    sustain = (1.0 - c) * x + c * sustain;

    out.fast[i] = std::max (fast, kEnvFloor);
    out.slow[i] = std::max (slow, kEnvFloor);
    out.sustain[i] = std::max (sustain, kEnvFloor);
    out.loud[i] = x > kSilence;
}

namespace
{
// Target gains in dB from n samples of followers, as loops the compiler vectorises;
// logarithms only for the amounts in use.
VL_ALWAYS_INLINE void targetsOf (const double* fast, const double* slow, const double* sustain, const bool* loud, int n,
                                 double attack, double sustainAmount, double* target) noexcept
{
    // Level differences in dB, taken as ratios (one logarithm each).
    for (int i = 0; i < n; ++i)
        target[i] = 0.0;
    if (attack != 0.0)
        for (int i = 0; i < n; ++i)
            target[i] += 0.8 * attack * std::max (ratioDb (fast[i], slow[i]), 0.0);
    if (sustainAmount != 0.0)
        for (int i = 0; i < n; ++i)
            target[i] += 0.6 * sustainAmount * std::max (ratioDb (sustain[i], fast[i]), 0.0);
    for (int i = 0; i < n; ++i)
        target[i] = loud[i] ? std::clamp (target[i], kMaxCutDb, kMaxBoostDb) : 0.0;
}

void targetsPlain (const double* fast, const double* slow, const double* sustain, const bool* loud, int n,
                   double attack, double sustainAmount, double* target) noexcept
{
    targetsOf (fast, slow, sustain, loud, n, attack, sustainAmount, target);
}

VL_AVX2_TARGET void targetsAvx2 (const double* fast, const double* slow, const double* sustain, const bool* loud, int n,
                                 double attack, double sustainAmount, double* target) noexcept
{
    targetsOf (fast, slow, sustain, loud, n, attack, sustainAmount, target);
}
} // namespace

void Transient::Band::targets (const Followers& in, int n, double attack, double sustainAmount, double* target, bool avx2) noexcept
{
    (avx2 ? targetsAvx2 : targetsPlain) (in.fast, in.slow, in.sustain, in.loud, n, attack, sustainAmount, target);
}

void Transient::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    latency = (int) std::lround (kLookAheadSeconds * sampleRate);
    windowLength = std::max (1, (int) (kWindowSeconds * sampleRate));
    avx2 = cpuHasAvx2();

    coefA = onePoleCoefficient (0.0005, sampleRate);
    coefB = onePoleCoefficient (0.040, sampleRate);
    coefC = onePoleCoefficient (0.015, sampleRate);
    coefD = onePoleCoefficient (0.25, sampleRate);
    gainCoef = 1.0 - onePoleCoefficient (0.0007, sampleRate);
    bands[0].msCoef = 1.0 - onePoleCoefficient (kLowRmsSeconds, sampleRate);
    bands[1].msCoef = 1.0 - onePoleCoefficient (kHighRmsSeconds, sampleRate);

    splitGlide.setCoefficient (controlGlideCoefficient (sampleRate));
    for (auto& b : bands)
    {
        b.delayL.prepare (latency);
        b.delayR.prepare (latency);
    }
    reset();
}

void Transient::reset()
{
    split.reset();
    for (auto& b : bands)
        b.clear();

    splitGlide.snapTo (splitLog (settings.tr_x));
    splitCoeffs = lr4Coefficients (std::exp (splitGlide.current), sampleRate);
    controlPos = 0;

    windowCount = 0;
    lowGainHistory.clear();
    highGainHistory.clear();
    readout.store (0.0f, std::memory_order_relaxed);
}

void Transient::process (float* left, float* right, int numSamples)
{
    const double aLow = settings.tr_la / 100.0, sLow = settings.tr_ls / 100.0;
    const double aHigh = settings.tr_ha / 100.0, sHigh = settings.tr_hs / 100.0;
    splitGlide.setTarget (splitLog (settings.tr_x));

    Band& lo = bands[0];
    Band& hi = bands[1];

    // In passes over pieces that end with the control blocks: splits, target gains,
    // gain smoothing and histories, gains (exponentials vectorised), output.
    for (int start = 0; start < numSamples;)
    {
        if (controlPos == 0 && std::abs (splitGlide.current - splitGlide.target) >= kFreqTolerance)
        {
            splitGlide.step();
            splitCoeffs = lr4Coefficients (std::exp (splitGlide.current), sampleRate);
        }
        const int n = std::min (numSamples - start, kControlBlock - controlPos);
        controlPos = (controlPos + n) % kControlBlock;
        float* const outL = left + start;
        float* const outR = right + start;
        start += n;

        // Passes: the split and both bands' mean squares, their levels (square roots,
        // vectorised), then both bands' followers in one loop, where their recursions overlap.
        double lowL[kControlBlock], highL[kControlBlock], lowR[kControlBlock], highR[kControlBlock];
        double levelLow[kControlBlock], levelHigh[kControlBlock];
        double msLow = lo.ms, msHigh = hi.ms;
        for (int i = 0; i < n; ++i)
        {
            const double x[2] = { outL[i], outR[i] };
            double low[2], high[2];
            split.split (splitCoeffs, x, low, high);
            lowL[i] = low[0];
            lowR[i] = low[1];
            highL[i] = high[0];
            highR[i] = high[1];
            msLow += (std::max (low[0] * low[0], low[1] * low[1]) - msLow) * lo.msCoef;
            msHigh += (std::max (high[0] * high[0], high[1] * high[1]) - msHigh) * hi.msCoef;
            levelLow[i] = msLow;
            levelHigh[i] = msHigh;
        }
        lo.ms = msLow;
        hi.ms = msHigh;
        for (int i = 0; i < n; ++i)
        {
            levelLow[i] = std::sqrt (2.0 * levelLow[i]) + kLevelFloor;
            levelHigh[i] = std::sqrt (2.0 * levelHigh[i]) + kLevelFloor;
        }
        Followers lowFollowers, highFollowers;
        for (int i = 0; i < n; ++i)
        {
            lo.follow (levelLow[i], *this, lowFollowers, i);
            hi.follow (levelHigh[i], *this, highFollowers, i);
        }

        double gLow[kControlBlock], gHigh[kControlBlock];
        Band::targets (lowFollowers, n, aLow, sLow, gLow, avx2);
        Band::targets (highFollowers, n, aHigh, sHigh, gHigh, avx2);

        // Gains and window peaks in locals (registers) across the history pushes.
        double gainLow = lo.gainDb, gainHigh = hi.gainDb, peakLow = lo.windowPeakDb, peakHigh = hi.windowPeakDb;
        for (int i = 0; i < n; ++i)
        {
            gLow[i] = Band::smooth (gainLow, peakLow, gLow[i], gainCoef);
            gHigh[i] = Band::smooth (gainHigh, peakHigh, gHigh[i], gainCoef);
            if (++windowCount >= windowLength)
            {
                lowGainHistory.push ((float) peakLow);
                highGainHistory.push ((float) peakHigh);
                peakLow = peakHigh = 0.0;
                windowCount = 0;
            }
        }
        lo.gainDb = gainLow;
        hi.gainDb = gainHigh;
        lo.windowPeakDb = peakLow;
        hi.windowPeakDb = peakHigh;

        // expBounded (0) is exactly 1: a band at 0 dB passes unchanged.
        exponentials (gLow, n, kLn10Over20, avx2);
        exponentials (gHigh, n, kLn10Over20, avx2);

        // Look-ahead: the audio is delayed while the gain is computed from the undelayed bands.
        float delayed[4][kControlBlock];
        for (int i = 0; i < n; ++i)
        {
            delayed[0][i] = (float) lowL[i];
            delayed[1][i] = (float) highL[i];
            delayed[2][i] = (float) lowR[i];
            delayed[3][i] = (float) highR[i];
        }
        lo.delayL.process (delayed[0], delayed[0], n);
        hi.delayL.process (delayed[1], delayed[1], n);
        lo.delayR.process (delayed[2], delayed[2], n);
        hi.delayR.process (delayed[3], delayed[3], n);
        for (int i = 0; i < n; ++i)
        {
            outL[i] = (float) (delayed[0][i] * gLow[i] + delayed[1][i] * gHigh[i]);
            outR[i] = (float) (delayed[2][i] * gLow[i] + delayed[3][i] * gHigh[i]);
        }
    }

    const double shown = std::abs (lo.gainDb) > std::abs (hi.gainDb) ? lo.gainDb : hi.gainDb;
    readout.store ((float) shown, std::memory_order_relaxed);
}

} // namespace vl::dsp
