/*
 * Cuts a stream into overlapping windowed frames and hands the mid and side power density of each
 * to a callback. Samples collect across calls until a frame is full, so call lengths don't matter.
 * The second half of a full frame then becomes the first half of the next. The callback must use
 * or copy the spectra before returning, as the next frame overwrites them.
 */
#include "analysis/MidSideFrames.h"

#include "analysis/TrackAnalysis.h"
#include "dsp/PowerOfTwo.h"

#include <algorithm>

namespace vl
{

int MidSideFrames::frameSize (double sampleRate) noexcept
{
    // At 48 kHz, 16000 rounds up to 16384, giving bins of about 2.93 Hz. The minimum order of 1
    // keeps the hop above zero, without which a full frame would never drain.
    return 1 << std::max (1, dsp::orderAtLeast (sampleRate / 3.0));
}

MidSideFrames::MidSideFrames (double rate, int channels)
    : sampleRate (rate),
      numChannels (std::clamp (channels, 1, 2)),
      n (frameSize (rate)),
      hop (n / 2),
      fft (dsp::orderAtLeast (n)),
      window (hannWindow (n)),
      mid ((size_t) n),
      side ((size_t) n),
      work (2 * (size_t) n),
      midPsd ((size_t) bins()),
      sidePsd ((size_t) bins())
{
    double energy = 0.0;
    for (float w : window)
        energy += (double) w * w;
    // Dividing by the window's energy cancels both its attenuation and the frame length.
    psdScale = 1.0 / (sampleRate * energy);
}

void MidSideFrames::process (const float* const* channels, int numSamples, const FrameSink& sink)
{
    const float* left = channels[0];
    const float* right = channels[numChannels - 1];
    for (int i = 0; i < numSamples;)
    {
        const int run = std::min (numSamples - i, n - fill);
        for (int k = 0; k < run; ++k)
        {
            mid[(size_t) (fill + k)] = numChannels == 1 ? left[i + k] : 0.5f * (left[i + k] + right[i + k]);
            side[(size_t) (fill + k)] = numChannels == 1 ? 0.0f : 0.5f * (left[i + k] - right[i + k]);
        }
        i += run;
        fill += run;
        if (fill == n)
        {
            runFrame (sink);
            std::copy (mid.begin() + hop, mid.end(), mid.begin());
            std::copy (side.begin() + hop, side.end(), side.begin());
            // With n = 16384, 8192 samples stay, so the next frame completes after 8192 more.
            fill -= hop;
            frameStart += hop;
        }
    }
}

void MidSideFrames::runFrame (const FrameSink& sink)
{
    powerSpectrum (mid, midPsd);
    if (numChannels == 2)
        powerSpectrum (side, sidePsd); // mono: stays silent
    sink (midPsd.data(), sidePsd.data(), frameStart + n / 2);
}

// |X[k]|^2 / (fs sum w^2), doubled for the bins that stand for negative frequencies too.
void MidSideFrames::powerSpectrum (const std::vector<float>& signal, std::vector<double>& psd) noexcept
{
    for (int i = 0; i < n; ++i)
        work[(size_t) i] = signal[(size_t) i] * window[(size_t) i];
    fft.performRealOnlyForwardTransform (work.data(), true);
    for (int k = 0; k <= n / 2; ++k)
    {
        const double re = work[2 * (size_t) k], im = work[2 * (size_t) k + 1];
        psd[(size_t) k] = (k == 0 || k == n / 2 ? 1.0 : 2.0) * psdScale * (re * re + im * im);
    }
}

} // namespace vl
