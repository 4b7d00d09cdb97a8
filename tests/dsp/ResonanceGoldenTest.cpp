#include "dsp/Resonance.h"

#include "support/NamedCase.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <vector>

// The resonance suppressor against a plain reference written out from its
// definition: double precision, a textbook radix-2 FFT, per-sample ring buffers
// and per-bin loops and sums, with nothing taken from the module. Sharpness (how far
// the surroundings reach), selectivity (threshold), speed (attack and release per
// frame), depth, the frequency range, the power detected over frames, linked and
// mid/side detection and DELTA all shape the output, so a wrong sign, range or time
// constant in any of them shows up as a difference.
namespace
{

using Complex = std::complex<double>;
using Spectrum = std::vector<Complex>;
constexpr double kPi = 3.14159265358979323846;

// X_k = sum x_n e^(sign 2 pi i k n / N), unscaled: sign -1 forward, +1 inverse.
// The textbook radix-2 form: bit-reversed order, then butterflies of growing length.
Spectrum transform (Spectrum x, int sign)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1)
        for (size_t start = 0; start < n; start += length)
            for (size_t k = 0; k < length / 2; ++k)
            {
                const Complex w = std::polar (1.0, sign * 2.0 * kPi * (double) k / (double) length);
                const Complex a = x[start + k], b = w * x[start + k + length / 2];
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
            }
    return x;
}

struct Settings
{
    double depth, sharp, sel, speed, lo, hi;
    bool midSide, delta;
};

// The bins bin k is compared with: below and above it, leaving out k - 2 .. k + 2
// (the peak's three bins and the window's near leakage) and bins 0 .. 2 (the image
// across DC), reaching k / r and k * r but at least six bins each side. A side that
// cannot hold six bins is replaced by the other. Each side's share of a 1/f spectrum
// (the sum of 1/j over its bins) carries its level to bin k.
struct Surroundings
{
    bool found = false;
    int lowFirst = 0, lowLast = -1, highFirst = 0, highLast = -1;
    double lowShare = 0.0, highShare = 0.0;
};

Surroundings surroundingsOf (int k, int lastBin, double r)
{
    Surroundings a;
    a.lowLast = k - 3;
    a.lowFirst = std::max (3, std::min ((int) std::floor (k / r), a.lowLast - 5));
    a.highFirst = k + 3;
    a.highLast = std::min (lastBin, std::max ((int) std::ceil (k * r), a.highFirst + 5));
    const bool low = a.lowLast - a.lowFirst + 1 >= 6, high = a.highLast - a.highFirst + 1 >= 6;
    a.found = low || high;
    if (! low)
    {
        a.lowFirst = a.highFirst;
        a.lowLast = a.highLast;
    }
    if (! high)
    {
        a.highFirst = a.lowFirst;
        a.highLast = a.lowLast;
    }
    for (int j = a.lowFirst; j <= a.lowLast; ++j)
        a.lowShare += 1.0 / j;
    for (int j = a.highFirst; j <= a.highLast; ++j)
        a.highShare += 1.0 / j;
    return a;
}

class Reference
{
public:
    Reference (double sampleRate, const Settings& settings) : fs (sampleRate), s (settings)
    {
        n = fs <= 50000.0 ? 1024 : (fs <= 100000.0 ? 2048 : 4096);
        hop = n / 4;
        bins = n / 2 + 1;
        window.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
            window[(size_t) i] = std::sqrt (0.5 - 0.5 * std::cos (2.0 * kPi * i / n));
        for (int c = 0; c < 2; ++c)
        {
            ring[c].assign ((size_t) n, 0.0);
            overlap[c].assign ((size_t) n, 0.0);
            dry[c].assign ((size_t) n, 0.0);
            reduction[c].assign ((size_t) bins, 0.0);
            detected[c].assign ((size_t) bins, 0.0);
        }

        // Per bin: the time constant of its detected power, its surroundings and weight.
        const double e = std::clamp (s.sharp / 100.0, 0.0, 1.0);
        const double r = std::pow (2.0, (1.0 - 0.85 * e) / 2.0);
        const double lo = std::min (0.9 * s.hi, s.lo), hi = s.hi;
        keep.assign ((size_t) bins, 0.0);
        around.assign ((size_t) bins, Surroundings {});
        weight.assign ((size_t) bins, 0.0);
        for (int i = 1; i <= n / 2; ++i)
        {
            const double seconds = std::clamp (20.0 / (i * fs / n), 0.02, 0.1);
            keep[(size_t) i] = std::exp (-1.0 / (seconds * fs / hop));
            around[(size_t) i] = surroundingsOf (i, n / 2, r);
            const double f = i * fs / n;
            weight[(size_t) i] = std::clamp (3.0 * std::log2 (f / lo) + 1.0, 0.0, 1.0)
                                 * std::clamp (3.0 * std::log2 (hi / f) + 1.0, 0.0, 1.0);
        }
    }

    void process (vl::test::StereoSignal& io)
    {
        std::vector<float>* channels[2] = { &io.left, &io.right };
        for (size_t i = 0; i < io.left.size(); ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const double x = (*channels[c])[i];
                ring[c][(size_t) (n - hop + position)] = x;
                const double y = overlap[c][(size_t) position];
                // The dry signal, delayed by N.
                const double d = dry[c].front();
                dry[c].pop_front();
                dry[c].push_back (x);
                (*channels[c])[i] = (float) (s.delta ? d - y : y);
            }
            if (++position == hop)
            {
                frame();
                for (auto& r : ring)
                {
                    std::rotate (r.begin(), r.begin() + hop, r.end());
                    std::fill (r.end() - hop, r.end(), 0.0);
                }
                position = 0;
            }
        }
    }

    double largestReductionDb = 0.0; // over every frame and bin, smoothed as applied

private:
    void frame()
    {
        const double depth = std::clamp (s.depth, 0.0, 24.0);
        const double threshold = std::clamp (s.sel / 100.0, 0.0, 1.0) * 8.0 + 1.0;
        const double sp = std::clamp (s.speed / 100.0, 0.0, 1.0);
        const double frameRate = fs / hop;
        const double attack = std::exp (-1.0 / (0.06 * std::pow (0.05, sp) * frameRate));
        const double release = std::exp (-1.0 / (0.6 * std::pow (0.0667, sp) * frameRate));

        Spectrum spectra[2];
        for (int c = 0; c < 2; ++c)
        {
            Spectrum x ((size_t) n);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] = ring[c][(size_t) i] * window[(size_t) i];
            spectra[c] = transform (x, -1);
            spectra[c].resize ((size_t) bins);
        }
        if (s.midSide)
            for (int k = 0; k < bins; ++k)
            {
                const Complex l = spectra[0][(size_t) k], r = spectra[1][(size_t) k];
                spectra[0][(size_t) k] = (l + r) / 2.0;
                spectra[1][(size_t) k] = (l - r) / 2.0;
            }

        for (int pass = 0; pass < (s.midSide ? 2 : 1); ++pass)
        {
            // This frame's power, and the power detected over several frames.
            std::vector<double> now ((size_t) bins);
            auto& P = detected[pass];
            for (int k = 0; k < bins; ++k)
            {
                now[(size_t) k] = s.midSide ? std::norm (spectra[pass][(size_t) k])
                                            : (std::norm (spectra[0][(size_t) k]) + std::norm (spectra[1][(size_t) k])) / 2.0;
                P[(size_t) k] = keep[(size_t) k] * P[(size_t) k] + (1.0 - keep[(size_t) k]) * now[(size_t) k];
            }
            const auto sum = [] (const std::vector<double>& x, int first, int last) {
                double total = 0.0;
                for (int j = first; j <= last; ++j)
                    total += x[(size_t) j];
                return total;
            };

            double largest = 0.0;
            for (int k = 0; k < bins; ++k)
                if (weight[(size_t) k] > 0.0)
                    largest = std::max (largest, P[(size_t) k]);
            const double floorPower = 1.0e-7 * largest;

            auto& G = reduction[pass];
            for (int k = 1; k < bins; ++k)
            {
                double v = 0.0;
                const auto& a = around[(size_t) k];
                if (weight[(size_t) k] > 0.0 && P[(size_t) k] > floorPower && a.found)
                {
                    // Noise expected in bin k: each side carried to k along 1/f, then their geometric mean.
                    const double lowAtK = sum (P, a.lowFirst, a.lowLast) / a.lowShare / k;
                    const double highAtK = sum (P, a.highFirst, a.highLast) / a.highShare / k;
                    const double noise = std::sqrt (lowAtK * highAtK);
                    const int lobeFirst = std::max (1, k - 1), lobeLast = std::min (n / 2, k + 1);
                    const double lobe = sum (P, lobeFirst, lobeLast);
                    const double lobeNow = sum (now, lobeFirst, lobeLast);

                    // A local maximum within the three bins, on average and in this frame.
                    const auto peaksNear = [&] (const std::vector<double>& x) {
                        bool found = false;
                        for (int j = std::max (1, k - 1); j <= std::min (k + 1, bins - 2); ++j)
                            found = found || (x[(size_t) j] >= x[(size_t) j - 1] && x[(size_t) j] >= x[(size_t) j + 1]);
                        return found;
                    };
                    const bool localMaximum = peaksNear (P) && peaksNear (now);

                    // Height: the lobe above its noise and two more bins of it (chance),
                    // over the noise in a fifth of the frequency (at least one bin).
                    const double height = (lobe - (lobeLast - lobeFirst + 1 + 2.0) * noise) / (std::max (1.0, 0.2 * k) * noise);
                    if (noise > 0.0 && height > 0.0 && localMaximum && lobeNow >= 0.25 * lobe && lobeNow <= 2.0 * lobe)
                    {
                        const double excess = 10.0 * std::log10 (height) - threshold;
                        if (excess > 0.0)
                            v = std::min (excess, depth) * weight[(size_t) k];
                    }
                }
                G[(size_t) k] = v + (G[(size_t) k] - v) * (v > G[(size_t) k] ? attack : release);
            }
            G[0] = 0.0;

            // The reduction covers each peak's three bins, then is smoothed twice.
            std::vector<double> widened ((size_t) bins);
            for (int k = 0; k < bins; ++k)
                widened[(size_t) k] = std::max ({ G[(size_t) std::max (k - 1, 0)], G[(size_t) k], G[(size_t) std::min (k + 1, bins - 1)] });

            const auto smooth = [this] (const std::vector<double>& in) {
                std::vector<double> out ((size_t) bins);
                for (int k = 0; k < bins; ++k)
                    out[(size_t) k] = 0.25 * in[(size_t) std::max (k - 1, 0)] + 0.5 * in[(size_t) k]
                                      + 0.25 * in[(size_t) std::min (k + 1, bins - 1)];
                return out;
            };
            const auto S2 = smooth (smooth (widened));

            for (int k = 0; k < bins; ++k)
            {
                largestReductionDb = std::max (largestReductionDb, S2[(size_t) k]);
                const double g = std::pow (10.0, -S2[(size_t) k] / 20.0);
                if (s.midSide)
                    spectra[pass][(size_t) k] *= g;
                else
                    for (auto& spectrum : spectra)
                        spectrum[(size_t) k] *= g;
            }
        }

        if (s.midSide)
            for (int k = 0; k < bins; ++k)
            {
                const Complex m = spectra[0][(size_t) k], sd = spectra[1][(size_t) k];
                spectra[0][(size_t) k] = m + sd;
                spectra[1][(size_t) k] = m - sd;
            }

        for (int c = 0; c < 2; ++c)
        {
            // The whole spectrum of a real signal from its non-negative half.
            Spectrum full ((size_t) n);
            for (int k = 0; k < bins; ++k)
                full[(size_t) k] = spectra[c][(size_t) k];
            for (int k = bins; k < n; ++k)
                full[(size_t) k] = std::conj (spectra[c][(size_t) (n - k)]);
            const auto y = transform (full, +1);

            auto& o = overlap[c];
            std::rotate (o.begin(), o.begin() + hop, o.end());
            std::fill (o.end() - hop, o.end(), 0.0);
            for (int i = 0; i < n; ++i)
                o[(size_t) i] += y[(size_t) i].real() / n * window[(size_t) i] * 0.5;
        }
    }

    double fs;
    Settings s;
    int n = 1024, hop = 256, bins = 513, position = 0;
    std::vector<double> window, weight, keep;
    std::vector<Surroundings> around;
    std::vector<double> ring[2], overlap[2], reduction[2], detected[2];
    std::deque<double> dry[2];
};

// Noise with a ringing tone that starts and stops (attack and release), a steady pair
// of close partials (which the neighbourhood width decides about) and a low tone near
// the bottom of the range. The right channel differs, and has a side-only tone.
vl::test::StereoSignal ringingMix (double fs, double seconds)
{
    const int n = (int) (seconds * fs);
    const auto noiseL = vl::test::whiteNoise (n, 0.04, 21), noiseR = vl::test::whiteNoise (n, 0.04, 22);
    vl::test::StereoSignal s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        const double ring = (t > 0.15 && t < 0.45) ? 0.2 * std::sin (2.0 * kPi * 1000.0 * t) : 0.0;
        const double pair = 0.06 * (std::sin (2.0 * kPi * 5000.0 * t) + std::sin (2.0 * kPi * 5400.0 * t));
        const double low = 0.1 * std::sin (2.0 * kPi * 230.0 * t);
        const double sideTone = 0.05 * std::sin (2.0 * kPi * 2600.0 * t);
        s.left[(size_t) i] = (float) (noiseL[(size_t) i] + ring + pair + low + sideTone);
        s.right[(size_t) i] = (float) (noiseR[(size_t) i] + 0.5 * ring + pair + low - sideTone);
    }
    return s;
}

using GoldenCase = vl::test::NamedCase<Settings>;

class ResonanceGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P (ResonanceGolden, WholeOutputMatchesTheReference)
{
    const auto& c = GetParam();
    const auto& s = c.data;
    for (double fs : { 44100.0, 96000.0 })
    {
        const auto input = ringingMix (fs, 0.7);

        vl::dsp::Resonance module;
        module.settings = { (float) s.depth, (float) s.sharp, (float) s.sel, (float) s.speed, (float) s.lo, (float) s.hi,
                            s.midSide ? 1 : 0, s.delta };
        module.prepare (fs, 512);
        const auto output = vl::test::processed (module, input, 512);

        auto expected = input;
        Reference reference (fs, s);
        reference.process (expected);

        const auto worst = vl::test::largestDifference (output, expected);
        EXPECT_LE (worst.largest, 1.0e-6) << c.name << " at " << fs << " Hz, worst at sample " << worst.at;
        // Not vacuous: bins are pulled down by several dB.
        EXPECT_GT (reference.largestReductionDb, 3.0) << c.name << " at " << fs << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, ResonanceGolden,
    ::testing::Values (GoldenCase { "LinkedSharpLowThresholdFast", { 8.0, 80.0, 15.0, 85.0, 200.0, 12000.0, false, false } },
                       GoldenCase { "LinkedWideHighThresholdSlow", { 12.0, 10.0, 70.0, 15.0, 300.0, 6000.0, false, false } },
                       GoldenCase { "MidSide", { 6.0, 50.0, 40.0, 50.0, 150.0, 9000.0, true, false } },
                       GoldenCase { "Delta", { 10.0, 60.0, 30.0, 60.0, 200.0, 12000.0, false, true } },
                       GoldenCase { "RangeLowAboveHigh", { 9.0, 40.0, 25.0, 70.0, 8000.0, 3000.0, false, false } }),
    vl::test::CaseName());

} // namespace
