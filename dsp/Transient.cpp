#include "dsp/Transient.h"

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

double ratioDb (double a, double b) noexcept { return 20.0 * std::log10 (a / b); }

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
double Transient::Band::tick (double l, double r, double attack, double sustainAmount, const Transient& t) noexcept
{
    ms += (std::max (l * l, r * r) - ms) * msCoef;
    const double x = std::sqrt (2.0 * ms) + kLevelFloor; // peak of the equivalent sine

    double c = x > fast ? t.coefA : t.coefB;
    fast = (1.0 - c) * x + c * fast;
    c = x > slow ? t.coefC : t.coefB;
    slow = (1.0 - c) * x + c * slow;
    c = x > sustain ? t.coefA : t.coefD;
    sustain = (1.0 - c) * x + c * sustain;

    // Level differences in dB, taken as ratios (one logarithm each) and only for amounts in use.
    double target = 0.0;
    if (x > kSilence)
    {
        const double f = std::max (fast, kEnvFloor);
        if (attack != 0.0)
            target += 0.8 * attack * std::max (ratioDb (f, std::max (slow, kEnvFloor)), 0.0);
        if (sustainAmount != 0.0)
            target += 0.6 * sustainAmount * std::max (ratioDb (std::max (sustain, kEnvFloor), f), 0.0);
        target = std::clamp (target, kMaxCutDb, kMaxBoostDb);
    }
    gainDb += (target - gainDb) * t.gainCoef;

    if (std::abs (gainDb) > std::abs (windowPeakDb))
        windowPeakDb = gainDb;

    return gainDb == 0.0 ? 1.0 : std::exp (gainDb * kLn10Over20);
}

void Transient::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    latency = (int) std::lround (kLookAheadSeconds * sampleRate);
    windowLength = std::max (1, (int) (kWindowSeconds * sampleRate));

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
    splitL.reset();
    splitR.reset();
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

    for (int i = 0; i < numSamples; ++i)
    {
        if (controlPos == 0 && std::abs (splitGlide.current - splitGlide.target) >= kFreqTolerance)
        {
            splitGlide.step();
            splitCoeffs = lr4Coefficients (std::exp (splitGlide.current), sampleRate);
        }
        controlPos = controlPos + 1 == kControlBlock ? 0 : controlPos + 1;

        double lowL, highL, lowR, highR;
        splitL.split (splitCoeffs, left[i], lowL, highL);
        splitR.split (splitCoeffs, right[i], lowR, highR);

        const double gLow = lo.tick (lowL, lowR, aLow, sLow, *this);
        const double gHigh = hi.tick (highL, highR, aHigh, sHigh, *this);

        // Look-ahead: the audio is delayed while the gain is computed from the undelayed bands.
        left[i] = (float) (lo.delayL.push ((float) lowL) * gLow + hi.delayL.push ((float) highL) * gHigh);
        right[i] = (float) (lo.delayR.push ((float) lowR) * gLow + hi.delayR.push ((float) highR) * gHigh);

        if (++windowCount >= windowLength)
        {
            lowGainHistory.push ((float) lo.windowPeakDb);
            highGainHistory.push ((float) hi.windowPeakDb);
            lo.windowPeakDb = hi.windowPeakDb = 0.0;
            windowCount = 0;
        }
    }

    const double shown = std::abs (lo.gainDb) > std::abs (hi.gainDb) ? lo.gainDb : hi.gainDb;
    readout.store ((float) shown, std::memory_order_relaxed);
}

} // namespace vl::dsp
