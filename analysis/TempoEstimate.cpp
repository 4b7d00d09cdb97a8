#include "analysis/TempoEstimate.h"

#include "analysis/TrackAnalysis.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vl
{

namespace
{
constexpr double kFrameSeconds = 0.01;   // hop of the onset envelope
constexpr double kWindowSeconds = 0.08;  // at least (4096 points at 48 kHz): shorter windows leave a
                                         // chord's beating in the flux, and it lines up into a slow beat
constexpr double kLocalMeanSeconds = 0.1; // onsets are what stands above the last and next 100 ms
constexpr double kMinBpm = 60.0, kMaxBpm = 200.0, kGridBpm = 0.05;
constexpr double kPreferredLowBpm = 80.0, kPreferredHighBpm = 160.0;
constexpr double kOctaveShare = 0.6;
constexpr int kTeeth = 4; // a tempo's evidence: its first four beats
// A steady beat's comb strength must exceed this over the square root of the
// frames: noise reaches about half of it by chance (0.08 in 20 s), the test
// loops and the demo track 0.7-0.96.
constexpr double kMinStrengthTimesRootFrames = 8.0;

// Spectral flux on band magnitudes (Dixon 2006, "Onset detection revisited"):
// per 10 ms frame, how far the third-octave band amplitudes of a Hann-windowed
// frame of the mid signal rose above the previous frame's, summed over bands.
// Amplitudes, not their logarithms: a hit counts by its weight in the mix, so
// the kick and the snare carry the beat and soft sixteenth hats do not.
// Frame f is centred on its hop, with silence outside the recording; it is
// taken as soon as its last sample has arrived.
} // namespace

struct TempoEstimator::OnsetFlux
{
    OnsetFlux (double sampleRate, int hopLength)
        : hop (hopLength),
          order ((int) std::ceil (std::log2 (kWindowSeconds * sampleRate))),
          size (1 << order),
          fft (order),
          window ((size_t) size),
          bandOfBin ((size_t) size / 2 + 1, 0),
          frame (2 * (size_t) size)
    {
        for (int i = 0; i < size; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));
        for (int k = 1; k <= size / 2; ++k)
            bandOfBin[(size_t) k] = nearestBand (k * sampleRate / size);
    }

    void add (const float* left, const float* right, int n)
    {
        const size_t at = mids.size();
        mids.resize (at + (size_t) n);
        for (int i = 0; i < n; ++i)
            mids[at + (size_t) i] = 0.5f * (left[i] + right[i]);
        received += n;
        while (frameStart (next) + size <= received)
            takeFrame();
        // Keep only what frames to come still need.
        const auto needed = std::max<int64_t> (0, frameStart (next));
        if (needed - first > (int64_t) size * 8)
        {
            mids.erase (mids.begin(), mids.begin() + (std::ptrdiff_t) (needed - first));
            first = needed;
        }
    }

    std::vector<double> finish()
    {
        const int64_t frames = received / hop;
        while (next < frames)
            takeFrame();
        flux.resize ((size_t) frames);
        return std::move (flux);
    }

private:
    int64_t frameStart (int64_t f) const noexcept { return f * hop + hop / 2 - size / 2; }

    void takeFrame()
    {
        const int64_t start = frameStart (next);
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int64_t i = std::max<int64_t> (0, -start); i < size && start + i < received; ++i)
        {
            const float mid = mids[(size_t) (start + i - first)];
            frame[(size_t) i] = std::isfinite (mid) ? mid * window[(size_t) i] : 0.0f;
        }
        fft.performRealOnlyForwardTransform (frame.data(), true);

        power.fill (0.0);
        for (int k = 1; k <= size / 2; ++k)
        {
            const double re = frame[2 * (size_t) k], im = frame[2 * (size_t) k + 1];
            power[(size_t) bandOfBin[(size_t) k]] += re * re + im * im;
        }
        double rise = 0.0;
        for (size_t b = 0; b < power.size(); ++b)
        {
            const double amplitude = std::sqrt (power[b]);
            rise += std::max (0.0, amplitude - previous[b]);
            previous[b] = amplitude;
        }
        flux.push_back (next > 0 ? rise : 0.0);
        ++next;
    }

    const int hop, order, size;
    juce::dsp::FFT fft;
    std::vector<float> window;
    std::vector<int> bandOfBin;
    std::vector<float> frame;
    std::array<double, kNumBands> previous {}, power {};

    std::vector<float> mids; // the mid signal from sample `first` on
    int64_t first = 0, received = 0, next = 0;
    std::vector<double> flux;
};

namespace
{

// The flux above its local mean, then without its own mean: the onsets as a
// zero-mean signal whose autocorrelation shows their periodicity.
std::vector<double> onsetEnvelope (const std::vector<double>& flux, int reach)
{
    const int n = (int) flux.size();
    std::vector<double> sums ((size_t) n + 1, 0.0);
    for (int i = 0; i < n; ++i)
        sums[(size_t) i + 1] = sums[(size_t) i] + flux[(size_t) i];

    std::vector<double> envelope ((size_t) n);
    double mean = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const int lo = std::max (0, i - reach), hi = std::min (n, i + reach + 1);
        const double local = (sums[(size_t) hi] - sums[(size_t) lo]) / (hi - lo);
        envelope[(size_t) i] = std::max (0.0, flux[(size_t) i] - local);
        mean += envelope[(size_t) i];
    }
    mean /= std::max (1, n);
    for (auto& e : envelope)
        e -= mean;
    return envelope;
}

// Autocorrelation at an integer lag, per overlapping frame.
double autocorrelation (const std::vector<double>& x, int lag)
{
    const int n = (int) x.size() - lag;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += x[(size_t) i] * x[(size_t) (i + lag)];
    return n > 0 ? sum / n : 0.0;
}

struct Comb
{
    std::vector<double> acf; // normalised by lag 0, lags 0 ... size - 1

    // Mean normalised autocorrelation at the first beats of a period (frames)
    // that fit, linearly interpolated between lags.
    double strength (double period) const
    {
        double sum = 0.0;
        int teeth = 0;
        for (int m = 1; m <= kTeeth && m * period < (double) acf.size() - 1.0; ++m, ++teeth)
            sum += at (m * period);
        return teeth > 0 ? sum / teeth : 0.0;
    }

    double at (double lag) const
    {
        const int i = (int) lag;
        return acf[(size_t) i] + (lag - i) * (acf[(size_t) i + 1] - acf[(size_t) i]);
    }
};

// The period refined on ever later beats (1, 2, 4 ... 32 beats away), each the
// autocorrelation's peak near its multiple, placed between frames by a
// parabola: a beat 32 periods away pins the period to a thirtieth of a frame.
double refinePeriod (const std::vector<double>& envelope, double period)
{
    constexpr int kReach = 2;
    for (int m = 1; m <= 32; m *= 2)
    {
        const int centre = (int) std::lround (m * period);
        const int first = centre - kReach - 1;
        if (centre + kReach + 1 > (int) envelope.size() / 2)
            break;
        std::array<double, 2 * kReach + 3> r {};
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = autocorrelation (envelope, first + (int) i);
        const auto peak = (size_t) (std::max_element (r.begin() + 1, r.end() - 1) - r.begin());
        if (r[peak] < r[peak - 1] || r[peak] < r[peak + 1]) // the peak lies outside the reach: keep what we have
            break;
        const double curve = r[peak - 1] - 2.0 * r[peak] + r[peak + 1];
        const double offset = curve < 0.0 ? 0.5 * (r[peak - 1] - r[peak + 1]) / curve : 0.0;
        period = (first + (double) peak + offset) / m;
    }
    return period;
}
} // namespace

namespace
{
int hopFor (double sampleRate)
{
    return std::max (1, (int) std::lround (kFrameSeconds * sampleRate));
}

TempoEstimate tempoOfFlux (const std::vector<double>& flux, double sampleRate)
{
    TempoEstimate result;
    const double frameSeconds = (double) hopFor (sampleRate) / sampleRate;
    const auto envelope = onsetEnvelope (flux, (int) std::lround (kLocalMeanSeconds / frameSeconds));

    auto periodAt = [frameSeconds] (double bpm) { return 60.0 / (bpm * frameSeconds); };
    // Lags for every tooth of the slowest tempo, within half the recording.
    const double slowest = periodAt (kMinBpm);
    const int lags = std::min ((int) std::ceil (kTeeth * slowest) + 2, (int) envelope.size() / 2);
    const double energy = autocorrelation (envelope, 0);
    if (lags < (int) std::ceil (slowest) + 2 || ! (energy > 1.0e-12))
        return result;

    Comb comb;
    for (int lag = 0; lag < lags; ++lag)
        comb.acf.push_back (autocorrelation (envelope, lag) / energy);

    double bestBpm = kFallbackBpm, bestStrength = -1.0;
    for (int step = 0; kMinBpm + step * kGridBpm <= kMaxBpm; ++step)
        if (const double bpm = kMinBpm + step * kGridBpm, s = comb.strength (periodAt (bpm)); s > bestStrength)
            bestStrength = s, bestBpm = bpm;
    if (! (bestStrength * std::sqrt ((double) envelope.size()) >= kMinStrengthTimesRootFrames))
        return result;

    // Into 80-160 by octaves, as far as the recording holds the octave.
    double chosen = bestBpm;
    for (double octave = bestBpm; octave > kPreferredHighBpm || octave < kPreferredLowBpm;)
    {
        octave = octave > kPreferredHighBpm ? octave / 2.0 : octave * 2.0;
        if (octave < kMinBpm || octave > kMaxBpm || comb.strength (periodAt (octave)) < kOctaveShare * bestStrength)
            break;
        chosen = octave;
    }

    const double bpm = 60.0 / (refinePeriod (envelope, periodAt (chosen)) * frameSeconds);
    if (std::isfinite (bpm) && bpm > 0.5 * kMinBpm && bpm < 2.0 * kMaxBpm)
    {
        result.bpm = bpm;
        result.found = true;
    }
    return result;
}
} // namespace

TempoEstimator::TempoEstimator (double rate)
    : flux (rate > 0.0 ? std::make_unique<OnsetFlux> (rate, hopFor (rate)) : nullptr), sampleRate (rate)
{
}

TempoEstimator::~TempoEstimator() = default;

void TempoEstimator::add (const float* left, const float* right, int numSamples)
{
    if (flux != nullptr && numSamples > 0)
        flux->add (left, right, numSamples);
}

TempoEstimate TempoEstimator::finish()
{
    return flux != nullptr ? tempoOfFlux (flux->finish(), sampleRate) : TempoEstimate {};
}

TempoEstimate estimateTempo (const float* left, const float* right, int numSamples, double sampleRate)
{
    TempoEstimator estimator (sampleRate);
    estimator.add (left, right, numSamples);
    return estimator.finish();
}

} // namespace vl
