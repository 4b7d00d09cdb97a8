#pragma once

#include "dsp/DelayLine.h"
#include "dsp/Filters.h"
#include "dsp/Lr4.h"
#include "dsp/Module.h"
#include "dsp/ModuleSettings.h"
#include "dsp/Smoother.h"

namespace vl::dsp
{

// Two-band transient shaper: attack and sustain gain per band from fast, slow and
// sustain envelopes, applied after 1.5 ms of look-ahead so the change lands on the hit.
class Transient final : public Module
{
public:
    TransientSettings settings;

    // Gain of the low / high band (dB, signed), the largest magnitude of each 10 ms.
    // Written by process(), read by the editor.
    ReadoutHistory lowGainHistory, highGainHistory;

    // Message or worker thread; may allocate.
    void prepare (double sampleRate, int maxBlockSize) override;
    // Clears splits, delay lines, envelopes, gains and histories; no split glide afterwards.
    void reset() override;
    // 1.5 ms rounded to the nearest sample; 64 before the first prepare().
    int getLatency() const override { return latency; }
    // In place, any n >= 0; no allocation, no lock. `readout` = the band gain (dB) of larger magnitude.
    void process (float* left, float* right, int numSamples) override;

    // Current band gains, dB (audio or worker thread only).
    double getLowGainDb() const noexcept { return bands[0].gainDb; }
    double getHighGainDb() const noexcept { return bands[1].gainDb; }

private:
    // A control block of one band's floored followers and whether it is above silence.
    struct Followers
    {
        double fast[kControlBlock], slow[kControlBlock], sustain[kControlBlock];
        bool loud[kControlBlock];
    };

    struct Band
    {
        double ms = 0.0, fast = 0.0, slow = 0.0, sustain = 0.0, gainDb = 0.0;
        double msCoef = 0.0;
        double windowPeakDb = 0.0; // signed gain of largest magnitude in the current 10 ms
        DelayLine delayL, delayR;

        void clear() noexcept;
        // One follower step from the band's level x (peak of the equivalent sine), stored at i.
        void follow (double x, const Transient& t, Followers& out, int i) noexcept;
        // Target gains (dB) of n samples of followers (with avx2, by the loops' AVX2 build).
        static void targets (const Followers& in, int n, double attack, double sustainAmount, double* target, bool avx2) noexcept;
        // One step of a band's gain smoothing towards target (dB), tracking the window's
        // signed peak; returns the gain in dB.
        static double smooth (double& gainDb, double& windowPeakDb, double target, double coefficient) noexcept
        {
            gainDb += (target - gainDb) * coefficient;
            if (std::abs (gainDb) > std::abs (windowPeakDb))
                windowPeakDb = gainDb;
            return gainDb;
        }
    };

    double sampleRate = 48000.0;
    int latency = 64;
    int windowLength = 480;
    bool avx2 = false; // run the vectorised loops' AVX2 builds

    // Envelope coefficients: A 0.5 ms rise, B 40 ms fall, C 15 ms rise, D 250 ms fall; gain smoothing 0.7 ms.
    double coefA = 0.0, coefB = 0.0, coefC = 0.0, coefD = 0.0, gainCoef = 0.0;
    SvfCoefficients splitCoeffs;

    Smoother splitGlide; // ln(Hz), stepped per control block
    int controlPos = 0;

    Lr4Stereo split; // left and right in lock step
    Band bands[2]; // low, high
    int windowCount = 0;
};

} // namespace vl::dsp
