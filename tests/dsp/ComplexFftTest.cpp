#include "dsp/ComplexFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace
{

constexpr double kTwoPi = 6.283185307179586476925;

// A plain DFT in double precision: the reference.
std::vector<std::complex<double>> dft (const std::vector<std::complex<float>>& x, int sign)
{
    const int n = (int) x.size();
    std::vector<std::complex<double>> y ((size_t) n);
    for (int k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        for (int i = 0; i < n; ++i)
            sum += std::complex<double> (x[(size_t) i]) * std::polar (1.0, sign * kTwoPi * (double) ((std::int64_t) k * i % n) / n);
        y[(size_t) k] = sum;
    }
    return y;
}

std::vector<std::complex<float>> noise (int n, std::uint32_t seed)
{
    std::vector<std::complex<float>> x ((size_t) n);
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return (float) (seed / 2147483648.0 - 1.0);
    };
    for (auto& v : x)
        v = { next(), next() };
    return x;
}

// Every size the resonance suppressor uses (44.1 to 192 kHz): the forward transform
// matches the reference to float rounding, the inverse (not divided by the size) gives
// the input back N times over, and two instances of one size (one set of
// plans, different buffers) agree bit for bit.
TEST (ComplexFft, MatchesTheDftAndInvertsAtEverySize)
{
    for (int order = vl::dsp::ComplexFft::kMinOrder; order <= vl::dsp::ComplexFft::kMaxOrder; ++order)
    {
        const int n = 1 << order;
        const auto x = noise (n, 0x9e3779b9u + (std::uint32_t) order);
        vl::dsp::ComplexFft a, b;
        a.prepare (order);
        b.prepare (order);

        std::copy (x.begin(), x.end(), a.time());
        std::copy (x.begin(), x.end(), b.time());
        a.forward();
        b.forward();
        const auto reference = dft (x, -1);
        double worst = 0.0;
        for (int k = 0; k < n; ++k)
        {
            worst = std::max (worst, std::abs (std::complex<double> (a.spectrum()[k]) - reference[(size_t) k]));
            ASSERT_EQ (a.spectrum()[k], b.spectrum()[k]) << "order " << order << " bin " << k;
        }
        // Noise of unit range: bins of about sqrt(N / 3); the float rounding adds up over log N passes.
        EXPECT_LT (worst, 4.0e-8 * n) << "order " << order;

        a.inverse();
        double back = 0.0;
        for (int i = 0; i < n; ++i)
            back = std::max (back, (double) std::abs (a.time()[i] / (float) n - x[(size_t) i]));
        EXPECT_LT (back, 2.0e-6) << "order " << order;
    }
}

// A tone exactly on bin 5 lands in bin 5 alone, with amplitude N.
TEST (ComplexFft, ToneOnABinGivesThatBin)
{
    constexpr int order = 10, n = 1 << order, bin = 5;
    vl::dsp::ComplexFft fft;
    fft.prepare (order);
    for (int i = 0; i < n; ++i)
        fft.time()[i] = std::complex<float> (std::polar (1.0, kTwoPi * bin * i / n));
    fft.forward();
    for (int k = 0; k < n; ++k)
        EXPECT_NEAR (std::abs (fft.spectrum()[k]), k == bin ? (double) n : 0.0, 1.0e-3) << "bin " << k;
}

} // namespace
