#include "dsp/Resonance.h"

#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The suppressor on the material it meets: steady tones at a given height above pink
// noise, noise alone, and a resonance that rings after each hit of a drum loop. Heights
// are tone power over the noise power in the tone's third-octave band.
namespace
{

using vl::dsp::Resonance;
using vl::dsp::ResonanceSettings;
using vl::test::StereoSignal;
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0 };

// Pink noise power per Hz at 1 kHz: about -20 dBFS RMS over the audio band.
constexpr double kPinkDensity = 1.0e-6;

// Power of the pink noise above in one third-octave band (the same in every band).
double pinkThirdOctavePower() { return kPinkDensity * 1000.0 * std::log (std::pow (2.0, 1.0 / 3.0)); }

double toneAmplitudeAbovePink (double heightDb) { return std::sqrt (2.0 * pinkThirdOctavePower() * std::pow (10.0, heightDb / 10.0)); }

StereoSignal pinkPair (double fs, int n)
{
    return { vl::test::pinkNoise (n, fs, kPinkDensity, 41), vl::test::pinkNoise (n, fs, kPinkDensity, 42) };
}

// A steady tone heightDb above independent pink noise on each channel.
StereoSignal toneInPink (double freqHz, double heightDb, double fs, int n)
{
    auto x = pinkPair (fs, n);
    const auto tone = vl::test::sine (freqHz, fs, n, toneAmplitudeAbovePink (heightDb));
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        x.left[i] += tone[i];
        x.right[i] += tone[i];
    }
    return x;
}

const std::vector<float>& channel (const StereoSignal& s, int c) { return c == 0 ? s.left : s.right; }

StereoSignal run (const ResonanceSettings& s, double fs, const StereoSignal& in, int& latency)
{
    Resonance rs;
    rs.settings = s;
    rs.prepare (fs, 512);
    latency = rs.getLatency();
    return vl::test::processed (rs, in, 512);
}

ResonanceSettings atDepth (float depthDb)
{
    ResonanceSettings s; // sharpness, selectivity and speed 50 %, 200 Hz - 12 kHz
    s.rs_depth = depthDb;
    return s;
}

// Mean over both channels of the tone's level change (dB), input against the
// latency-aligned output over the last `seconds` of the input.
double toneChangeDb (const StereoSignal& in, const StereoSignal& out, int latency, double freqHz, double fs, double seconds)
{
    const int len = (int) (seconds * fs), start = (int) in.left.size() - latency - len;
    double change = 0.0;
    for (int c = 0; c < 2; ++c)
        change += 0.5 * vl::test::toDb (vl::test::toneAmplitude (channel (out, c).data() + start + latency, len, freqHz, fs)
                                        / vl::test::toneAmplitude (channel (in, c).data() + start, len, freqHz, fs));
    return change;
}

// The largest level change (dB) in any sixth-octave band from 100 Hz to 16 kHz between
// the input and the latency-aligned output, over the whole output: one Hann-windowed
// transform of each channel's full length, bands summed over their bins.
double largestBandChangeDb (const StereoSignal& in, const StereoSignal& out, int latency, double fs)
{
    const int len = (int) in.left.size() - latency;
    int order = 1;
    while ((1 << order) < len)
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);

    auto spectrum = [&] (const float* x) {
        std::vector<float> buf (2 * (size_t) size, 0.0f);
        for (int i = 0; i < len; ++i)
            buf[(size_t) i] = x[i] * (float) (0.5 - 0.5 * std::cos (kTwoPi * i / len));
        fft.performFrequencyOnlyForwardTransform (buf.data(), true);
        return buf;
    };
    double largest = 0.0;
    for (int c = 0; c < 2; ++c)
    {
        const auto a = spectrum (channel (in, c).data()), b = spectrum (channel (out, c).data() + latency);
        for (double lo = 100.0; lo < 16000.0; lo *= std::pow (2.0, 1.0 / 6.0))
        {
            double pa = 0.0, pb = 0.0;
            for (int k = (int) std::ceil (lo * size / fs); k < (int) std::ceil (lo * std::pow (2.0, 1.0 / 6.0) * size / fs); ++k)
            {
                pa += (double) a[(size_t) k] * a[(size_t) k];
                pb += (double) b[(size_t) k] * b[(size_t) k];
            }
            if (pa > 0.0)
                largest = std::max (largest, std::abs (vl::test::toDb (std::sqrt (pb / pa))));
        }
    }
    return largest;
}

TEST (ResonanceOnMaterial, PullsASteadyToneInPinkNoiseDownByMostOfTheDepth)
{
    for (double fs : kRates)
        for (double freqHz : { 250.0, 1000.0, 4000.0, 8000.0 })
        {
            const int n = (int) (1.6 * fs);
            const auto in = toneInPink (freqHz, 14.0, fs, n);
            for (float depth : { 6.0f, 12.0f })
            {
                int latency = 0;
                const auto out = run (atDepth (depth), fs, in, latency);
                const double change = toneChangeDb (in, out, latency, freqHz, fs, 1.0);
                EXPECT_LE (change, -0.75 * depth) << freqHz << " Hz at " << fs << ", depth " << depth;
                EXPECT_GE (change, -depth - 0.5) << freqHz << " Hz at " << fs << ", depth " << depth;
            }
        }
}

TEST (ResonanceOnMaterial, SharpnessCatchesANarrowPeakAsWellOrBetter)
{
    // A narrow peak stands out of a narrow neighbourhood as much as of a wide one.
    for (double fs : kRates)
    {
        const int n = (int) (1.6 * fs);
        const auto in = toneInPink (1000.0, 14.0, fs, n);
        double previous = 0.0;
        for (float sharp : { 0.0f, 50.0f, 100.0f })
        {
            auto s = atDepth (12.0f);
            s.rs_sel = 0.0f;
            s.rs_sharp = sharp;
            int latency = 0;
            const auto out = run (s, fs, in, latency);
            const double change = toneChangeDb (in, out, latency, 1000.0, fs, 1.0);
            EXPECT_LE (change, -9.0) << "sharpness " << sharp << " at " << fs;
            if (sharp > 0.0f)
            {
                EXPECT_LE (change, previous + 0.5) << "sharpness " << sharp << " at " << fs;
            }
            previous = change;
        }
    }
}

TEST (ResonanceOnMaterial, LeavesNoiseAndLowTonesAlone)
{
    struct Case
    {
        const char* name;
        double toneHz, heightDb; // no tone when toneHz is 0
        bool white;
    };
    const Case cases[] = {
        { "pink noise", 0.0, 0.0, false },
        { "white noise", 0.0, 0.0, true },
        { "250 Hz tone 3 dB above pink noise", 250.0, 3.0, false },
        { "1 kHz tone 3 dB above pink noise", 1000.0, 3.0, false },
        { "4 kHz tone 3 dB above pink noise", 4000.0, 3.0, false },
    };
    for (double fs : kRates)
        for (const auto& c : cases)
            for (float depth : { 6.0f, 12.0f })
            {
                const int n = (int) (1.2 * fs);
                auto in = c.white ? StereoSignal { vl::test::whiteNoise (n, 0.1, 51), vl::test::whiteNoise (n, 0.1, 52) }
                                  : (c.toneHz > 0.0 ? toneInPink (c.toneHz, c.heightDb, fs, n) : pinkPair (fs, n));
                int latency = 0;
                const auto out = run (atDepth (depth), fs, in, latency);
                EXPECT_LE (largestBandChangeDb (in, out, latency, fs), 0.5) << c.name << " at " << fs << ", depth " << depth;
                if (c.toneHz > 0.0)
                {
                    EXPECT_GE (toneChangeDb (in, out, latency, c.toneHz, fs, 0.8), -0.5) << c.name << " at " << fs << ", depth " << depth;
                }
            }
}

// A drum loop at 120 BPM (kick, off-beat hats, a pink bed) whose kick may excite a 2 kHz
// mode that decays with a 60 ms time constant: it rings for about a fifth of a second
// after every kick and is gone long before the next.
struct DrumLoop
{
    static constexpr double kBeat = 0.5, kModeHz = 2000.0, kModeDecay = 0.06;
    StereoSignal withMode, withoutMode;

    DrumLoop (double fs, int beats)
    {
        const int n = (int) (beats * kBeat * fs);
        withoutMode = pinkPair (fs, n);
        for (auto& ch : { &withoutMode.left, &withoutMode.right })
            for (auto& x : *ch)
                x *= 0.3f;
        const auto hats = vl::test::whiteNoise (n, 0.15, 61);
        withMode = withoutMode;
        for (int i = 0; i < n; ++i)
        {
            const double t = std::fmod (i / fs, kBeat), offBeat = std::fmod (i / fs + 0.5 * kBeat, kBeat);
            // The kick's pitch drops from 410 Hz to 50 Hz within a few tens of milliseconds.
            const double kick = 0.5 * std::exp (-t / 0.08) * std::sin (kTwoPi * (50.0 * t + 12.0 * (1.0 - std::exp (-30.0 * t))));
            const double hat = hats[(size_t) i] * std::exp (-offBeat / 0.01);
            const double mode = 0.1 * std::exp (-t / kModeDecay) * std::sin (kTwoPi * kModeHz * t);
            for (auto* s : { &withoutMode, &withMode })
            {
                const float add = (float) (kick + hat + (s == &withMode ? mode : 0.0));
                s->left[(size_t) i] += add;
                s->right[(size_t) i] += add;
            }
        }
    }
};

TEST (ResonanceOnMaterial, PullsDownARingingModeWhileItRingsAndReleasesAfter)
{
    for (double fs : kRates)
    {
        const int beats = 8;
        const DrumLoop loop (fs, beats);
        auto s = atDepth (9.0f);
        Resonance rs;
        rs.settings = s;
        rs.prepare (fs, 512);
        const int latency = rs.getLatency();
        const int band = Resonance::displayBandOf (DrumLoop::kModeHz);
        const double releaseS = 0.6 * std::pow (0.0667, 0.5); // speed 50 %

        // The 2 kHz display band's reduction after every 64-sample call.
        auto out = loop.withMode;
        std::vector<float> reading;
        for (size_t pos = 0; pos < out.left.size(); pos += 64)
        {
            rs.process (out.left.data() + pos, out.right.data() + pos, (int) std::min ((size_t) 64, out.left.size() - pos));
            reading.push_back (rs.regionReductionDb[(size_t) band].load());
        }
        // A frame reads the input up to the call that ran it.
        auto readingAt = [&] (double seconds) { return reading[std::min (reading.size() - 1, (size_t) (seconds * fs / 64))]; };

        // From the second beat on (the first fills the detection): the mode is pulled
        // down while it rings, and once the ring has fallen 20 dB (2.8 time constants)
        // the reduction lets go with the release time constant.
        for (int beat = 1; beat < beats; ++beat)
        {
            const double hit = beat * DrumLoop::kBeat, ringEnd = hit + 2.8 * DrumLoop::kModeDecay;
            float during = 0.0f;
            for (double t = hit; t < hit + DrumLoop::kModeDecay; t += 0.002)
                during = std::max (during, readingAt (t));
            EXPECT_GE (during, 3.0f) << "beat " << beat << " at " << fs;
            EXPECT_LE (readingAt (ringEnd + releaseS), 0.37f * during + 0.1f) << "beat " << beat << " at " << fs;
            EXPECT_LE (readingAt (ringEnd + 2.0 * releaseS), 0.14f * during + 0.1f) << "beat " << beat << " at " << fs;
        }

        // The mode's level while it rings drops; the loop without it is left alone.
        double in = 0.0, cut = 0.0;
        for (int beat = 1; beat < beats; ++beat)
        {
            const int start = (int) ((beat * DrumLoop::kBeat + 0.005) * fs), len = (int) (DrumLoop::kModeDecay * fs);
            in += vl::test::toneAmplitude (loop.withMode.left.data() + start, len, DrumLoop::kModeHz, fs);
            cut += vl::test::toneAmplitude (out.left.data() + start + latency, len, DrumLoop::kModeHz, fs);
        }
        EXPECT_LE (vl::test::toDb (cut / in), -3.0) << fs;

        // Without the mode nothing rings: the kick's pitch drop passes its bins within a
        // frame or two and keeps its peak.
        int latencyWithout = 0;
        const auto outWithout = run (s, fs, loop.withoutMode, latencyWithout);
        EXPECT_LE (largestBandChangeDb (loop.withoutMode, outWithout, latencyWithout, fs), 0.5) << fs;
        const int len = (int) loop.withoutMode.left.size() - latencyWithout;
        EXPECT_NEAR (vl::test::toDb (vl::test::peak (outWithout.left.data() + latencyWithout, len) / vl::test::peak (loop.withoutMode.left.data(), len)), 0.0, 0.2) << fs;
    }
}

} // namespace
