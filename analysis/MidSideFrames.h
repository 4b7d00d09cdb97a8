#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace vl
{

// Hann-windowed, half-overlapping frames of the mid (L + R) / 2 and side
// (L - R) / 2 of a mono or stereo stream (mono: the channel is mid, side is
// silent), as one-sided power spectral densities: power per Hz of full scale,
// so levels compare across frame sizes and sample rates (Welch's estimate, frame
// by frame). Only whole frames count. Offline: allocates when constructed.
class MidSideFrames
{
public:
    // midPsd and sidePsd hold bins() values; centre is the frame's middle sample.
    using FrameSink = std::function<void (const double* midPsd, const double* sidePsd, int64_t centre)>;

    MidSideFrames (double sampleRate, int numChannels);

    // The power of two at or above fs / 3 samples: bins of at most 3 Hz at any
    // rate, enough to resolve the 20 Hz third-octave band.
    static int frameSize (double sampleRate) noexcept;

    int size() const noexcept { return n; }
    int bins() const noexcept { return n / 2 + 1; }
    double binHz() const noexcept { return sampleRate / n; }

    // Feeds numSamples of each channel; sink gets every frame completed.
    void process (const float* const* channels, int numSamples, const FrameSink& sink);

private:
    void runFrame (const FrameSink& sink);
    void powerSpectrum (const std::vector<float>& signal, std::vector<double>& psd) noexcept;

    double sampleRate;
    int numChannels, n, hop;
    juce::dsp::FFT fft;
    std::vector<float> window;
    double psdScale; // 1 / (fs * sum of w^2)

    std::vector<float> mid, side; // the frame being filled
    int fill = 0;
    int64_t frameStart = 0;

    std::vector<float> work; // 2n floats, as the real transform needs
    std::vector<double> midPsd, sidePsd;
};

} // namespace vl
