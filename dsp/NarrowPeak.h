#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace vl::dsp
{

// How far a narrow peak stands out of its surroundings in a power spectrum: one
// measure for the resonance suppressor and the track analysis, so that what LISTEN
// reads is what the suppressor will act on.
//
// The peak's power is the sum over its window's main lobe (bins k-1 .. k+1), which
// holds a steady tone's whole power wherever it falls between bins. The surroundings
// leave out the lobe and a guard of two bins each side (the window's near leakage),
// and hold at least kMinSideBins bins each side, so a low bin is compared with real
// neighbours, never with itself. The noise level expected in bin k is the geometric
// mean of the two sides' levels, each carried to bin k along a 1/f slope: no bias on
// a pink spectrum however lopsided the sides are. A side too short near DC or Nyquist
// is left out and the other stands for both.
//
// The height is the lobe's power above that noise, relative to the noise in a band
// a fifth of the peak's frequency wide (a little under a third of an octave) but at
// least one bin: a tone 14 dB above the noise in its third-octave band reads about
// 14.6 dB at any transform size and rate.
struct PeakRegion
{
    static constexpr int kGuardBins = 2;
    static constexpr int kMinSideBins = 6;
    static constexpr int kLowestSideBin = 3; // bins 0 .. 2 see the window's image across DC
    static constexpr double kComparisonWidth = 0.2;

    // Half-open bin ranges [first, end), as indices into running sums.
    int lobeFirst = 1, lobeEnd = 1, lowFirst = 1, lowEnd = 1, highFirst = 1, highEnd = 1;
    float lobeBins = 0.0f; // noise alone puts this many bins' worth of power in the lobe
    float comparisonBins = 1.0f;
    double noiseScale = 0.0; // noise level = sqrt (sumLow * sumHigh * noiseScale); 0: no surroundings

    // The region of `bin` (1 .. lastBin) in a spectrum of bins 0 .. lastBin whose
    // sides reach out to at least bin / sideRatio and bin * sideRatio (sideRatio >= 1).
    static PeakRegion of (int bin, int lastBin, double sideRatio) noexcept;

    // With running sums C of the bin powers P (C[0] = 0, C[i + 1] = C[i] + P[i]):
    double lobePower (const double* C) const noexcept { return C[lobeEnd] - C[lobeFirst]; }
    double noiseLevel (const double* C) const noexcept
    {
        const double low = std::max (0.0, C[lowEnd] - C[lowFirst]);
        const double high = std::max (0.0, C[highEnd] - C[highFirst]);
        return std::sqrt (low * high * noiseScale);
    }

    // The lobe's power above its noise and above chanceBins more bins' worth of it
    // (what noise alone reaches by chance), and the noise in the comparison band: the
    // height is above / bandNoise. bandNoise is 0 without surroundings or signal.
    struct Excess
    {
        double above, bandNoise;
    };
    Excess excess (const double* C, double chanceBins) const noexcept
    {
        const double noise = noiseLevel (C);
        return { lobePower (C) - (lobeBins + chanceBins) * noise, comparisonBins * noise };
    }

    // The same test as above > heightRatio * bandNoise without a square root: true when
    // lobe^2 > sumLow * sumHigh * gate, gate = heightGate (chanceBins, heightRatio).
    double heightGate (double chanceBins, double heightRatio) const noexcept
    {
        const double bins = lobeBins + chanceBins + heightRatio * comparisonBins;
        return noiseScale > 0.0 ? bins * bins * noiseScale : std::numeric_limits<double>::infinity();
    }
    bool passes (const double* C, double gate) const noexcept
    {
        const double lobe = lobePower (C);
        return lobe > 0.0 && lobe * lobe > (C[lowEnd] - C[lowFirst]) * (C[highEnd] - C[highFirst]) * gate;
    }
};

} // namespace vl::dsp
