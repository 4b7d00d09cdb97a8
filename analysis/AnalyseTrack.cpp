#include "analysis/AnalyseTrack.h"

#include "core/LoudnessMeter.h"
#include "core/TruePeakMeter.h"
#include "dsp/Filters.h"
#include "dsp/Lr4.h"
#include "dsp/NarrowPeak.h"
#include "dsp/PowerOfTwo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vl
{

int longTermFftSize (double sampleRate) noexcept { return sampleRate > 60000.0 ? 16384 : 8192; }
int shortFrameFftSize (double sampleRate) noexcept { return sampleRate > 60000.0 ? 8192 : 4096; }

namespace
{
using Complex = juce::dsp::Complex<float>;

double powerDb (double p) noexcept { return 10.0 * std::log10 (std::max (1.0e-24, p)); }
double amplitudeDb (double a) noexcept { return 20.0 * std::log10 (std::max (1.0e-12, a)); }

// Edges of band b on a transform of fftSize points: centre * kBandLow to centre *
// kBandHigh, the upper edge raised to at least one bin above the lower one. The
// 20 Hz band is narrower than a bin from 44.1 kHz up and would hold none at 48 kHz.
struct BandEdges
{
    double lo, hi;
};

BandEdges bandEdges (int band, int fftSize, double fs) noexcept
{
    const double lo = kBandCentres[(size_t) band] * kBandLow;
    return { lo, std::max ((double) (kBandCentres[(size_t) band] * kBandHigh), lo + fs / fftSize) };
}

// Bins ceil(lo F / fs) (at least 1) ... min(ceil(hi F / fs), bins) - 1 of band b.
struct BinRange
{
    int first, last;
};

BinRange bandBins (int band, int fftSize, double fs, int bins) noexcept
{
    const auto edges = bandEdges (band, fftSize, fs);
    return { std::max (1, (int) std::ceil (edges.lo * fftSize / fs)), std::min ((int) std::ceil (edges.hi * fftSize / fs), bins) - 1 };
}

// bandPower of band b.
double bandPowerOf (const double* power, int bins, int fftSize, double fs, int band) noexcept
{
    const auto edges = bandEdges (band, fftSize, fs);
    return bandPower (power, bins, fftSize, fs, edges.lo, edges.hi);
}

// Real forward transform of a windowed frame of N samples through an N/2-point
// complex juce::dsp::FFT: z[n] = x[2n] + i x[2n + 1], then
// X[k] = E[k] + exp(-2 pi i k / N) O[k] with E, O the spectra of the even and
// odd samples recovered from Z. Output: N/2 + 1 bins as (re, im) pairs.
class RealFft
{
public:
    explicit RealFft (int size)
        : n (size), half (size / 2), fft (dsp::orderAtLeast (size / 2)), in ((size_t) half), out ((size_t) half), twiddle (2 * (size_t) half + 2)
    {
        for (int k = 0; k <= half; ++k)
        {
            twiddle[2 * (size_t) k] = std::cos (2.0 * juce::MathConstants<double>::pi * k / n);
            twiddle[2 * (size_t) k + 1] = -std::sin (2.0 * juce::MathConstants<double>::pi * k / n);
        }
    }

    void forward (const float* x, const float* window, double* spectrum)
    {
        for (int i = 0; i < half; ++i)
            in[(size_t) i] = Complex (window[2 * i] * x[2 * i], window[2 * i + 1] * x[2 * i + 1]);
        fft.perform (in.data(), out.data(), false);

        const auto* z = reinterpret_cast<const float*> (out.data()); // (re, im) pairs
        for (int k = 0; k <= half; ++k)
        {
            const float* a = z + 2 * (k == half ? 0 : k);
            const float* b = z + 2 * (k == 0 ? 0 : half - k); // conjugated below
            const double aRe = a[0], aIm = a[1], bRe = b[0], bIm = b[1];
            const double evenRe = 0.5 * (aRe + bRe);
            const double evenIm = 0.5 * (aIm - bIm);
            const double oddRe = 0.5 * (aIm + bIm);
            const double oddIm = -0.5 * (aRe - bRe);
            const double wRe = twiddle[2 * (size_t) k], wIm = twiddle[2 * (size_t) k + 1];
            spectrum[2 * k] = evenRe + wRe * oddRe - wIm * oddIm;
            spectrum[2 * k + 1] = evenIm + wRe * oddIm + wIm * oddRe;
        }
    }

private:
    int n, half;
    juce::dsp::FFT fft;
    std::vector<Complex> in, out;
    std::vector<double> twiddle; // exp(-2 pi i k / N) as (re, im)
};

// What the main lobe of noise alone reaches above its mean power by chance, in bins'
// worth of that power: the 90th percentile of the largest of n bins' lobes in one
// frame, fitted on mono white noise (the widest spread: |Mid|^2 alone, no Side), grows
// with the log of n as the tail of the lobe's power is exponential.
double chanceAllowance (int n) noexcept
{
    return n > 0 ? 2.0 * std::log ((double) n) + 6.0 : 0.0;
}

// Loudness (BS.1770 / Tech 3342) and peaks.
void measureLoudnessAndPeaks (const float* left, const float* right, int n, double fs, TrackAnalysis& a)
{
    constexpr int kChunk = 4096;
    constexpr int kTruePeakWarmUp = 32; // samples that fill the interpolator before peaks count

    LoudnessMeter loudness;
    loudness.prepare (fs);
    TruePeakMeter truePeak;
    truePeak.process (left, right, std::min (kTruePeakWarmUp, n));
    truePeak.reset();

    float maxMomentary = -100.0f;
    float samplePeak = 0.0f;
    for (int start = 0; start < n; start += kChunk)
    {
        const int end = std::min (n, start + kChunk);
        loudness.process (left + start, right + start, end - start);
        const int tpStart = std::max (start, kTruePeakWarmUp);
        if (end > tpStart)
            truePeak.process (left + tpStart, right + tpStart, end - tpStart);
        maxMomentary = std::max (maxMomentary, loudness.momentary.load (std::memory_order_relaxed));

        for (int i = start; i < end; ++i)
            samplePeak = std::max (samplePeak, std::max (std::abs (left[i]), std::abs (right[i])));
    }

    a.lufsIntegrated = loudness.integrated();
    a.loudnessRange = loudness.loudnessRange();
    a.truePeakDb = (float) amplitudeDb (truePeak.peak.load());
    a.samplePeakDb = (float) amplitudeDb (samplePeak);
    a.plr = a.truePeakDb - a.lufsIntegrated;
    a.maxMomentary = maxMomentary;
}

} // namespace

// Long-term spectrum of the frames within 30 dB of the loudest,
// stereo per band, bass-note peaks.
bool measureLongTermSpectrum (const float* left, const float* right, int n, double fs, TrackAnalysis& a)
{
    const int size = longTermFftSize (fs);
    const int hop = size / 2;
    const int bins = size / 2 + 1;
    const int frames = n >= size ? (n - size) / hop + 1 : 0;

    // Frame gate from every fourth sample.
    std::vector<double> energy ((size_t) frames);
    double loudest = 0.0;
    for (int f = 0; f < frames; ++f)
    {
        double e = 0.0;
        const int s = f * hop;
        for (int i = 0; i < size; i += 4)
            e += (double) left[s + i] * left[s + i] + (double) right[s + i] * right[s + i];
        energy[(size_t) f] = e;
        loudest = std::max (loudest, e);
    }

    // Each channel gets its own real transform (an N/2-point complex FFT of the
    // even and odd samples, then one split step), so identical channels give
    // bit-identical spectra: side power exactly zero, a silent channel none.
    const auto window = hannWindow (size);
    RealFft fft (size);
    std::vector<double> specL (2 * (size_t) bins), specR (2 * (size_t) bins), frame ((size_t) size);
    std::vector<double> mid ((size_t) bins), side ((size_t) bins), ll ((size_t) bins), rr ((size_t) bins), lr ((size_t) bins);
    int analysed = 0;

    for (int f = 0; f < frames; ++f)
    {
        // A silent capture has no loudest frame to be within 30 dB of.
        if (! (energy[(size_t) f] > 0.0) || energy[(size_t) f] < 0.001 * loudest)
            continue;
        ++analysed;

        const int s = f * hop;
        fft.forward (left + s, window.data(), specL.data());
        fft.forward (right + s, window.data(), specR.data());

        for (int k = 0; k < bins; ++k)
        {
            const double lRe = specL[2 * (size_t) k], lIm = specL[2 * (size_t) k + 1];
            const double rRe = specR[2 * (size_t) k], rIm = specR[2 * (size_t) k + 1];
            const double sumRe = 0.5 * (lRe + rRe), sumIm = 0.5 * (lIm + rIm);
            const double difRe = 0.5 * (lRe - rRe), difIm = 0.5 * (lIm - rIm);
            mid[(size_t) k] += sumRe * sumRe + sumIm * sumIm;
            side[(size_t) k] += difRe * difRe + difIm * difIm;
            ll[(size_t) k] += lRe * lRe + lIm * lIm;
            rr[(size_t) k] += rRe * rRe + rIm * rIm;
            lr[(size_t) k] += lRe * rRe + lIm * rIm;
        }
    }

    if (analysed == 0)
        return false;

    std::vector<double> total ((size_t) bins);
    for (int k = 0; k < bins; ++k)
    {
        mid[(size_t) k] /= analysed;
        side[(size_t) k] /= analysed;
        total[(size_t) k] = mid[(size_t) k] + side[(size_t) k];
    }

    // Level, side-to-mid and correlation per third-octave band.
    for (int b = 0; b < kNumBands; ++b)
    {
        a.bandLevel[b] = (float) bandPowerOf (total.data(), bins, size, fs, b);
        a.bandSideToMid[b] = (float) (bandPowerOf (side.data(), bins, size, fs, b) - bandPowerOf (mid.data(), bins, size, fs, b));

        const auto range = bandBins (b, size, fs, bins);
        double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;
        for (int k = range.first; k <= range.last; ++k)
        {
            sumLR += lr[(size_t) k];
            sumLL += ll[(size_t) k];
            sumRR += rr[(size_t) k];
        }
        a.bandCorrelation[b] = (range.last < range.first || sumLL <= 0.0 || sumRR <= 0.0)
                                   ? 1.0f
                                   : (float) (sumLR / std::sqrt (sumLL * sumRR));
    }

    // Bass-note peaks: local maxima of the mid spectrum 28-150 Hz that
    // stand at least 3 dB above their +-1/4 octave surroundings.
    const double binHz = fs / size;
    auto levelDb = [&] (int k) { return powerDb (mid[(size_t) k] + 1.0e-20); };

    struct Peak
    {
        double hz, prominence;
    };
    std::vector<Peak> candidates;
    int first = (int) (28.0 / binHz);
    if (first < 3)
        first = 2;
    const int end = std::min ((int) (150.0 / binHz), bins - 2);
    for (int i = first; i < end; ++i)
    {
        if (! (mid[(size_t) i] > mid[(size_t) i - 1] && mid[(size_t) i] >= mid[(size_t) i + 1]))
            continue;

        const int lo = std::max (1, (int) (i / 1.19));
        const int hi = std::min (1 + (int) (1.19 * i), bins - 1);
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
            sum += mid[(size_t) k];
        const double prominence = levelDb (i) - powerDb (sum / (hi - lo + 1) + 1.0e-20);
        if (prominence < 3.0)
            continue;

        // Parabolic refinement through the three dB values.
        const double yMinus = levelDb (i - 1), y0 = levelDb (i), yPlus = levelDb (i + 1);
        const double d = yMinus - 2.0 * y0 + yPlus;
        const double offset = std::abs (d) > 1.0e-9 ? std::clamp (0.5 * (yMinus - yPlus) / d, -0.5, 0.5) : 0.0;
        candidates.push_back ({ (i + offset) * binHz, prominence });
    }

    std::stable_sort (candidates.begin(), candidates.end(), [] (const Peak& x, const Peak& y) { return x.prominence > y.prominence; });
    int taken = 0;
    for (const auto& c : candidates)
    {
        if (taken >= kMaxBassPeaks)
            break;
        bool tooClose = false;
        for (int t = 0; t < taken; ++t)
            tooClose = tooClose || std::abs (std::log2 (c.hz / a.bassPeakHz[t])) < 1.0 / 6.0;
        if (tooClose)
            continue;
        a.bassPeakHz[taken] = (float) c.hz;
        a.bassPeakProminence[taken] = (float) c.prominence;
        ++taken;
    }
    a.bassPeakCount = taken;
    return true;
}

namespace
{

// Short-frame band levels and narrow-peak prominence, percentiles
// over the active frames.
void measureShortFrames (const float* left, const float* right, int n, double fs, TrackAnalysis& a)
{
    const int size = shortFrameFftSize (fs);
    const int hop = size / 4;
    const int bins = size / 2 + 1;
    const int frames = n >= size ? (n - size) / hop + 1 : 0;

    const auto window = hannWindow (size);
    juce::dsp::FFT fft (dsp::orderAtLeast (size));
    std::vector<Complex> in ((size_t) size), out ((size_t) size);
    std::vector<double> power ((size_t) bins), cumulative ((size_t) bins + 1);

    // Narrow-peak scan range, the peak region (+-1/6 octave surroundings) and band
    // of each bin, and per band what noise alone reaches by chance in its bins.
    const int scanFirst = std::max (1, (int) (size * 150.0 / fs));
    const int scanEnd = std::min ((int) (size * 12000.0 / fs), bins - 1);
    const double sixthOctave = std::pow (2.0, 1.0 / 6.0);
    std::vector<dsp::PeakRegion> scanRegion;
    std::vector<int> scanBand;
    std::array<int, kNumBands> binsInBand {};
    for (int l = scanFirst; l < scanEnd; ++l)
    {
        scanRegion.push_back (dsp::PeakRegion::of (l, bins - 1, sixthOctave));
        scanBand.push_back (nearestBand (l * fs / size));
        ++binsInBand[(size_t) scanBand.back()];
    }
    std::array<double, kNumBands> chanceBins {};
    for (int b = 0; b < kNumBands; ++b)
        chanceBins[(size_t) b] = chanceAllowance (binsInBand[(size_t) b]);

    std::vector<float> frameLevel ((size_t) frames);
    std::vector<std::array<float, kNumBands>> bandLevels ((size_t) frames), ringLevels ((size_t) frames);

    for (int f = 0; f < frames; ++f)
    {
        const int s = f * hop;
        for (int i = 0; i < size; ++i)
        {
            const float w = 0.5f * window[(size_t) i];
            in[(size_t) i] = Complex (w * (left[s + i] + right[s + i]), w * (left[s + i] - right[s + i]));
        }
        fft.perform (in.data(), out.data(), false);

        // |Mid|^2 + |Side|^2 = (|Z[k]|^2 + |Z[-k]|^2) / 2 for z = mid + i side.
        double sum = 0.0, largest = 0.0;
        cumulative[0] = 0.0;
        for (int k = 0; k < bins; ++k)
        {
            const double p = 0.5 * ((double) std::norm (out[(size_t) k]) + std::norm (out[(size_t) ((size - k) & (size - 1))]));
            power[(size_t) k] = p;
            sum += p;
            largest = std::max (largest, p);
            cumulative[(size_t) k + 1] = cumulative[(size_t) k] + p;
        }
        frameLevel[(size_t) f] = (float) powerDb (sum + 1.0e-20);

        for (int b = 0; b < kNumBands; ++b)
            bandLevels[(size_t) f][(size_t) b] = (float) bandPowerOf (power.data(), bins, size, fs, b);

        // The largest height per band above chance; its log is taken once per band.
        std::array<double, kNumBands> bestRatio;
        bestRatio.fill (1.0);
        const double floorPower = 1.0e-6 * largest;
        for (int l = scanFirst; l < scanEnd; ++l)
        {
            if (power[(size_t) l] < floorPower)
                continue;
            const int band = scanBand[(size_t) (l - scanFirst)];
            const auto [above, bandNoise] = scanRegion[(size_t) (l - scanFirst)].excess (cumulative.data(), chanceBins[(size_t) band]);
            if (bandNoise > 0.0)
                bestRatio[(size_t) band] = std::max (bestRatio[(size_t) band], above / bandNoise);
        }
        for (int b = 0; b < kNumBands; ++b)
            ringLevels[(size_t) f][(size_t) b] = (float) (10.0 * std::log10 (bestRatio[(size_t) b]));
    }

    // Active frames: within 25 dB of the 95th-percentile frame level.
    const float activeFloor = percentile (frameLevel, 95.0) - 25.0f;
    std::vector<float> levels, rings;
    for (int b = 0; b < kNumBands; ++b)
    {
        levels.clear();
        rings.clear();
        for (int f = 0; f < frames; ++f)
            if (frameLevel[(size_t) f] >= activeFloor)
            {
                levels.push_back (bandLevels[(size_t) f][(size_t) b]);
                rings.push_back (ringLevels[(size_t) f][(size_t) b]);
            }
        a.bandP50[b] = percentile (levels, 50.0);
        a.bandP90[b] = percentile (levels, 90.0);
        a.bandP98[b] = percentile (levels, 98.0);
        a.bandRingP90[b] = percentile (rings, 90.0);
    }
}

// Median crest factor of 50 ms blocks below and above 150 Hz
// (fourth-order Linkwitz-Riley split).
void measureCrest (const float* left, const float* right, int n, double fs, TrackAnalysis& a)
{
    const auto coefficients = dsp::lr4Coefficients (std::min (150.0, 0.49 * fs), fs);
    dsp::Lr4 splitL, splitR;
    const int blockLength = std::max (64, (int) (0.05 * fs));

    struct Block
    {
        float crest;
        double meanSquare;
    };
    std::vector<Block> low, high;

    for (int start = 0; start + blockLength <= n; start += blockLength)
    {
        double lowPeak = 0.0, highPeak = 0.0, lowSum = 0.0, highSum = 0.0;
        for (int i = start; i < start + blockLength; ++i)
        {
            double lowL, highL, lowR, highR;
            splitL.split (coefficients, left[i], lowL, highL);
            splitR.split (coefficients, right[i], lowR, highR);
            lowPeak = std::max (lowPeak, std::max (std::abs (lowL), std::abs (lowR)));
            highPeak = std::max (highPeak, std::max (std::abs (highL), std::abs (highR)));
            lowSum += lowL * lowL + lowR * lowR;
            highSum += highL * highL + highR * highR;
        }

        auto add = [blockLength] (std::vector<Block>& blocks, double peak, double sum) {
            const double meanSquare = sum / (2.0 * blockLength);
            if (meanSquare > 1.0e-10) // 0 dB for a sine: peak over sqrt(2) * rms
                blocks.push_back ({ (float) (amplitudeDb (peak) - powerDb (2.0 * meanSquare)), meanSquare });
        };
        add (low, lowPeak, lowSum);
        add (high, highPeak, highSum);
    }

    auto median = [] (const std::vector<Block>& blocks) {
        if (blocks.empty())
            return 0.0f;
        double loudest = 0.0;
        for (const auto& b : blocks)
            loudest = std::max (loudest, b.meanSquare);
        std::vector<float> crests;
        for (const auto& b : blocks)
            if (b.meanSquare > 0.001 * loudest)
                crests.push_back (b.crest);
        return percentile (crests, 50.0);
    };
    a.lowCrest = median (low);
    a.highCrest = median (high);
}

// Percentiles 0, 5 ... 100 % of the maxima of a 2 ms peak follower in
// 10 ms segments, optionally after a 100 Hz high-pass.
void measureEnvelope (const float* left, const float* right, int n, double fs, bool highPassed, float* out)
{
    const double coefficient = 1.0 - std::exp (-1.0 / (0.002 * fs));
    const int segment = std::max (1, (int) (0.01 * fs));
    const auto hp = dsp::highPass2Matched (100.0, 0.7071, fs);
    dsp::BiquadState hpL, hpR;

    std::vector<float> values;
    values.reserve ((size_t) (n / segment) + 1);
    double e = 0.0, segmentMax = 0.0;
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        double l = left[i], r = right[i];
        if (highPassed)
        {
            l = hpL.process (hp, l);
            r = hpR.process (hp, r);
        }
        e += (std::max (l * l, r * r) - e) * coefficient;
        segmentMax = std::max (segmentMax, e);
        if (++count == segment)
        {
            values.push_back ((float) powerDb (2.0 * segmentMax));
            segmentMax = 0.0;
            count = 0;
        }
    }

    if (values.empty())
    {
        std::fill (out, out + kEnvelopePercentiles, -100.0f);
        return;
    }
    std::sort (values.begin(), values.end());
    for (int i = 0; i < kEnvelopePercentiles; ++i)
        out[i] = values[(size_t) std::lround ((double) i / (kEnvelopePercentiles - 1) * (double) (values.size() - 1))];
}
} // namespace

void measureCrestFactors (const float* left, const float* right, int numSamples, double sampleRate,
                          float& lowCrest, float& highCrest)
{
    TrackAnalysis a;
    measureCrest (left, right, numSamples, sampleRate, a);
    lowCrest = a.lowCrest;
    highCrest = a.highCrest;
}

TrackAnalysis analyseTrack (const ListenRequest& capture, bool isLearnCapture)
{
    // The follower and filters decay into denormals in silent passages.
    juce::ScopedNoDenormals noDenormals;

    TrackAnalysis a;
    const double fs = capture.sampleRate;
    const int n = (int) std::min (capture.left.size(), capture.right.size());
    a.sampleRate = fs;
    a.hostBpm = capture.hostBpm;
    a.learnCapture = isLearnCapture ? 1 : 0;
    if (! (fs > 0.0))
        return a;
    a.seconds = (float) (n / fs);
    if (n < (int) std::trunc (3.0 * fs))
        return a;

    const float* left = capture.left.data();
    const float* right = capture.right.data();

    measureLoudnessAndPeaks (left, right, n, fs, a);
    if (! measureLongTermSpectrum (left, right, n, fs, a))
        return a;
    measureShortFrames (left, right, n, fs, a);
    measureCrest (left, right, n, fs, a);
    measureEnvelope (left, right, n, fs, false, a.envelopeFull);
    measureEnvelope (left, right, n, fs, true, a.envelopeAbove100);
    a.valid = 1;
    return a;
}

} // namespace vl
