/*
 * Sums frame spectra on the FFT bins for one passage at a time. When a frame from another passage
 * arrives, the finished sum is mapped to the grid and added to the bucket for that passage's
 * loudness. The buckets form a ring, so a new loudest passage reuses the slots of those that
 * became too quiet. Samples must run ahead of frames, because a passage whose loudness is not yet
 * known when it closes is lost.
 */
#include "analysis/PassageSpectrum.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
constexpr double kAbsoluteGateLufs = -70.0;

// The second modulo keeps negative buckets, which levels below 0 LUFS give, in range: with 25
// slots, -57 % 25 is -7, and (-7 + 25) % 25 is 18.
size_t slotOf (int64_t bucket, int count) noexcept
{
    return (size_t) (((bucket % count) + count) % count);
}
} // namespace

PassageSpectrum::PassageSpectrum (double rate, int channels, int fftSize)
    : sampleRate (rate),
      grid (fftSize, rate),
      binMid ((size_t) fftSize / 2 + 1),
      binSide ((size_t) fftSize / 2 + 1),
      buckets ((size_t) kBuckets),
      gridMid (spectrumgrid::kPoints),
      gridSide (spectrumgrid::kPoints)
{
    passageEnergy.prepare (rate, std::llround (kPassageSeconds * rate), channels);
    for (auto& b : buckets)
    {
        b.mid.assign (spectrumgrid::kPoints, 0.0);
        b.side.assign (spectrumgrid::kPoints, 0.0);
    }
}

void PassageSpectrum::addSamples (const float* const* channels, int numSamples) noexcept
{
    passageEnergy.process (channels, numSamples, [this] (double energy) {
        passageLufs.push_back (LoudnessMeter::loudnessOfPower (energy / (double) passageEnergy.length()));
    });
}

void PassageSpectrum::addFrame (const double* midPsd, const double* sidePsd, int64_t centre) noexcept
{
    // A frame belongs to the passage that holds its centre, even where its edges reach into a
    // neighbour.
    const int64_t passage = centre / passageEnergy.length();
    if (passage != openPassage)
    {
        // Must come before openPassage changes, since the loudness is looked up under the old
        // index.
        closePassage();
        openPassage = passage;
    }
    for (size_t k = 0; k < binMid.size(); ++k)
    {
        binMid[k] += midPsd[k];
        binSide[k] += sidePsd[k];
    }
    ++openFrames;
}

// Only a whole passage has a loudness; the frames of a last, shorter one are dropped.
void PassageSpectrum::closePassage() noexcept
{
    // The frame count also guards the initial openPassage of -1, which must not be used as an
    // index.
    if (openFrames > 0 && openPassage < (int64_t) passageLufs.size())
    {
        const float lufs = passageLufs[(size_t) openPassage];
        if (lufs > kAbsoluteGateLufs)
            addToBucket (lufs);
    }
    std::fill (binMid.begin(), binMid.end(), 0.0);
    std::fill (binSide.begin(), binSide.end(), 0.0);
    openFrames = 0;
}

void PassageSpectrum::addToBucket (float lufs) noexcept
{
    // Rounds toward minus infinity: -14.1 / 0.25 is -56.4, so bucket -57, which covers -14.25 up
    // to -14.0.
    const auto bucket = (int64_t) std::floor (lufs / kStepLu);
    if (! anyBucket || bucket > topBucket)
    {
        // The window moves up: empty the buckets that fall out of it.
        const int64_t dropped = anyBucket ? std::min<int64_t> (bucket - topBucket, kBuckets) : kBuckets;
        // Moving the top from -57 to -54 clears the slots of -56, -55 and -54, which until then
        // held -81, -80 and -79.
        for (int64_t b = bucket - dropped + 1; b <= bucket; ++b)
        {
            auto& slot = buckets[slotOf (b, kBuckets)];
            std::fill (slot.mid.begin(), slot.mid.end(), 0.0);
            std::fill (slot.side.begin(), slot.side.end(), 0.0);
            slot.frames = 0;
            slot.passages = 0;
        }
        topBucket = bucket;
        anyBucket = true;
    }
    // With the top at -54, bucket -78 still counts and -79 does not.
    if (bucket <= topBucket - kBuckets)
        return;

    // GridMap::add accumulates, so the scratch must start at zero.
    std::fill (gridMid.begin(), gridMid.end(), 0.0);
    std::fill (gridSide.begin(), gridSide.end(), 0.0);
    grid.add (binMid.data(), gridMid.data());
    grid.add (binSide.data(), gridSide.data());
    auto& slot = buckets[slotOf (bucket, kBuckets)];
    for (size_t p = 0; p < gridMid.size(); ++p)
    {
        slot.mid[p] += gridMid[p];
        slot.side[p] += gridSide[p];
    }
    slot.frames += openFrames;
    ++slot.passages;
}

LongTermSpectrum PassageSpectrum::finish()
{
    closePassage();

    LongTermSpectrum result;
    result.mid.assign (spectrumgrid::kPoints, 0.0);
    result.side.assign (spectrumgrid::kPoints, 0.0);
    result.points = grid.points();
    result.sampleRate = sampleRate;
    result.passages = (int) passageLufs.size();

    int64_t frames = 0;
    // Slots need no loudness check here, as whatever left the window was cleared when the top
    // moved.
    for (const auto& b : buckets)
    {
        for (size_t p = 0; p < result.mid.size(); ++p)
        {
            result.mid[p] += b.mid[p];
            result.side[p] += b.side[p];
        }
        frames += b.frames;
        result.passagesUsed += b.passages;
    }
    // If no passage passed the gate, the spectra stay zero.
    if (frames > 0)
        for (size_t p = 0; p < result.mid.size(); ++p)
        {
            result.mid[p] /= (double) frames;
            result.side[p] /= (double) frames;
        }
    for (float lufs : passageLufs)
        result.loudestLufs = std::max (result.loudestLufs, lufs);
    return result;
}

} // namespace vl
