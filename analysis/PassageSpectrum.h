#pragma once

#include "analysis/SpectrumGrid.h"
#include "core/LoudnessMeter.h"

#include <cstdint>
#include <vector>

namespace vl
{

// The long-term mid and side spectra of a file's loudest passages, on the
// spectrum grid: mean power spectral density per point (power per Hz of full
// scale); points at or past the file's Nyquist stay 0.
struct LongTermSpectrum
{
    std::vector<double> mid, side;
    int points = 0; // grid points that hold content at the file's rate
    double sampleRate = 0.0;
    float loudestLufs = -100.0f;
    int passages = 0;     // whole 3 s passages in the file
    int passagesUsed = 0; // of those, the ones averaged
};

// Picks the loudest passages and averages their spectra while the file streams
// past, in flat memory. The file is cut into 3 s passages from its start (a
// shorter last one is left out); a passage's loudness is the BS.1770 K-weighted
// mean square over it (the short-term loudness of that window). The passages
// above -70 LUFS whose loudness lies within 6 LU of the loudest (to a quarter
// LU) count, each frame's spectrum adding to the mean as Welch's estimate
// would, so louder passages weigh more. Passages wait in quarter-LU buckets of
// the 6 LU under the loudest so far; the rest are dropped as they come.
class PassageSpectrum
{
public:
    static constexpr double kPassageSeconds = 3.0;
    static constexpr double kWindowLu = 6.0;
    static constexpr double kStepLu = 0.25;

    // fftSize: the frames' size (MidSideFrames::frameSize). Allocates.
    PassageSpectrum (double sampleRate, int numChannels, int fftSize);

    // Every sample, in order, before the frames that end in it.
    void addSamples (const float* const* channels, int numSamples) noexcept;
    void addFrame (const double* midPsd, const double* sidePsd, int64_t centre) noexcept;

    LongTermSpectrum finish();

private:
    struct Bucket
    {
        std::vector<double> mid, side; // sums of frame spectra on the grid
        int64_t frames = 0;
        int passages = 0;
    };

    void closePassage() noexcept;
    void addToBucket (float lufs) noexcept;
    static constexpr int kBuckets = (int) (kWindowLu / kStepLu) + 1;

    double sampleRate;
    GridMap grid;

    // Loudness of the passage being read, and of every whole one so far.
    KWeightedSteps passageEnergy;
    std::vector<float> passageLufs; // one value per 3 s

    // The passage whose frames are being summed, on the frames' bins.
    int64_t openPassage = -1;
    std::vector<double> binMid, binSide;
    int64_t openFrames = 0;

    std::vector<Bucket> buckets; // bucket b at b mod kBuckets
    int64_t topBucket = 0;
    bool anyBucket = false;
    std::vector<double> gridMid, gridSide; // scratch
};

} // namespace vl
