#include "dsp/Stereo.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
// A log-frequency glide closer than this to its target (0.001 %) counts as settled.
constexpr double kFreqTolerance = 1.0e-5;
constexpr double kMinMonoHz = 20.0;
// Crossover 1 stays at least this factor below crossover 2 so the mid band keeps a width.
constexpr double kMaxX1OverX2 = 0.6;
} // namespace

void Stereo::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    const double cFreq = controlGlideCoefficient (sampleRate);
    for (auto& g : freqGlide)
        g.setCoefficient (cFreq);
    const double cGain = sampleGlideCoefficient (sampleRate);
    widthLow.setCoefficient (cGain);
    widthMid.setCoefficient (cGain);
    widthHigh.setCoefficient (cGain);
    balance.setCoefficient (cGain);
    reset();
}

// Frequencies are floored at 1 Hz (the sections' own lower limit) so the logarithm stays finite.
double Stereo::monoTargetLog() const noexcept { return std::log (std::max ((double) settings.st_mono, kMinMonoHz)); }

double Stereo::x1TargetLog() const noexcept
{
    const double x1 = std::min ((double) settings.st_x1, kMaxX1OverX2 * (double) settings.st_x2);
    return std::log (std::max (x1, 1.0));
}

double Stereo::x2TargetLog() const noexcept { return std::log (std::max ((double) settings.st_x2, 1.0)); }

void Stereo::design (int which) noexcept
{
    coeffs[which] = lr4Coefficients (std::exp (freqGlide[which].current), sampleRate);
}

void Stereo::reset()
{
    for (auto* s : { &highAMid0, &highBMid1, &split1First, &split1Second, &split2First, &split2Second, &lowMid2 })
        s->reset();

    // Crossover 1 starts at its clamped value too, so nothing glides after a reset.
    freqGlide[0].snapTo (monoTargetLog());
    freqGlide[1].snapTo (x1TargetLog());
    freqGlide[2].snapTo (x2TargetLog());
    for (int i = 0; i < 3; ++i)
        design (i);

    widthLow.snapTo (settings.st_wl / 100.0);
    widthMid.snapTo (settings.st_wm / 100.0);
    widthHigh.snapTo (settings.st_wh / 100.0);
    balance.snapTo (settings.st_bal / 100.0);
    controlPos = 0;
}

// Mid/side with Linkwitz-Riley band splits (Linkwitz 1976; sections as Simper's
// trapezoidal SVF). Every LR4 output has the phase of one section's all-pass, so
// the side bands, re-summed, and the mid path through the same all-passes stay aligned.
void Stereo::process (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    freqGlide[0].setTarget (monoTargetLog());
    freqGlide[1].setTarget (x1TargetLog());
    freqGlide[2].setTarget (x2TargetLog());
    widthLow.setTarget (settings.st_wl / 100.0);
    widthMid.setTarget (settings.st_wm / 100.0);
    widthHigh.setTarget (settings.st_wh / 100.0);
    balance.setTarget (settings.st_bal / 100.0);

    // Widths and balance at their targets are constants (no per-sample dependency).
    const bool gainsArrived = widthLow.hasArrived() && widthMid.hasArrived() && widthHigh.hasArrived() && balance.hasArrived();
    // Coefficients as lane pairs: both lanes at mono-below, at crossover 1, at crossover
    // 2, and mono-below with crossover 1; rebuilt when a glide redesigns.
    SvfPairCoefficients mono, x1, x2, monoX1;
    const auto pairUp = [&]
    {
        mono = svfPairCoefficients (coeffs[0], coeffs[0]);
        x1 = svfPairCoefficients (coeffs[1], coeffs[1]);
        x2 = svfPairCoefficients (coeffs[2], coeffs[2]);
        monoX1 = svfPairCoefficients (coeffs[0], coeffs[1]);
    };
    pairUp();

    // In passes over pieces that end with the control blocks, two sections in series per
    // pass: the processor overlaps the samples of a pass, where one long per-sample
    // cascade of seven would make each sample wait for the one before.
    for (int start = 0; start < numSamples;)
    {
        if (controlPos == 0)
        {
            bool redesigned = false;
            for (int j = 0; j < 3; ++j)
            {
                if (std::abs (freqGlide[j].current - freqGlide[j].target) >= kFreqTolerance)
                {
                    freqGlide[j].step();
                    design (j);
                    redesigned = true;
                }
            }
            if (redesigned)
                pairUp();
        }
        const int n = std::min (numSamples - start, kControlBlock - controlPos);
        controlPos = (controlPos + n) % kControlBlock;
        float* const outL = left + start;
        float* const outR = right + start;
        start += n;

        // Side: high-pass at mono-below (two sections); mid: the all-pass at mono-below,
        // then at crossover 1.
        double side1[kControlBlock], mid1[kControlBlock];
        for (int i = 0; i < n; ++i)
        {
            const double l = outL[i], r = outR[i];
            const double mid = 0.5 * (l + r);
            const double side = 0.5 * (l - r);
            const SvfPairOutputs monoA = svfTickPair (mono, highAMid0, { side, mid });
            const SvfPairOutputs monoB = svfTickPair (monoX1, highBMid1, { monoA.high[0], monoA.allPass[1] });
            side1[i] = monoB.high[0];
            mid1[i] = monoB.allPass[1];
        }

        // Side crossover 1 as an Lr4: low-pass and high-pass cascades side by side.
        double lowBand[kControlBlock], rest[kControlBlock];
        for (int i = 0; i < n; ++i)
        {
            const SvfPairOutputs x1a = svfTickPair (x1, split1First, { side1[i], side1[i] });
            const SvfPairOutputs x1b = svfTickPair (x1, split1Second, { x1a.low[0], x1a.high[1] });
            lowBand[i] = x1b.low[0];
            rest[i] = x1b.high[1];
        }

        for (int i = 0; i < n; ++i)
        {
            // Side crossover 2 on crossover 1's high output, the same.
            const SvfPairOutputs x2a = svfTickPair (x2, split2First, { rest[i], rest[i] });
            const SvfPairOutputs x2b = svfTickPair (x2, split2Second, { x2a.low[0], x2a.high[1] });
            // Crossover 2's all-pass on the side low band and on the mid.
            const SvfPairOutputs ap = svfTickPair (x2, lowMid2, { lowBand[i], mid1[i] });

            const double low = ap.allPass[0], midBand = x2b.low[0], high = x2b.high[1];
            const double wl = gainsArrived ? widthLow.target : widthLow.step();
            const double wm = gainsArrived ? widthMid.target : widthMid.step();
            const double wh = gainsArrived ? widthHigh.target : widthHigh.step();
            const double sideOut = low * wl + midBand * wm + high * wh;
            const double midOut = ap.allPass[1];

            const double b = gainsArrived ? balance.target : balance.step();
            outL[i] = (float) (std::min (1.0, 1.0 - b) * (midOut + sideOut));
            outR[i] = (float) (std::min (1.0, 1.0 + b) * (midOut - sideOut));
        }
    }
}

} // namespace vl::dsp
