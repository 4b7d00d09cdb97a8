#include "dsp/DynEq.h"

#include "dsp/Avx2.h"
#include "dsp/FastMath.h"
#include "dsp/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vl::dsp
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn10Over20 = 2.302585092994045684 / 20.0;
// A band switched off stops once its gain has released to within this of 0 dB.
constexpr double kOffGainDb = 0.01;
// Shelf detectors: second-order Butterworth at the band frequency.
constexpr double kDetectorQ = 0.7071;
// Glides of ln f and ln Q arrive (and stop redesigning) within this of their targets.
constexpr double kLogTolerance = 1.0e-6;
constexpr int kChunk = 64; // samples per pass of the band loops

enum Channel
{
    stereo = 0,
    mid = 1,
    side = 2
};

// Twice the mean square, so a sine of peak amplitude 1 reads 0 dB; floored for the logarithm.
double levelPower (double ms) noexcept
{
    return std::max (1.0e-24, 2.0 * ms);
}

double levelDb (double ms) noexcept
{
    return powerToDb (levelPower (ms));
}

// Soft knee 6 dB wide, then three quarters of the excess, limited by the range.
double targetGainDb (double level, double thresholdDb, double rangeDb) noexcept
{
    const double x = level - thresholdDb;
    const double over = x <= -3.0 ? 0.0 : x < 3.0 ? (x + 3.0) * (x + 3.0) / 12.0 : x;
    return rangeDb < 0.0 ? std::max (-0.75 * over, rangeDb) : std::min (0.75 * over, rangeDb);
}

int clampMode (int mode) noexcept
{
    return std::clamp (mode, 0, 2);
}
} // namespace

void DynEq::Band::clearSignal () noexcept
{
    states.gain.reset ();
    states.detector.reset ();
    ms = 0.0;
    gainDb = 0.0;
}

void DynEq::Band::setTargets (const DynEqBandSettings& s, double fs) noexcept
{
    logFreq.setTarget (std::log (std::clamp ((double)s.f, kMinFreqHz, kMaxFreqRatio * fs)));
    logQ.setTarget (std::log (std::max ((double)s.q, 0.01)));
}

void DynEq::Band::start (const DynEqBandSettings& s, double fs) noexcept
{
    clearSignal ();
    mode = clampMode (s.ms);
    setTargets (s, fs);
    logFreq.snapTo (logFreq.target);
    logQ.snapTo (logQ.target);
    design (s.type, fs);
}

void DynEq::Band::stepGlide () noexcept
{
    for (Smoother* glide : { &logFreq, &logQ })
        if (std::abs (glide->step () - glide->target) <= kLogTolerance)
            glide->snapTo (glide->target);
}

void DynEq::Band::design (int typeSetting, double fs) noexcept
{
    const int type = std::clamp (typeSetting, 0, 2);
    designedType = type;

    const double h = std::exp (logFreq.current);
    gainFilter = gainFilterDesign (type, h, std::exp (logQ.current), fs);
    hasDetectorFilter = type != dynBell;
    if (type == dynLowShelf)
        detectorFilter = lowPass2Matched (h, kDetectorQ, fs);
    else if (type == dynHighShelf)
        detectorFilter = highPass2Matched (h, kDetectorQ, fs);
    // About two and a half periods of the band frequency, 1 ms to 30 ms.
    msCoef = 1.0 - onePoleCoefficient (std::clamp (2.5 / h, 0.001, 0.03), fs);
}

Biquad DynEq::gainFilterDesign (int type, double freqHz, double q, double fs) noexcept
{
    const double h = std::clamp (freqHz, kMinFreqHz, kMaxFreqRatio * fs);
    switch (std::clamp (type, 0, 2))
    {
        case dynBell:
            // Exactly unity and in phase at the centre, so the band reaches its gain there.
            return bandPassCentred (h, std::max (q, 0.01), fs);
        case dynLowShelf:
            return lowPass1Matched (h, fs);
        default:
            return highPass1Matched (h, fs);
    }
}

double DynEq::bandResponseDb (const DynEqBandSettings& band, double gainDb, double freqHz, double fs) noexcept
{
    const Biquad h = gainFilterDesign (band.type, band.f, band.q, fs);
    const std::complex<double> z1 = std::polar (1.0, -2.0 * kPi * std::min (freqHz, 0.499 * fs) / fs);
    const auto response = (h.b0 + z1 * (h.b1 + z1 * h.b2)) / (1.0 + z1 * (h.a1 + z1 * h.a2));
    const double mixIn = std::pow (10.0, gainDb / 20.0) - 1.0;
    return 20.0 * std::log10 (std::max (1.0e-12, std::abs (1.0 + mixIn * response)));
}

void DynEq::Band::runOnGrid (
    const DynEqBandSettings& s, double fs, double* x0, double* x1, int numSamples, int gridPosition) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int position = (gridPosition + done) % kControlBlock;
        if (position == 0 && gliding ())
        {
            stepGlide ();
            design (s.type, fs);
        }
        // Settled, the rest runs in one go; gliding, up to the next block start.
        const int length = gliding () ? std::min (numSamples - done, kControlBlock - position) : numSamples - done;
        run (s, x0 + done, x1 + done, length);
        done += length;
    }
}

double DynEq::Band::detect (FilterStates& f, double l, double r, double& b0, double& b1) const noexcept
{
    if (mode == stereo)
    {
        const double x[2] = { l, r };
        double b[2], d[2];
        f.gain.process (gainFilter, x, b);
        if (hasDetectorFilter)
            f.detector.process (detectorFilter, x, d);
        else
            d[0] = b[0], d[1] = b[1];
        b0 = b[0];
        b1 = b[1];
        return std::max (d[0] * d[0], d[1] * d[1]);
    }
    const double v = mode == mid ? (l + r) * 0.5 : (l - r) * 0.5;
    b0 = f.gain.processFirst (gainFilter, v);
    b1 = 0.0;
    const double d = hasDetectorFilter ? f.detector.processFirst (detectorFilter, v) : b0;
    return d * d;
}

void DynEq::Band::run (const DynEqBandSettings& s, double* x0, double* x1, int numSamples) noexcept
{
    // Off, or leaving for another channel: the gain releases to 0 dB.
    const bool engaged = s.on && clampMode (s.ms) == mode;
    const bool cutting = s.rng < 0.0f;
    const double thresholdDb = s.thr, rangeDb = s.rng;
    // Up to the knee's lower edge the target is 0 dB: there the mean square is
    // compared directly (2 ms <= 10^((thr - 3) / 10)) and no logarithm is taken.
    const double kneeStartMs = 0.5 * std::pow (10.0, (thresholdDb - 3.0) / 10.0);
    double m = ms, g = gainDb;
    FilterStates f = states;

    // In chunks, each in passes: filters and detector, target gains (logarithms
    // vectorised), gain smoothing, band gains (exponentials vectorised), output.
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const int n = std::min (kChunk, numSamples - start);
        double* const y0 = x0 + start;
        double* const y1 = x1 + start;
        double b0[kChunk], b1[kChunk], level[kChunk], db[kChunk];

        double largest = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double detector = detect (f, y0[i], y1[i], b0[i], b1[i]);
            m += (detector - m) * msCoef;
            level[i] = m;
            db[i] = levelPower (m);
            largest = std::max (largest, m);
        }

        // The logarithms as their own (vectorised) loop, taken only for chunks that
        // reach the knee; below the knee's lower edge the target is 0 dB.
        const bool reachesKnee = engaged && largest > kneeStartMs;
        if (reachesKnee)
            powersToDb (db, n, avx2);

        // level becomes the band gain in dB.
        bool anyGain = false;
        for (int i = 0; i < n; ++i)
        {
            const double target = reachesKnee && level[i] > kneeStartMs ? targetGainDb (db[i], thresholdDb, rangeDb) : 0.0;
            // Attack while the gain moves away from 0 dB, release otherwise.
            const bool attack = cutting ? target < g : target > g;
            const double c = attack ? attCoef : relCoef;
            g = (1.0 - c) * target + c * g;
            level[i] = g;
            anyGain = anyGain || g != 0.0;
        }

        // level becomes the band's added share, 10^(g/20) - 1: exactly 0 at 0 dB.
        if (anyGain)
        {
            exponentials (level, n, kLn10Over20, avx2);
            for (int i = 0; i < n; ++i)
                level[i] -= 1.0;
        }

        for (int i = 0; i < n; ++i)
        {
            const double l = y0[i], r = y1[i], k = level[i];
            if (mode == stereo)
            {
                y0[i] = l + k * b0[i];
                y1[i] = r + k * b1[i];
            }
            else
            {
                const double midValue = mode == mid ? (l + r) * 0.5 + k * b0[i] : (l + r) * 0.5;
                const double sideValue = mode == side ? (l - r) * 0.5 + k * b0[i] : (l - r) * 0.5;
                y0[i] = midValue + sideValue;
                y1[i] = midValue - sideValue;
            }
        }
    }
    ms = m;
    gainDb = g;
    states = f;
}

void DynEq::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    for (auto& band : bands)
    {
        band.avx2 = cpuHasAvx2();
        band.logFreq.setCoefficient (controlGlideCoefficient (sampleRate));
        band.logQ.setCoefficient (controlGlideCoefficient (sampleRate));
    }
    reset ();
}

void DynEq::reset ()
{
    for (size_t i = 0; i < bands.size (); ++i)
    {
        Band& band = bands[i];
        band.clearSignal ();
        band.active = false;
        bandGainDb[i].store (0.0f, std::memory_order_relaxed);
    }
    groupPosition = 0;
}

void DynEq::process (float* left, float* right, int numSamples)
{
    if (numSamples > 0)
    {
        const DynEqSettings s = settings;

        bool anyActive = false;
        for (size_t b = 0; b < bands.size (); ++b)
        {
            Band& band = bands[b];
            const DynEqBandSettings& bs = s.bands[b];
            if (bs.on && !band.active)
            {
                band.active = true;
                band.start (bs, sampleRate);
            }
            if (!band.active)
                continue;
            anyActive = true;
            // Frequency and Q glide towards the settings from the next control block on;
            // a type change takes effect at once.
            band.setTargets (bs, sampleRate);
            if (std::clamp (bs.type, 0, 2) != band.designedType)
                band.design (bs.type, sampleRate);
            band.attCoef = onePoleCoefficient (bs.att / 1000.0, sampleRate);
            band.relCoef = onePoleCoefficient (bs.rel / 1000.0, sampleRate);
        }

        if (anyActive)
        {
            for (int done = 0; done < numSamples;)
            {
                const int length = std::min (numSamples - done, kScratchSize);
                double* x0 = scratchLeft.data ();
                double* x1 = scratchRight.data ();
                std::copy (left + done, left + done + length, x0);
                std::copy (right + done, right + done + length, x1);
                for (size_t b = 0; b < bands.size (); ++b)
                    if (bands[b].active)
                        bands[b].runOnGrid (s.bands[b], sampleRate, x0, x1, length, groupPosition);
                for (int i = 0; i < length; ++i)
                {
                    left[done + i] = (float)x0[i];
                    right[done + i] = (float)x1[i];
                }
                groupPosition = (groupPosition + length) % kControlBlock;
                done += length;
            }
        }
        else
        {
            groupPosition = (groupPosition + numSamples) % kControlBlock;
        }

        for (size_t b = 0; b < bands.size (); ++b)
        {
            Band& band = bands[b];
            const bool released = std::abs (band.gainDb) < kOffGainDb;
            if (band.active && !s.bands[b].on && released)
            {
                band.active = false;
                band.gainDb = 0.0;
            }
            else if (band.active && clampMode (s.bands[b].ms) != band.mode && released)
            {
                band.clearSignal ();
                band.mode = clampMode (s.bands[b].ms);
            }
            bandGainDb[b].store (band.active ? (float)band.gainDb : 0.0f, std::memory_order_relaxed);
        }
    }

    float strongest = 0.0f;
    for (const auto& g : bandGainDb)
    {
        const float v = g.load (std::memory_order_relaxed);
        if (std::abs (v) > std::abs (strongest))
            strongest = v;
    }
    readout.store (strongest, std::memory_order_relaxed);
}

std::vector<float> DynEq::detectorTrace (const DynEqBandSettings& settingsOfBand, double fs, const float* left,
    const float* right, int numSamples, int decimation)
{
    const int step = std::max (1, decimation);
    std::vector<float> trace;
    trace.reserve ((size_t)(std::max (0, numSamples) / step));

    Band band;
    band.start (settingsOfBand, fs);

    double largest = 0.0;
    int count = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        double b0, b1;
        const double detector = band.detect (band.states, left[i], right[i], b0, b1);
        band.ms += (detector - band.ms) * band.msCoef;
        largest = std::max (largest, band.ms);
        if (++count == step)
        {
            trace.push_back ((float)levelDb (largest));
            largest = 0.0;
            count = 0;
        }
    }
    return trace;
}

} // namespace vl::dsp
