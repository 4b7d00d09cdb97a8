#include "dsp/BusComp.h"

#include "dsp/Avx2.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace vl::dsp
{

namespace
{
constexpr double kDbToNeper = 0.11512925464970228; // ln(10) / 20
constexpr double kKneeDb[] = { 0.0, 6.0, 12.0 };     // Hard, Medium, Soft
constexpr double kNoteBeats[] = { 0.125, 0.25, 0.5, 1.0, 2.0 }; // 1/32 ... 1/2, a quarter note is one beat
constexpr double kRmsMs = 2.0;        // detector mean-square time constant
constexpr double kMinReleaseMs = 5.0; // keeps the gain from following the waveform
constexpr double kScQ = 0.7071;       // Butterworth side-chain high-pass
constexpr float kScOffHz = 20.5f;     // the lowest setting means "no side-chain filter"
constexpr double kChangeTolerance = 1.0e-9;
constexpr int kChunk = 64;            // samples per pass of the per-sample loops

// A negative range would turn reduction into boost.
double rangeOf (const vl::dsp::BusCompSettings& s) noexcept
{
    return std::max (0.0, (double) s.bc_rng);
}
} // namespace

void BusComp::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    avx2 = cpuHasAvx2();
    makeupDb.setCoefficient (sampleGlideCoefficient (sampleRate));
    mix.setCoefficient (sampleGlideCoefficient (sampleRate));
    rangeDb.setCoefficient (sampleGlideCoefficient (sampleRate));
    reset();
}

void BusComp::reset()
{
    envelope.reset();
    scLeft.reset();
    scRight.reset();
    lastAttackMs = lastReleaseMs = lastScHz = -1.0;
    lastReleaseMode = -1;

    makeupDb.snapTo (settings.bc_mk);
    mix.snapTo (settings.bc_mix / 100.0);
    rangeDb.snapTo (rangeOf (settings));

    windowCount = 0;
    windowReduction = windowSquare = 0.0;
    reductionSum = 0.0;
    sampleCount = 0;
    reductionHistory.clear();
    inputPeakDb.store (-100.0f, std::memory_order_relaxed);
    readout.store (0.0f, std::memory_order_relaxed);
}

double BusComp::releaseTimeMs (const BusCompSettings& s, double bpm) noexcept
{
    if (s.bc_relmode == 0)
        return s.bc_rel;
    if (s.bc_relmode == 1)
        return 0.0; // Auto: the envelope's own programme-dependent release

    const double beats = kNoteBeats[std::clamp (s.bc_relmode, 2, 6) - 2];
    // A host without a transport may report no usable tempo: fall back to the default.
    const double tempo = std::isfinite (bpm) ? std::clamp (bpm, 40.0, 250.0) : 120.0;
    return std::clamp (beats * 60000.0 / tempo, 20.0, 3000.0);
}

void BusComp::setGainComputer (CompEnvelope& e, const BusCompSettings& s) noexcept
{
    e.threshold = s.bc_thr;
    e.setRatio (s.bc_rat);
    e.knee = kKneeDb[std::clamp (s.bc_knee, 0, 2)];
}

double BusComp::staticReductionDb (const BusCompSettings& s, double levelDb) noexcept
{
    CompEnvelope e;
    setGainComputer (e, s);
    return std::min (std::max (0.0, (double) s.bc_rng), e.gainReduction (levelDb));
}

float BusComp::averageReduction() const noexcept
{
    return sampleCount > 0 ? (float) (reductionSum / (double) sampleCount) : 0.0f;
}

void BusComp::process (float* left, float* right, int numSamples)
{
    run (left, right, left, right, numSamples);
}

void BusComp::measure (const float* left, const float* right, int numSamples) noexcept
{
    run (left, right, nullptr, nullptr, numSamples);
}

void BusComp::run (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    if (numSamples <= 0)
    {
        readout.store (-0.0f, std::memory_order_relaxed);
        return;
    }

    const BusCompSettings s = settings;

    const double releaseMs = releaseTimeMs (s, s.bpm);
    if (std::abs (s.bc_att - lastAttackMs) > kChangeTolerance || std::abs (releaseMs - lastReleaseMs) > kChangeTolerance
        || s.bc_relmode != lastReleaseMode)
    {
        envelope.setTimes (sampleRate, s.bc_att, std::max (releaseMs, kMinReleaseMs), s.bc_relmode == 1, kRmsMs);
        lastAttackMs = s.bc_att;
        lastReleaseMs = releaseMs;
        lastReleaseMode = s.bc_relmode;
    }

    setGainComputer (envelope, s);

    const bool scOn = s.bc_sc > kScOffHz;
    if (scOn && std::abs (s.bc_sc - lastScHz) > kChangeTolerance)
    {
        scFilter = highPass2Matched (s.bc_sc, kScQ, sampleRate);
        lastScHz = s.bc_sc;
    }

    makeupDb.setTarget (s.bc_mk);
    mix.setTarget (s.bc_mix / 100.0);
    rangeDb.setTarget (rangeOf (s));
    const int windowLength = std::max (1, (int) (0.01 * sampleRate));

    // Hot state in locals, written back after the loop.
    CompEnvelope env = envelope;
    BiquadState scL = scLeft, scR = scRight;
    Smoother mk = makeupDb, wet = mix, range = rangeDb;
    const Biquad h = scFilter;
    double sum = reductionSum, applied = 0.0;

    // In chunks, each in passes: side chain, detector (its logarithms vectorised),
    // gain glides and readouts, then the gains (exponentials vectorised).
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        const float* const xL = inL + start;
        const float* const xR = inR + start;
        double l[kChunk], r[kChunk], reduction[kChunk], wetShare[kChunk];

        for (int i = 0; i < n; ++i)
        {
            l[i] = scOn ? scL.process (h, xL[i]) : xL[i];
            r[i] = scOn ? scR.process (h, xR[i]) : xR[i];
        }

        env.processBlock (l, r, reduction, n, avx2);

        // Glides at their targets are constants (no per-sample dependency).
        const bool makeupArrived = mk.hasArrived(), mixArrived = wet.hasArrived(), rangeArrived = range.hasArrived();
        for (int i = 0; i < n; ++i)
        {
            applied = std::min (rangeArrived ? range.target : range.step(), reduction[i]);
            const double makeup = makeupArrived ? mk.target : mk.step();
            wetShare[i] = mixArrived ? wet.target : wet.step();
            reduction[i] = (makeup - applied) * kDbToNeper; // now the wet gain in nepers

            sum += applied;
            windowReduction = std::max (windowReduction, applied);
            windowSquare = std::max (windowSquare, std::max (l[i] * l[i], r[i] * r[i]));
            if (++windowCount >= windowLength)
            {
                reductionHistory.push ((float) windowReduction);
                inputPeakDb.store ((float) (10.0 * std::log10 (std::max (1.0e-24, windowSquare))), std::memory_order_relaxed);
                windowReduction = windowSquare = 0.0;
                windowCount = 0;
            }
        }

        if (outL != nullptr)
            for (int i = 0; i < n; ++i)
            {
                const double m = wetShare[i];
                // The dry share is neither compressed nor made up: mix 0 passes the input untouched.
                const double gain = expBounded (reduction[i]) * m + (1.0 - m);
                outL[start + i] = (float) (xL[i] * gain);
                outR[start + i] = (float) (xR[i] * gain);
            }
    }

    envelope = env;
    scLeft = scL;
    scRight = scR;
    makeupDb = mk;
    mix = wet;
    rangeDb = range;
    reductionSum = sum;
    sampleCount += numSamples;
    readout.store ((float) -applied, std::memory_order_relaxed);
}

} // namespace vl::dsp
