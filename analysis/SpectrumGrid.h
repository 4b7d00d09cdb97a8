#pragma once

#include <vector>

namespace vl
{

// The frequency grid long-term spectra are kept on, the same at every sample
// rate so that files at different rates compare point by point: 1/48 octave
// apart, 1000 * 2^(i / 48) Hz for i = -288 ... 216 (15.6 Hz to 22.6 kHz).
namespace spectrumgrid
{
constexpr int kPoints = 505;
constexpr int kFirstIndex = -288;
constexpr int kPerOctave = 48;

double hz (int point) noexcept;
// Width in Hz of the 1/48 octave around a point.
double widthHz (int point) noexcept;
} // namespace spectrumgrid

// Reads a power spectral density on the bins of one FFT size at the grid's
// points: the mean of the bins within 1/96 octave of a point or, where no bin
// is that close (low frequencies), the value interpolated between the two bins
// around it. Points whose 1/48 octave reaches past Nyquist have no value.
class GridMap
{
public:
    GridMap (int fftSize, double sampleRate);

    // Points 0 ... points() - 1 hold values at this rate.
    int points() const noexcept { return count; }

    // grid[p] += value of point p, for p < points().
    void add (const double* binPsd, double* grid) const noexcept;

private:
    struct Tap
    {
        int bin;
        double weight;
    };
    std::vector<Tap> taps;
    std::vector<int> firstTap; // point p's taps: [firstTap[p], firstTap[p + 1])
    int count = 0;
};

} // namespace vl
