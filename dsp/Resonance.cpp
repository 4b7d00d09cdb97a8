#include "dsp/Resonance.h"

#include "dsp/Avx2.h"
#include "dsp/FastMath.h"
#include "dsp/Filters.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl::dsp
{

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kLn10 = 2.302585092994045684018;

// A reduction below this (a gain error under 2e-10) is stored as 0, so released
// bins skip the exponential and never decay into denormals.
constexpr double kNegligibleDb = 1.0e-9;

// A relative change in sharpness or range below this keeps the neighbourhoods.
constexpr double kNeighbourhoodTolerance = 1.0e-9;

// Peaks are found in bin powers averaged over 20 periods of the bin's frequency, at
// least 20 and at most 100 ms: one frame of noise puts single bins 5 dB and more
// above their mean, several frames do not, and a third-octave band needs longer to
// tell at low frequencies (it holds fewer bins there). A resonance that rings for tens
// of milliseconds is still caught as it starts.
constexpr double kDetectionCycles = 20.0;
constexpr double kMinDetectionSeconds = 0.02, kMaxDetectionSeconds = 0.1;

// The smoothed lobe of noise alone stays within two bins' worth of its mean power
// (about 2.5 standard deviations at the lowest bins, where the detection is noisiest).
constexpr double kChanceBins = 2.0;

int fftOrderFor (double sampleRate) noexcept
{
    return sampleRate <= 50000.0 ? 10 : (sampleRate <= 100000.0 ? 11 : 12);
}

// Whether bins k-1 .. k+1 hold a local maximum of P: a slope (the skirt of a strong
// tone below the range, a filter's edge) stands above a one-sided neighbourhood but
// is no peak.
bool holdsPeak (const double* P, int k, int bins) noexcept
{
    for (int j = std::max (1, k - 1); j <= std::min (k + 1, bins - 2); ++j)
        if (P[j] >= P[j - 1] && P[j] >= P[j + 1])
            return true;
    return false;
}

// Whether the peak rings: the lobe's power in this frame (F) is within 6 dB below and
// 3 dB above its average. Once a peak stops its average lingers, but the reduction
// should release at once; a sweep or a hit that passes through (a kick's pitch drop)
// stands well above its average while it lasts, and has moved on before the average
// catches up. Together with a peak in both this frame and the average (the peak stands
// still), only what rings in place is pulled down.
bool lobeRings (const double* F, const PeakRegion& r, double averageLobe) noexcept
{
    double now = 0.0;
    for (int j = r.lobeFirst; j < r.lobeEnd; ++j)
        now += F[j];
    return now >= 0.25 * averageLobe && now <= 2.0 * averageLobe;
}

// [0.25 0.5 0.25] across bins, the edges repeated: out on [first, last], from in on
// [first - 1, last + 1] (within 0 .. numBins - 1).
VL_ALWAYS_INLINE void smoothAcrossBins (const double* in, double* out, int first, int last, int numBins) noexcept
{
    int k = first;
    if (k == 0)
        out[k++] = 0.75 * in[0] + 0.25 * in[1];
    for (const int end = std::min (last, numBins - 2); k <= end; ++k)
        out[k] = 0.25 * (in[k - 1] + in[k + 1]) + 0.5 * in[k];
    if (last == numBins - 1)
        out[numBins - 1] = 0.25 * in[numBins - 2] + 0.75 * in[numBins - 1];
}
} // namespace

Resonance::Resonance() = default;
Resonance::~Resonance() = default;

int Resonance::displayBandOf (double freqHz) noexcept
{
    if (! (freqHz >= 20.0))
        return -1;
    const int band = (int) std::floor (6.0 * std::log2 (freqHz / 20.0));
    return band < kDisplayBands ? band : -1;
}

void Resonance::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    fftOrder = fftOrderFor (sampleRate);
    fftSize = 1 << fftOrder;
    hop = fftSize / 4;
    numBins = fftSize / 2 + 1;
    fft.prepare (fftOrder);
    avx2 = cpuHasAvx2();

    const auto n = (size_t) fftSize;
    const auto bins = (size_t) numBins;

    // Square root of the periodic Hann window for analysis and synthesis; four
    // of its squares at 75 % overlap sum to 2, hence the synthesis scale 2H/N (and 1/N
    // for the inverse transform).
    window.assign (n, 0.0f);
    synthesisWindow.assign (n, 0.0f);
    const double synthesisScale = 2.0 * hop / fftSize / fftSize;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = std::sqrt (0.5 - 0.5 * std::cos (kTwoPi * (double) i / fftSize));
        window[i] = (float) w;
        synthesisWindow[i] = (float) (w * synthesisScale);
    }

    displayBand.assign (bins, -1);
    for (int k = 1; k < numBins; ++k)
        displayBand[(size_t) k] = displayBandOf (k * sampleRate / fftSize);
    // Bands rise with the bin index, so each band is one run of bins (bins above
    // band 63 count as band 64 here).
    for (int b = 0, k = 1; b <= kDisplayBands; ++b)
    {
        auto bandAt = [&] (int bin) {
            const int band = displayBand[(size_t) bin];
            return band >= 0 || bin * sampleRate / fftSize < 20.0 ? band : kDisplayBands;
        };
        while (k < numBins && bandAt (k) < b)
            ++k;
        bandFirstBin[(size_t) b] = k;
    }

    region.assign (bins, PeakRegion {});
    gate.assign (bins, 0.0);
    detectionKeep.assign (bins, 0.0);
    for (int k = 1; k < numBins; ++k)
        detectionKeep[(size_t) k] = onePoleCoefficient (std::clamp (kDetectionCycles * fftSize / (k * sampleRate), kMinDetectionSeconds, kMaxDetectionSeconds),
                                                        sampleRate / hop);
    weight.assign (bins, 0.0f);
    neighbourhoodsValid = false;
    frame = FrameParams {};

    for (int c = 0; c < 2; ++c)
    {
        inputRing[(size_t) c].assign (n, 0.0f);
        overlapAdd[(size_t) c].assign (n, 0.0f);
        applied[(size_t) c].assign (bins, 0.0);
        reductionDb[(size_t) c].assign (bins, 0.0);
        detectedPower[(size_t) c].assign (bins, 0.0);
    }
    powerSum.assign (bins + 1, 0.0);
    mirrored.assign (bins, {});
    fullPower.assign (n, 0.0);
    gain.assign (bins, 1.0f);
    target.assign (bins, 0.0);
    widened.assign (bins, 0.0);
    framePower.assign (bins, 0.0);
    smooth1.assign (bins, 0.0);

    reset();
}

void Resonance::reset()
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (inputRing[(size_t) c].begin(), inputRing[(size_t) c].end(), 0.0f);
        std::fill (overlapAdd[(size_t) c].begin(), overlapAdd[(size_t) c].end(), 0.0f);
        std::fill (reductionDb[(size_t) c].begin(), reductionDb[(size_t) c].end(), 0.0);
        reducedFirst[(size_t) c] = numBins;
        reducedLast[(size_t) c] = -1;
        std::fill (detectedPower[(size_t) c].begin(), detectedPower[(size_t) c].end(), 0.0);
    }
    ringStart = 0;
    for (auto& band : regionReductionDb)
        band.store (0.0f, std::memory_order_relaxed);
    largestReductionDb = 0.0f;
    readout.store (0.0f, std::memory_order_relaxed);
    hopPosition = 0;
}

void Resonance::process (float* left, float* right, int numSamples)
{
    // Decaying tails must not turn the transforms denormal, also on the solver's worker thread.
    const juce::ScopedNoDenormals noDenormals;
    const ResonanceSettings s = settings;
    float* const io[2] = { left, right };

    // Per sample only ring moves: the input goes into the ring's last hop, the
    // output comes from the front of the overlap-add buffer, and a frame runs
    // whenever a hop is complete. A hop never wraps around either buffer.
    int done = 0;
    while (done < numSamples)
    {
        const int m = std::min (numSamples - done, hop - hopPosition);
        const int in = (ringStart + fftSize - hop + hopPosition) & (fftSize - 1);
        const int out = ringStart + hopPosition;
        for (size_t c = 0; c < 2; ++c)
        {
            float* x = io[c] + done;
            float* ring = inputRing[c].data() + in;
            const float* y = overlapAdd[c].data() + out;
            if (s.delta)
                for (int i = 0; i < m; ++i)
                {
                    const float dry = ring[i];
                    ring[i] = x[i];
                    x[i] = dry - y[i];
                }
            else
                for (int i = 0; i < m; ++i)
                {
                    ring[i] = x[i];
                    x[i] = y[i];
                }
        }
        hopPosition += m;
        done += m;
        if (hopPosition == hop)
        {
            runFrame (s);
            hopPosition = 0;
        }
    }

    readout.store (-largestReductionDb, std::memory_order_relaxed);
}

bool Resonance::updateFrameParams (const ResonanceSettings& s) noexcept
{
    if (s.rs_depth == frame.depthIn && s.rs_sel == frame.selIn && s.rs_speed == frame.speedIn)
        return false;

    frame.depthIn = s.rs_depth;
    frame.selIn = s.rs_sel;
    frame.speedIn = s.rs_speed;

    frame.depthDb = std::clamp ((double) s.rs_depth, 0.0, 24.0);
    frame.thresholdDb = selectivityThresholdDb (s.rs_sel);
    frame.thresholdRatio = std::pow (10.0, frame.thresholdDb / 10.0);
    frame.fullDepthRatio = std::pow (10.0, (frame.thresholdDb + frame.depthDb) / 10.0);

    const double sp = std::clamp ((double) s.rs_speed / 100.0, 0.0, 1.0);
    const double attackS = 0.06 * std::pow (0.05, sp);    // 60 ms .. 3 ms
    const double releaseS = 0.6 * std::pow (0.0667, sp);  // 600 ms .. 40 ms
    const double frameRate = sampleRate / hop;
    frame.attackCoef = onePoleCoefficient (attackS, frameRate);
    frame.releaseCoef = onePoleCoefficient (releaseS, frameRate);
    return true;
}

void Resonance::updateNeighbourhoods (const ResonanceSettings& s) noexcept
{
    sharpFor = s.rs_sharp;
    loFor = s.rs_lo;
    hiFor = s.rs_hi;
    neighbourhoodsValid = true;

    const int half = fftSize / 2;
    const double e = std::clamp ((double) s.rs_sharp / 100.0, 0.0, 1.0);
    const double r = std::pow (2.0, (1.0 - 0.85 * e) / 2.0); // sqrt 2 .. 2^0.075 each side

    // The lower edge never rises above 0.9 of the upper one; both kept above 0 Hz for the logs.
    const double hi = std::max ((double) s.rs_hi, 1.0e-3);
    const double lo = std::max (std::min (0.9 * hi, (double) s.rs_lo), 1.0e-3);

    region[0] = PeakRegion {};
    weight[0] = 0.0f;
    weightedFirst = numBins;
    weightedLast = 0;
    for (int i = 1; i <= half; ++i)
    {
        region[(size_t) i] = PeakRegion::of (i, half, r);

        // 1 inside [lo, hi], fading to 0 over a third of an octave outside.
        const double f = i * sampleRate / fftSize;
        const double w = std::clamp (3.0 * std::log2 (f / lo) + 1.0, 0.0, 1.0)
                         * std::clamp (3.0 * std::log2 (hi / f) + 1.0, 0.0, 1.0);
        weight[(size_t) i] = (float) w;
        if (weight[(size_t) i] > 0.0f) // one run of bins: w rises, stays 1 and falls
        {
            weightedFirst = std::min (weightedFirst, i);
            weightedLast = i;
        }
    }
    sumsEnd = 0;
    for (int i = weightedFirst; i <= weightedLast; ++i)
    {
        const PeakRegion& peak = region[(size_t) i];
        sumsEnd = std::max ({ sumsEnd, peak.lobeEnd, peak.lowEnd, peak.highEnd });
    }
}

// The frame as built, or its AVX2 build (its loops over samples and bins).
void Resonance::runFrame (const ResonanceSettings& s) noexcept
{
    if (avx2)
        frameAvx2 (s);
    else
        framePlain (s);
}

void Resonance::framePlain (const ResonanceSettings& s) noexcept { runFrameBody (s); }
VL_AVX2_TARGET void Resonance::frameAvx2 (const ResonanceSettings& s) noexcept { runFrameBody (s); }

VL_ALWAYS_INLINE void Resonance::runFrameBody (const ResonanceSettings& s) noexcept
{
    if (! neighbourhoodsValid
        || std::abs ((double) s.rs_sharp - sharpFor) > kNeighbourhoodTolerance
        || std::abs ((double) s.rs_lo - loFor) > kNeighbourhoodTolerance
        || std::abs ((double) s.rs_hi - hiFor) > kNeighbourhoodTolerance)
    {
        updateNeighbourhoods (s);
        frame.selIn = -1.0f; // the gates follow the regions
    }
    if (updateFrameParams (s))
        for (int k = 0; k < numBins; ++k)
            gate[(size_t) k] = region[(size_t) k].heightGate (kChanceBins, frame.thresholdRatio);

    const int n = fftSize;
    const bool midSide = s.rs_ms == 1;
    const int passes = midSide ? 2 : 1;

    // Analysis. The two signals (left and right, or mid and side) are real, so one
    // complex transform of x + iy holds both spectra: X_k = (Z_k + conj Z_(N-k)) / 2,
    // Y_k = (Z_k - conj Z_(N-k)) / 2i. The detection reads them from Z and the
    // reduction is applied to Z, so the spectra are never unpacked.
    // The circular buffers in two runs: [ringStart, N) and [0, ringStart).
    const int firstRun = n - ringStart;
    for (int run = 0; run < 2; ++run)
    {
        const int from = run == 0 ? 0 : firstRun, to = run == 0 ? firstRun : n;
        const int at = run == 0 ? ringStart : -firstRun; // ring index of frame index 0
        const float* inL = inputRing[0].data();
        const float* inR = inputRing[1].data();
        const float* w = window.data();
        auto* z = fft.time();
        if (midSide)
            for (int i = from; i < to; ++i)
            {
                const float l = inL[i + at] * w[i], r = inR[i + at] * w[i];
                z[i] = { 0.5f * (l + r), 0.5f * (l - r) };
            }
        else
            for (int i = from; i < to; ++i)
                z[i] = { inL[i + at] * w[i], inR[i + at] * w[i] };
    }
    fft.forward();
    if (midSide)
    {
        const float* z = reinterpret_cast<const float*> (fft.spectrum());
        float* zm = reinterpret_cast<float*> (mirrored.data());
        zm[0] = z[0];
        zm[1] = z[1];
        for (int k = 1; k < numBins; ++k)
        {
            zm[2 * k] = z[2 * (n - k)];
            zm[2 * k + 1] = z[2 * (n - k) + 1];
        }
    }

    for (int p = 0; p < passes; ++p)
        detect (p, midSide);

    // The smoothed reduction reaches three bins past the span of G (widened by one,
    // smoothed twice); both passes are smoothed over the union of their spans.
    int first = numBins, last = -1;
    for (int p = 0; p < passes; ++p)
        if (reducedFirst[(size_t) p] <= reducedLast[(size_t) p])
        {
            first = std::min (first, std::max (0, reducedFirst[(size_t) p] - 3));
            last = std::max (last, std::min (numBins - 1, reducedLast[(size_t) p] + 3));
        }

    float bandMax[kDisplayBands] = {};
    if (first <= last)
    {
        for (int p = 0; p < passes; ++p)
            smoothReduction (p, first, last, bandMax);
        applyReduction (midSide, first, last);
    }

    float largest = 0.0f;
    for (int b = 0; b < kDisplayBands; ++b)
    {
        regionReductionDb[(size_t) b].store (bandMax[b], std::memory_order_relaxed);
        largest = std::max (largest, bandMax[b]);
    }
    largestReductionDb = largest;

    // Synthesis: the inverse of Z returns x as its real and y as its imaginary part
    // (N times over: the synthesis window divides by N). The hop just played out is
    // cleared; it becomes the last of the frame that now starts a hop later.
    fft.inverse();
    for (auto& ola : overlapAdd)
        std::fill (ola.data() + ringStart, ola.data() + ringStart + hop, 0.0f);
    ringStart = (ringStart + hop) & (n - 1);
    const int newFirstRun = n - ringStart;
    for (int run = 0; run < 2; ++run)
    {
        const int from = run == 0 ? 0 : newFirstRun, to = run == 0 ? newFirstRun : n;
        const int at = run == 0 ? ringStart : -newFirstRun;
        const auto* y = fft.time();
        const float* sw = synthesisWindow.data();
        float* olaL = overlapAdd[0].data();
        float* olaR = overlapAdd[1].data();
        if (midSide)
            for (int i = from; i < to; ++i)
            {
                const float m = y[i].real(), sd = y[i].imag();
                olaL[i + at] += (m + sd) * sw[i];
                olaR[i + at] += (m - sd) * sw[i];
            }
        else
            for (int i = from; i < to; ++i)
            {
                olaL[i + at] += y[i].real() * sw[i];
                olaR[i + at] += y[i].imag() * sw[i];
            }
    }
}

// Legend: F bin power of this frame, P bin power smoothed over frames, C running sums
// of P, v the reduction (dB) this frame asks for, G per-bin reduction kept between
// frames.
VL_ALWAYS_INLINE void Resonance::detect (int pass, bool midSide) noexcept
{
    const int bins = numBins;
    double* F = framePower.data();
    double* P = detectedPower[(size_t) pass].data();
    double* C = powerSum.data();
    double* G = reductionDb[(size_t) pass].data();
    double* v = target.data();
    const double* keep = detectionKeep.data();

    // Bin k pairs with bin N - k (bin 0 with itself): Linked, (|X_k|^2 + |Y_k|^2) / 2 =
    // (|Z_k|^2 + |Z_(N-k)|^2) / 4; mid |X_k|^2 = |Z_k + conj Z_(N-k)|^2 / 4, side
    // |Y_k|^2 = |Z_k - conj Z_(N-k)|^2 / 4.
    const float* a = reinterpret_cast<const float*> (fft.spectrum());
    if (! midSide)
    {
        double* binPower = fullPower.data(); // |Z_k|^2, k = 0 .. N - 1
        for (int k = 0; k < fftSize; ++k)
        {
            const double re = a[2 * k], im = a[2 * k + 1];
            binPower[k] = re * re + im * im;
        }
        F[0] = 0.25 * (binPower[0] + binPower[0]);
        for (int k = 1; k < bins; ++k)
            F[k] = 0.25 * (binPower[k] + binPower[fftSize - k]);
    }
    else
    {
        const float* b = reinterpret_cast<const float*> (mirrored.data());
        const double sign = pass == 0 ? 1.0 : -1.0;
        for (int k = 0; k < bins; ++k)
        {
            const double ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
            const double re = ar + sign * br, im = ai - sign * bi;
            F[k] = 0.25 * (re * re + im * im);
        }
    }

    // The running sums (a chain of additions) are only taken as far as the regions
    // read them; the smoothing of P, independent of them, runs beside.
    double sum = 0.0; // kept in a register: through memory, every addition would wait for a store
    C[0] = 0.0;
    for (int k = 0; k < sumsEnd; ++k)
    {
        const double p = F[k] + (P[k] - F[k]) * keep[k];
        P[k] = p;
        sum += p;
        C[k + 1] = sum;
    }
    for (int k = sumsEnd; k < bins; ++k)
        P[k] = F[k] + (P[k] - F[k]) * keep[k];

    // Four running maxima, which vectorise (a maximum is exact in any order).
    double largest[4] = {};
    int k0 = weightedFirst;
    for (; k0 + 4 <= weightedLast + 1; k0 += 4)
        for (int j = 0; j < 4; ++j)
            largest[j] = std::max (largest[j], P[k0 + j]);
    for (; k0 <= weightedLast; ++k0)
        largest[0] = std::max (largest[0], P[k0]);
    const double floorPower = 1.0e-7 * std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));

    const double depth = frame.depthDb, threshold = frame.thresholdDb;
    const double fullDepthRatio = frame.fullDepthRatio;
    const double* gates = gate.data();
    const PeakRegion* regions = region.data();
    const float* wt = weight.data();

    int targetFirst = bins, targetLast = -1;
    for (int k = weightedFirst; k <= weightedLast; ++k)
    {
        v[k] = 0.0;
        if (P[k] > floorPower)
        {
            // excess = 10 log10 (height) - T; only peaks past the threshold take a root and a log.
            const PeakRegion& r = regions[k];
            if (r.passes (C, gates[k]) && holdsPeak (P, k, bins) && holdsPeak (F, k, bins) && lobeRings (F, r, r.lobePower (C)))
            {
                const auto [above, bandNoise] = r.excess (C, kChanceBins);
                const double ratio = above / bandNoise;
                const double excess = ratio >= fullDepthRatio ? depth : 10.0 * std::log10 (ratio) - threshold;
                v[k] = std::min (excess, depth) * wt[k];
                if (v[k] > 0.0)
                {
                    targetFirst = std::min (targetFirst, k);
                    targetLast = k;
                }
            }
        }
    }

    // G moves towards v with attack and release; outside both spans v and G are 0 and
    // stay so. A reduction below kNegligibleDb is stored as 0.
    int& gFirst = reducedFirst[(size_t) pass];
    int& gLast = reducedLast[(size_t) pass];
    const int from = std::min (gFirst, targetFirst), to = std::max (gLast, targetLast);
    const double attack = frame.attackCoef, release = frame.releaseCoef;
    for (int k = from; k <= to; ++k)
    {
        const double vk = k >= targetFirst && k <= targetLast ? v[k] : 0.0;
        const double g = vk + (G[k] - vk) * (vk > G[k] ? attack : release);
        G[k] = g < kNegligibleDb ? 0.0 : g;
    }
    gFirst = from;
    gLast = to;
    while (gFirst <= gLast && G[gFirst] == 0.0)
        ++gFirst;
    while (gLast >= gFirst && G[gLast] == 0.0)
        --gLast;
}

// The applied reduction S2 of a pass over bins [first, last]: G widened over its
// neighbours (a peak's reduction covers its whole main lobe) and smoothed twice
// across bins; each stage is computed two bins wider than the next needs.
VL_ALWAYS_INLINE void Resonance::smoothReduction (int pass, int first, int last, float* bandMax) noexcept
{
    const int bins = numBins;
    const double* G = reductionDb[(size_t) pass].data();
    double* W = widened.data();
    double* S1 = smooth1.data();
    double* S2 = applied[(size_t) pass].data();

    const int wFirst = std::max (0, first - 2), wLast = std::min (bins - 1, last + 2);
    for (int k = std::max (1, wFirst); k <= std::min (bins - 2, wLast); ++k)
        W[k] = std::max ({ G[k - 1], G[k], G[k + 1] });
    if (wFirst == 0)
        W[0] = std::max (G[0], G[1]);
    if (wLast == bins - 1)
        W[bins - 1] = std::max (G[bins - 2], G[bins - 1]);
    smoothAcrossBins (W, S1, std::max (0, first - 1), std::min (bins - 1, last + 1), bins);
    smoothAcrossBins (S1, S2, first, last, bins);

    for (int b = 0; b < kDisplayBands; ++b)
    {
        const int from = std::max (first, bandFirstBin[(size_t) b]), to = std::min (last + 1, bandFirstBin[(size_t) b + 1]);
        double m = bandMax[b];
        for (int k = from; k < to; ++k)
            m = std::max (m, S2[k]);
        bandMax[b] = (float) m;
    }
}

// Gains g = 10^(-S2/20) on bins [first, last], 1 elsewhere. Linked: both signals'
// bins k take one gain, so Z_k and Z_(N-k) do. Mid / Side, gain a on X and b on Y:
// Z_k becomes (a + b)/2 Z_k + (a - b)/2 conj Z_(N-k), and Z_(N-k) likewise.
VL_ALWAYS_INLINE void Resonance::applyReduction (bool midSide, int first, int last) noexcept
{
    const int n = fftSize;
    auto* z = fft.spectrum();
    const auto* zm = mirrored.data();
    const double* S0 = applied[0].data();
    const double* S1 = applied[1].data();
    constexpr double dbToLn = -kLn10 / 20.0;
    // Bins 0 and N/2 pair with themselves; the rest with a bin above N/2.
    const int pairedFirst = std::max (1, first), pairedLast = std::min (n / 2 - 1, last);
    if (! midSide)
    {
        float* g = gain.data();
        for (int k = first; k <= last; ++k)
            g[k] = (float) expBounded (S0[k] * dbToLn);
        for (int k = first; k <= last; ++k)
            z[k] *= g[k];
        for (int k = pairedFirst; k <= pairedLast; ++k)
            z[n - k] *= g[k];
        return;
    }
    for (int k = first; k <= last; ++k)
    {
        const auto a = (float) expBounded (S0[k] * dbToLn), b = (float) expBounded (S1[k] * dbToLn);
        const float sum = 0.5f * (a + b), diff = 0.5f * (a - b);
        const auto zk = z[k], zj = zm[k];
        z[k] = sum * zk + diff * std::conj (zj);
        if (k >= pairedFirst && k <= pairedLast)
            z[n - k] = sum * zj + diff * std::conj (zk);
    }
}

} // namespace vl::dsp
