#include "builder/ShapedTracks.h"

#include "analysis/AnalyseTrack.h"
#include "analysis/ChainSettings.h"
#include "analysis/GenreTables.h"
#include "builder/TestTracks.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vl::test
{

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;

using Curve = std::array<double, kNumBands>;

// What a track is made of: a plain loop, an extra wide pad layer, and the
// balance it is shaped to (a genre's target plus a fault, dB per band centre).
struct Design
{
    TrackKind loop;
    bool widePad;
    int genre;
    double (*fault) (double hz);
};

double octavesAbove (double hz, double from)
{
    return std::max (0.0, std::log2 (hz / from));
}

// A bell of `db` at `centre`, `octaves` wide at half its height.
double bell (double hz, double centre, double db, double octaves)
{
    const double x = std::log2 (hz / centre) / (0.5 * octaves);
    return db / (1.0 + x * x);
}

const Design& designOf (ShapedKind kind)
{
    static const Design designs[] = {
        { TrackKind::dense, false, kTechno,
            [] (double hz) { return bell (hz, 50.0, 3.5, 1.2) + std::min (3.0, 2.0 * octavesAbove (hz, 5000.0)); } },
        { TrackKind::balanced, false, kHouse,
            [] (double hz) { return -std::min (16.0, 7.0 * octavesAbove (hz, 5000.0)); } },
        { TrackKind::bright, false, kTechno,
            [] (double hz) { return bell (hz, 3500.0, 1.5, 1.5) + std::min (5.5, 3.0 * octavesAbove (hz, 5000.0)); } },
        { TrackKind::sparse, false, kAmbient,
            [] (double hz) { return bell (hz, 300.0, 4.0, 1.5) - std::min (8.0, 3.0 * octavesAbove (hz, 3000.0)); } },
        { TrackKind::balanced, true, kDeepHouse,
            [] (double hz) { return bell (hz, 400.0, 4.5, 1.5) + bell (hz, 2500.0, -2.0, 1.5); } },
    };
    return designs[(int)kind];
}

// A detuned saw pad per channel (five voices a note, their own phases and a
// slow drift each) over a bed of noise: sides about as loud as the middle.
void addWidePad (ListenRequest& r)
{
    uint32_t state = 0x9e3779b9u;
    const auto random = [&]
    {
        state = state * 1664525u + 1013904223u;
        return (double)(state >> 8) / 16777216.0;
    };
    const double notes[] = { 220.0, 261.63, 329.63, 392.0 };
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& x = ch == 0 ? r.left : r.right;
        std::vector<double> pad (x.size (), 0.0);
        for (double f0 : notes)
            for (int voice = 0; voice < 5; ++voice)
            {
                const double detune = std::pow (2.0, (random () - 0.5) * 0.25 / 12.0);
                const double drift = 0.1 + 0.3 * random (), depth = 0.002 * random ();
                double phase = random ();
                for (size_t i = 0; i < x.size (); ++i)
                {
                    const double t = (double)i / r.sampleRate;
                    phase += f0 * detune * (1.0 + depth * std::sin (kTwoPi * drift * t)) / r.sampleRate;
                    phase -= std::floor (phase);
                    pad[i] += 2.0 * phase - 1.0;
                }
            }
        double lowPassed = 0.0, noiseState = 0.0;
        for (size_t i = 0; i < x.size (); ++i)
        {
            // A gentle one-pole low-pass takes the saws' edge off; the noise is the room.
            lowPassed += (pad[i] - lowPassed) * 0.25;
            noiseState = 0.97 * noiseState + (random () - 0.5);
            x[i] += (float)(0.006 * lowPassed + 0.004 * noiseState);
        }
    }
}

// Zero-phase filtering of one channel by a gain (dB) given at the band centres
// and interpolated over log frequency (held beyond the ends).
void filterChannel (std::vector<float>& x, double sampleRate, const Curve& gainDb)
{
    int order = 1;
    while ((size_t)1 << order < 2 * x.size ())
        ++order;
    const size_t size = (size_t)1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    std::copy (x.begin (), x.end (), data.begin ());
    fft.performRealOnlyForwardTransform (data.data (), true);
    for (size_t k = 0; k <= size / 2; ++k)
    {
        const double hz = std::max (1.0, k * sampleRate / size);
        double db;
        if (hz <= kBandCentres[0])
            db = gainDb[0];
        else if (hz >= kBandCentres[kNumBands - 1])
            db = gainDb[kNumBands - 1];
        else
        {
            int b = 0;
            while (kBandCentres[(size_t)b + 1] < hz)
                ++b;
            const double lo = std::log (kBandCentres[(size_t)b]), hi = std::log (kBandCentres[(size_t)b + 1]);
            const double w = (std::log (hz) - lo) / (hi - lo);
            db = gainDb[(size_t)b] * (1.0 - w) + gainDb[(size_t)b + 1] * w;
        }
        const float g = (float)std::pow (10.0, db / 20.0);
        data[2 * k] *= g;
        data[2 * k + 1] *= g;
    }
    fft.performRealOnlyInverseTransform (data.data ());
    std::copy (data.begin (), data.begin () + (long)x.size (), x.begin ());
}

void scalePeak (ListenRequest& r, double peakDb)
{
    double peak = 1.0e-9;
    for (size_t i = 0; i < r.left.size (); ++i)
        peak = std::max ({ peak, (double)std::abs (r.left[i]), (double)std::abs (r.right[i]) });
    const double g = std::pow (10.0, peakDb / 20.0) / peak;
    for (size_t i = 0; i < r.left.size (); ++i)
    {
        r.left[i] = (float)(r.left[i] * g);
        r.right[i] = (float)(r.right[i] * g);
    }
}
} // namespace

const char* shapedName (ShapedKind kind)
{
    const char* names[] = { "dense techno", "dull", "bright hats", "dark ambient", "wide pads" };
    return names[(int)kind];
}

ListenRequest makeShapedTrack (ShapedKind kind, double sampleRate, double seconds)
{
    const auto& design = designOf (kind);
    auto r = makeTrack (design.loop, sampleRate, seconds);
    if (design.widePad)
        addWidePad (r);

    ChainSettings clean;
    clean.genre = design.genre;
    clean.style = kClean;
    Curve wanted {};
    for (int b = 0; b < kNumBands; ++b)
        wanted[(size_t)b] = tonalTarget (clean, b) + design.fault (kBandCentres[(size_t)b]);

    // Two rounds: the loop's own spectrum is lumpy, so one filter lands near.
    for (int round = 0; round < 2; ++round)
    {
        const auto a = analyseTrack (r, false);
        Curve gain {};
        for (int b = 0; b < kNumBands; ++b)
            gain[(size_t)b] = std::clamp (wanted[(size_t)b] - (a.bandLevel[b] - a.bandLevel[17]), -30.0, 30.0);
        filterChannel (r.left, sampleRate, gain);
        filterChannel (r.right, sampleRate, gain);
        scalePeak (r, -3.0);
    }
    return r;
}

} // namespace vl::test
