#include "builder/BeatLevels.h"

#include "dsp/CompEnvelope.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace vl::solver
{

BeatLevels BeatLevels::fromEnvelope (
    const float* table, double beatSeconds, double rippleDepth, double rippleHz, double rmsSeconds, double meanPower)
{
    constexpr int kSegment = 10; // steps of the envelope's 10 ms maxima
    const int steps = std::max (kSegment, (int)std::lround (beatSeconds / kStepSeconds));
    const double m = std::clamp (rippleDepth, 0.0, 0.95);
    const double w = 2.0 * 3.141592653589793 * rippleHz * kStepSeconds;
    std::vector<double> power ((size_t)steps);
    const double cw = std::cos (w), sw = std::sin (w);
    double cosine = 1.0, sine = 0.0;
    for (int start = 0; start < steps; start += kSegment)
    {
        // The segment's top: the table at the segment's middle, loudest first.
        const double q = 20.0 * (1.0 - std::min (start + kSegment / 2, steps - 1) / (double)steps);
        const int index = std::min ((int)q, 19);
        const double top = std::pow (10.0, (table[index] + (table[index + 1] - table[index]) * (q - index)) / 10.0);
        for (int i = start; i < std::min (start + kSegment, steps); ++i)
        {
            power[(size_t)i] = top * (1.0 + m * cosine) / (1.0 + m);
            const double next = cosine * cw - sine * sw; // the ripple's phase turns by w a step
            sine = sine * cw + cosine * sw;
            cosine = next;
        }
    }

    const double extra = rmsSeconds - 0.002;
    if (extra > 0.0) // cyclic: the beat repeats, so the second pass is the settled one
    {
        const double c = 1.0 - std::exp (-kStepSeconds / extra);
        double ms = 0.0;
        for (int pass = 0; pass < 2; ++pass)
            for (auto& p : power)
            {
                ms += (p - ms) * c;
                if (pass == 1)
                    p = ms;
            }
    }

    double sum = 0.0;
    for (double p : power)
        sum += p;
    const double scale = std::max (meanPower, 1.0e-24) / std::max (sum / steps, 1.0e-24);
    BeatLevels b;
    b.db.resize ((size_t)steps);
    for (int i = 0; i < steps; ++i)
        b.db[(size_t)i] = (float)dsp::powerToDb (std::max (power[(size_t)i] * scale, 1.0e-24));
    return b;
}

namespace
{
// The compressor over the beat, beat after beat from `state` until it starts each
// beat where it started the last (the beat repeats): the average reduction over
// that beat. `state` is left at the settled start of the beat.
double settledReduction (
    const BeatLevels& levels, const CompressorLaw& law, dsp::CompEnvelope& state, std::vector<float>* perStep)
{
    const int steps = (int)levels.db.size ();
    if (steps == 0)
        return 0.0;
    state.setTimes (1.0 / BeatLevels::kStepSeconds, law.attackMs, law.releaseMs, law.autoRelease, 1.0);
    state.setRatio (law.ratio);
    state.threshold = law.thresholdDb;
    state.knee = law.kneeDb;

    constexpr int kMostBeats = 24;
    constexpr double kSettled = 0.02; // dB
    double sum = 0.0;
    for (int beat = 0; beat < kMostBeats; ++beat)
    {
        const double env = state.env, slow = state.slow;
        sum = 0.0;
        for (int i = 0; i < steps; ++i)
            sum += std::min (law.rangeDb, state.smooth (levels.db[(size_t)i]));
        const bool settled = std::abs (state.env - env) < kSettled && std::abs (state.slow - slow) < kSettled;
        if (settled || beat == kMostBeats - 1)
        {
            state.env = env;
            state.slow = slow;
            break;
        }
    }
    if (perStep != nullptr)
    {
        auto replay = state;
        perStep->resize ((size_t)steps);
        for (int i = 0; i < steps; ++i)
            (*perStep)[(size_t)i] = (float)std::min (law.rangeDb, replay.smooth (levels.db[(size_t)i]));
    }
    return sum / steps;
}
} // namespace

double beatReduction (const BeatLevels& levels, const CompressorLaw& law, std::vector<float>* perStep)
{
    dsp::CompEnvelope state;
    return settledReduction (levels, law, state, perStep);
}

double thresholdFor (const BeatLevels& levels, CompressorLaw law, double aim, double lo, double hi, double resolution)
{
    // Each trial starts where the last one settled: neighbouring thresholds
    // settle alike, so few beats are needed.
    dsp::CompEnvelope state;
    const auto excess = [&] (double threshold)
    {
        law.thresholdDb = threshold;
        return settledReduction (levels, law, state, nullptr) - aim;
    };
    // Illinois false position: the reduction falls smoothly as the threshold rises.
    double fLo = excess (lo), fHi = excess (hi);
    if (fLo <= 0.0)
        return lo;
    if (fHi >= 0.0)
        return hi;
    int side = 0;
    for (int i = 0; i < 30 && hi - lo > resolution; ++i)
    {
        const double t = (lo * fHi - hi * fLo) / (fHi - fLo);
        const double f = excess (t);
        if (std::abs (f) < 0.01)
            return t;
        if (f > 0.0)
        {
            lo = t;
            fLo = f;
            if (side == 1)
                fHi *= 0.5;
            side = 1;
        }
        else
        {
            hi = t;
            fHi = f;
            if (side == -1)
                fLo *= 0.5;
            side = -1;
        }
    }
    return 0.5 * (lo + hi);
}

} // namespace vl::solver
