#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vl
{

// The tonal balance as reference matchers commonly measure it, so the match can
// be judged by the same figure: mid and side power in the 31 ISO third-octave
// bands (centres 1000 * 2^(k / 3) Hz, k = -17 ... 13, edges a sixth of an
// octave either side) from a Welch PSD of the whole file (the Hann frames of
// MidSideFrames, half overlapping, bins of at most 3 Hz), each in dB relative
// to its own mean over the bands 100 Hz - 6.3 kHz.
struct ThirdOctaveBalance
{
    static constexpr int kBands = 31;
    static constexpr int kFirstIndex = -17;

    std::array<float, kBands> midDb {}, sideDb {};

    static double centreHz (int band) noexcept;
};

// Sums the frames' power spectral densities, then reads the bands.
class WelchBands
{
public:
    WelchBands (int bins, double binHz);

    void addFrame (const double* midPsd, const double* sidePsd) noexcept;
    int64_t frames() const noexcept { return count; }

    ThirdOctaveBalance balance() const;

private:
    std::array<float, ThirdOctaveBalance::kBands> relativeLevels (const std::vector<double>& psd) const;

    double binHz;
    std::vector<double> midSum, sideSum;
    int64_t count = 0;
};

// The distance between two balances: the RMS of their difference over mid and
// side together, the 28 bands 31.5 Hz - 16 kHz of each (56 values), in dB.
double tonalDistanceDb (const ThirdOctaveBalance& a, const ThirdOctaveBalance& b) noexcept;

// The same with the side bands that reach below sideFromHz (their lower edge
// under it) left out: of the RMS, and of the mean over 100 Hz - 6.3 kHz the
// other side bands are taken relative to, which would carry what lies below
// into every one of them. What a match is off by beside a mono bass.
double tonalDistanceDb (const ThirdOctaveBalance& a, const ThirdOctaveBalance& b, double sideFromHz) noexcept;

} // namespace vl
