/*
 * Collects loudness, true peak and sample peak from the same chunks and reports them on request.
 * process hands each chunk to the loudness object first, then scans every channel in pieces of at
 * most 8192 samples, with a ChannelPeak carrying the state from one piece to the next. The history
 * buffer is shared by the channels and rewritten by each scan, so nothing in it has to survive.
 * measurement finishes the peaks on copies and leaves the running state alone.
 */
#include "core/ProgrammeMeter.h"

#include "core/TruePeakMeter.h"

#include <algorithm>
#include <cmath>

namespace vl
{

namespace
{
// A window of 16 taps needs the 15 inputs before its newest one.
constexpr int kTail = truepeak::kTapsPerPhase - 1;
constexpr int kScanChunk = 8192;

float amplitudeDb (double linear) { return TruePeakMeter::toDb ((float) linear); }
} // namespace

ProgrammeMeter::ProgrammeMeter (double rate, int channels)
    : loudness (rate, channels), sampleRate (rate), numChannels (std::clamp (channels, 1, 2))
{
    history.resize ((size_t) (kTail + kScanChunk));
}

void ProgrammeMeter::process (const float* const* channels, int numSamples)
{
    if (numSamples <= 0)
        return;
    loudness.process (channels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int pos = 0; pos < numSamples; pos += kScanChunk)
            scan (peaks[(size_t) ch], channels[ch] + pos, std::min (kScanChunk, numSamples - pos), history.data());
    samples += numSamples;
}

// The live meter's skipping, per channel: a window whose largest input times
// the largest phase gain cannot beat the hold needs no interpolation.
void ProgrammeMeter::scan (ChannelPeak& channel, const float* x, int numSamples, double* history) noexcept
{
    const auto& taps = truepeak::interpolatorTaps();
    const double gainBound = truepeak::interpolatorGainBound();

    // The tail fills indices 0 to 14 and the new input starts at 15, so the window of the very
    // first sample can already reach back 15 places.
    std::copy (channel.tail.begin(), channel.tail.end(), history);
    for (int i = 0; i < numSamples; ++i)
        history[kTail + i] = (double) x[i];

    double peak = channel.truePeak;
    // Inputs at or below this limit cannot raise the hold. With a bound of 2 and a hold of 0.8,
    // for example, the limit is 0.4. It starts at zero, so leading digital silence is skipped as
    // well.
    double limit = peak / gainBound;
    float samplePeak = channel.samplePeak;
    int pending = channel.pending;
    for (int i = 0; i < numSamples; ++i)
    {
        const float magnitude = std::abs (x[i]);
        samplePeak = std::max (samplePeak, magnitude);
        // A loud sample stays inside 16 successive windows, its own included, so all of them must
        // be interpolated even if the samples after it are quiet.
        if (magnitude > limit)
            pending = truepeak::kTapsPerPhase;
        if (pending == 0)
            continue;
        --pending;
        peak = std::max (peak, truepeak::windowPeak (taps, history + kTail + i));
        limit = peak / gainBound;
    }

    // This also holds for pieces shorter than the tail: after one sample, entries 1 to 15 are
    // kept, which shifts the old tail by one place.
    std::copy (history + numSamples, history + numSamples + kTail, channel.tail.begin());
    channel.truePeak = peak;
    channel.samplePeak = samplePeak;
    channel.pending = pending;
}

ProgrammeMeasurement ProgrammeMeter::measurement() const
{
    ProgrammeMeasurement m;
    m.lufsIntegrated = loudness.integrated();
    m.loudnessRange = loudness.loudnessRange();
    m.maxMomentary = loudness.maxMomentary();
    m.maxShortTerm = loudness.maxShortTerm();
    m.numChannels = numChannels;
    m.seconds = (double) samples / sampleRate;
    m.sampleRate = sampleRate;

    // The interpolator's last windows reach past the end: play them out into
    // silence on copies, so the meter itself is left as it was.
    const std::array<float, truepeak::kTapsPerPhase> silence {};
    std::array<double, kTail + truepeak::kTapsPerPhase> scratch {};
    double largest = 0.0;
    float samplePeak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto channel = peaks[(size_t) ch];
        // Silence never exceeds the limit, so the count is set by hand to have all 16 closing
        // windows interpolated.
        channel.pending = truepeak::kTapsPerPhase;
        scan (channel, silence.data(), (int) silence.size(), scratch.data());
        m.channelTruePeakDb[(size_t) ch] = amplitudeDb (channel.truePeak);
        largest = std::max (largest, channel.truePeak);
        samplePeak = std::max (samplePeak, channel.samplePeak);
    }
    m.truePeakDb = amplitudeDb (largest);
    m.samplePeakDb = amplitudeDb (samplePeak);
    return m;
}

} // namespace vl
