// The finishing limiter's side of the peer comparison (scripts/compare-limiters):
// test programmes, the limiter and its loudness plan on a file, and the figures
// the table compares. Raw files are interleaved stereo 32-bit float, as the
// LV2 host reads and writes them.
//
//   vorlane_finishing_compare programmes DIR [--seconds S]
//   vorlane_finishing_compare raw IN.wav OUT.raw [--pad SECONDS]
//   vorlane_finishing_compare finish IN.wav OUT.raw --lufs T --ceiling C
//   vorlane_finishing_compare measure FILE.raw --rate HZ [--lufs-only]
//   vorlane_finishing_compare residual REFERENCE.raw OUTPUT.raw --rate HZ
#include "core/LoudnessPlan.h"
#include "core/ProgrammeMeter.h"
#include "support/ReferenceTruePeak.h"
#include "tools/AudioFiles.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;

// size() reads the left channel alone, so both vectors have to be kept at one length by whoever
// fills or resizes them.
struct Stereo
{
    std::vector<float> left, right;
    size_t size() const { return left.size(); }
};

// The first match wins, and the loop ends one short of argc so that argv[i + 1] exists: a name
// typed last, with no value after it, gives the fallback.
std::string option (int argc, char** argv, const std::string& name, const std::string& fallback = {})
{
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return argv[i + 1];
    return fallback;
}

bool flag (int argc, char** argv, const std::string& name)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] == name)
            return true;
    return false;
}

bool readRaw (const std::string& path, Stereo& s)
{
    FILE* f = std::fopen (path.c_str(), "rb");
    if (f == nullptr)
        return false;
    float frame[2];
    // Frames are read until a full pair no longer arrives, so a lone float at the end of the file
    // is dropped and the two channels stay equally long. Samples are appended, so the caller
    // passes an empty Stereo.
    while (std::fread (frame, sizeof (float), 2, f) == 2)
    {
        s.left.push_back (frame[0]);
        s.right.push_back (frame[1]);
    }
    std::fclose (f);
    return true;
}

bool writeRaw (const std::string& path, const Stereo& s)
{
    FILE* f = std::fopen (path.c_str(), "wb");
    if (f == nullptr)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const float frame[2] = { s.left[i], s.right[i] };
        std::fwrite (frame, sizeof (float), 2, f);
    }
    // Closing writes out what stdio still holds in its buffer, so a failure here means the file is
    // incomplete.
    return std::fclose (f) == 0;
}

bool readWav (const std::string& path, Stereo& s, double& rate)
{
    vl::cli::AudioFile file;
    juce::String error;
    if (! vl::cli::readAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), file, error))
    {
        std::cerr << error << std::endl;
        return false;
    }
    // A mono file supplies channel 0 to both sides; of a file with more than two channels, the
    // first two are used.
    const int right = file.audio.getNumChannels() > 1 ? 1 : 0;
    const auto* l = file.audio.getReadPointer (0);
    const auto* r = file.audio.getReadPointer (right);
    s.left.assign (l, l + file.audio.getNumSamples());
    s.right.assign (r, r + file.audio.getNumSamples());
    rate = file.sampleRate;
    return true;
}

// The rate is fixed at kRate, so this suits the generated programmes and not audio read from a
// file at another rate.
bool writeWav (const std::string& path, const Stereo& s)
{
    juce::AudioBuffer<float> audio (2, (int) s.size());
    audio.copyFrom (0, 0, s.left.data(), (int) s.size());
    audio.copyFrom (1, 0, s.right.data(), (int) s.size());
    juce::String error;
    if (vl::cli::writeAudioFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), audio, kRate,
                                 vl::cli::FileFormat::wav, vl::cli::SampleBits::int24, error))
        return true;
    std::cerr << error << std::endl;
    return false;
}

// --- Test programmes: pre-masters of three characters, peaking near -1 dBFS. ---

void normalise (Stereo& s)
{
    // One peak is taken over both channels and one gain applied to both, which keeps the stereo
    // balance. A peak of 1.78 gives a gain of 0.5 and ends at 0.89, about -1 dBFS. Silence keeps a
    // gain of 1 instead of dividing by zero.
    float peak = 0.0f;
    for (size_t i = 0; i < s.size(); ++i)
        peak = std::max (peak, std::max (std::abs (s.left[i]), std::abs (s.right[i])));
    const float g = peak > 0.0f ? 0.89f / peak : 1.0f;
    for (size_t i = 0; i < s.size(); ++i)
    {
        s.left[i] *= g;
        s.right[i] *= g;
    }
}

// Four to the floor at 126 BPM, a hard kick under a saw bass, offbeat hats and a chord stab.
Stereo dense (double seconds)
{
    const int n = (int) (seconds * kRate);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    // A fixed seed repeats the same noise on every run, so figures from different runs are about
    // the same programme.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double beat = 60.0 / 126.0;
    double kickPhase = 0.0, bassPhase = 0.0;
    float hatState = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        const double inBeat = std::fmod (t, beat);
        // The pitch falls within each beat, from 208 Hz at its start to about 107 Hz after 25 ms
        // and on towards 48 Hz. The phase is therefore summed sample by sample; computing it as
        // frequency times t would make it jump as the frequency moves.
        kickPhase += 2.0 * kPi * (48.0 + 160.0 * std::exp (-inBeat / 0.025)) / kRate;
        const double kick = std::exp (-inBeat / 0.18) * std::sin (kickPhase);
        const double bassNotes[] = { 55.0, 55.0, 65.4, 49.0 };
        // One note lasts four beats, about 1.9 s at 126 BPM. At t = 4 s the quotient is 2.1, so
        // index 2 plays 65.4 Hz.
        const double bassFreq = bassNotes[(int) (t / (4 * beat)) % 4];
        bassPhase = std::fmod (bassPhase + bassFreq / kRate, 1.0);
        // The bass drops to 0.3 of its level as the kick strikes and is back at about 0.74 after
        // 80 ms, leaving the attack to the kick.
        const double duck = 1.0 - 0.7 * std::exp (-inBeat / 0.08);
        const double bass = 0.35 * duck * (2.0 * bassPhase - 1.0);
        // The half-beat shift restarts the hat's decay midway between two kicks.
        const double hatTime = std::fmod (t + beat / 2, beat);
        const float white = noise (rng);
        // hatState is a one-pole low-pass of the noise; taking it away from the noise below leaves
        // the high end, 0.3 times the difference between the new sample and the previous state.
        hatState = 0.3f * hatState + 0.7f * white;
        const double hat = 0.25 * std::exp (-hatTime / 0.03) * (white - hatState);
        const double stabTime = std::fmod (t, 8 * beat);
        const double stab = stabTime < 1.5 * beat
                              ? 0.12 * std::exp (-stabTime / 0.3)
                                    * (std::sin (2 * kPi * 220 * t) + std::sin (2 * kPi * 277.2 * t) + std::sin (2 * kPi * 329.6 * t))
                              : 0.0;
        s.left[(size_t) i] = (float) (kick + bass + hat + stab);
        // Kick and bass are equal on both sides, while hat and stab are a little lower on the
        // right, so the channels are not identical.
        s.right[(size_t) i] = (float) (kick + bass + 0.8 * hat + 0.9 * stab);
    }
    normalise (s);
    return s;
}

// Plucked notes with sharp attacks, a few a second, spread across the stereo field.
Stereo sparse (double seconds)
{
    const int n = (int) (seconds * kRate);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    std::mt19937 rng (12);
    std::uniform_real_distribution<double> u (0.0, 1.0);
    const double notes[] = { 196.0, 246.9, 293.7, 392.0, 493.9, 587.3, 784.0 };
    // The next note starts 0.2 to 0.8 s after this one. Notes, pans, levels and gaps all draw from
    // the one generator, so adding or reordering a draw changes the whole programme after it.
    for (double start = 0.05; start < seconds; start += 0.2 + 0.6 * u (rng))
    {
        // u stays below 1, so the index runs from 0 to 6.
        const double f = notes[(int) (u (rng) * 7)], pan = u (rng), level = 0.3 + 0.7 * u (rng);
        const int first = (int) (start * kRate);
        // A note rings for up to 2.5 s, longer than the gap to the next, so notes overlap and are
        // added into the buffers; the bound cuts the last ones at the end of the programme.
        for (int i = first; i < std::min (n, first + (int) (2.5 * kRate)); ++i)
        {
            const double t = (i - first) / kRate;
            double v = 0.0;
            // Higher harmonics start weaker and die faster: the first decays at 3.5 per second,
            // the eighth at 14, so a note is bright at its attack and dull in its tail.
            for (int h = 1; h <= 8; ++h)
                v += std::exp (-t * (2.0 + 1.5 * h)) * std::sin (2 * kPi * f * h * t) / h;
            // The level rises from zero with a time constant of 0.5 ms, 24 samples: sharp, but
            // without a step at the first sample.
            v *= level * (1.0 - std::exp (-t / 0.0005));
            // The gains go from 1 and 0.4 at pan 0 to 0.4 and 1 at pan 1, so a note is heard on
            // both sides wherever it sits.
            s.left[(size_t) i] += (float) (v * (1.0 - 0.6 * pan));
            s.right[(size_t) i] += (float) (v * (0.4 + 0.6 * pan));
        }
    }
    normalise (s);
    return s;
}

// Slow chords of detuned saws that swell and fade, with a soft sub.
Stereo pads (double seconds)
{
    const int n = (int) (seconds * kRate);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    const double chords[4][3] = { { 130.8, 164.8, 196.0 }, { 110.0, 130.8, 164.8 }, { 87.3, 110.0, 130.8 }, { 98.0, 123.5, 146.8 } };
    std::vector<double> phases (24, 0.0);
    double lowL = 0.0, lowR = 0.0;
    // The one-pole smoothing coefficient for a corner near 2.5 kHz, about 0.28 at 48 kHz; it
    // softens the saws' edges.
    const double lowCoefficient = 1.0 - std::exp (-2 * kPi * 2500.0 / kRate);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / kRate;
        const int chord = (int) (t / 4.0) % 4;
        // The swell is zero at every multiple of 4 s, just where the chord changes, and full 2 s
        // later. The jump in the saws' pitch and in the sub's phase therefore falls in silence.
        const double swell = 0.5 - 0.5 * std::cos (2 * kPi * std::fmod (t, 4.0) / 4.0);
        double l = 0.0, r = 0.0;
        for (int v = 0; v < 3; ++v)
            for (int d = 0; d < 4; ++d)
            {
                auto& p = phases[(size_t) (v * 4 + d)];
                // The four voices of a note sit at -0.45, -0.15, +0.15 and +0.45 percent of its
                // pitch. Even voices go left and odd ones right, so each side beats in its own
                // way.
                p = std::fmod (p + chords[chord][v] * (1.0 + 0.003 * (d - 1.5)) / kRate, 1.0);
                (d % 2 == 0 ? l : r) += 2.0 * p - 1.0;
            }
        lowL += (l - lowL) * lowCoefficient;
        lowR += (r - lowR) * lowCoefficient;
        // An octave below the chord's first note, 65.4 Hz for the first chord, and the same on
        // both sides.
        const double sub = 0.4 * std::sin (2 * kPi * chords[chord][0] / 2 * t);
        s.left[(size_t) i] = (float) (swell * (0.15 * lowL + sub));
        s.right[(size_t) i] = (float) (swell * (0.15 * lowR + sub));
    }
    normalise (s);
    return s;
}

// --- Figures ---

double threadSeconds()
{
    // CPU time of the calling thread: time spent waiting, or used by other threads and processes,
    // does not count.
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

vl::ProgrammeMeasurement measure (const Stereo& s, double rate)
{
    vl::ProgrammeMeter meter (rate, 2);
    const float* channels[2] = { s.left.data(), s.right.data() };
    meter.process (channels, (int) s.size());
    return meter.measurement();
}

// Cross-correlation of the two mono sums by FFT; the lag (output later than
// the reference by that many samples) with the largest correlation.
int bestLag (const Stereo& reference, const Stereo& output, int maxLag)
{
    // The FFT's correlation is circular. The extra maxLag of zeros keeps lags up to that size
    // either way from mixing with those wrapped round from the other end. 30 s at 48 kHz need
    // 1456384 points, which rounds up to order 21.
    const size_t n = std::max (reference.size(), output.size()) + (size_t) maxLag;
    int order = 1;
    while (((size_t) 1 << order) < n)
        ++order;
    const size_t size = (size_t) 1 << order;
    juce::dsp::FFT fft (order);
    // The transform works in place and returns complex bins as pairs of floats, hence two floats
    // for each point.
    std::vector<float> a (2 * size, 0.0f), b (2 * size, 0.0f);
    for (size_t i = 0; i < reference.size(); ++i)
        a[i] = reference.left[i] + reference.right[i];
    for (size_t i = 0; i < output.size(); ++i)
        b[i] = output.left[i] + output.right[i];
    fft.performRealOnlyForwardTransform (a.data());
    fft.performRealOnlyForwardTransform (b.data());
    // b times the conjugate of a: the correlation at lag k peaks where b[i + k] matches a[i].
    for (size_t k = 0; k <= size / 2; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1], br = b[2 * k], bi = b[2 * k + 1];
        b[2 * k] = br * ar + bi * ai;
        b[2 * k + 1] = bi * ar - br * ai;
    }
    fft.performRealOnlyInverseTransform (b.data());
    int best = 0;
    float bestValue = -1e30f;
    for (int lag = -maxLag; lag <= maxLag; ++lag)
    {
        // Negative lags lie at the end of the circular result: with a size of 1024, lag -3 is at
        // index 1021. Adding size first keeps the remainder from going negative.
        const float v = b[(size_t) ((lag + (int) size) % (int) size)];
        if (v > bestValue)
            bestValue = v, best = lag;
    }
    return best;
}

// gain is the factor on the reference that matches the output, and db the energy left over
// relative to the output's, so lower means closer.
struct Residual
{
    int lag = 0;
    double gain = 0.0, db = 0.0;
};

// Output minus the reference at the gain that matches them best, over both
// channels, in dB under the output; at the best lag and its neighbours.
Residual residual (const Stereo& reference, const Stereo& output)
{
    // The search covers 16384 samples either way, about 0.34 s at 48 kHz. It uses a mono sum in
    // single precision, so the lags around its answer are tried again on both channels in double.
    const int centre = bestLag (reference, output, 16384);
    // The starting 1e9 dB gives way to the first lag that can be judged. It is what comes back
    // when either side is silent or the two do not overlap.
    Residual best { 0, 0.0, 1e9 };
    for (int lag = centre - 2; lag <= centre + 2; ++lag)
    {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            const auto j = (long) i + lag;
            // Frames without a partner at this lag are left out of all three sums, so gain and
            // residual describe the overlap alone.
            if (j < 0 || j >= (long) output.size())
                continue;
            for (int ch = 0; ch < 2; ++ch)
            {
                const double x = ch == 0 ? reference.left[i] : reference.right[i];
                const double y = ch == 0 ? output.left[(size_t) j] : output.right[(size_t) j];
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
        }
        if (xx <= 0.0 || yy <= 0.0)
            continue;
        // The least-squares gain. If the output is exactly twice the reference, with xx = 1, xy =
        // 2 and yy = 4, then g is 2 and the error 4 - 8 + 4 = 0.
        const double g = xy / xx;
        const double error = yy - 2.0 * g * xy + g * g * xx; // sum of (y - g x)^2
        // The floor turns a perfect match, or an error rounded just below zero, into -300 dB where
        // the logarithm would have no finite value. A hundredth of the output's energy reads -20
        // dB.
        const double db = 10.0 * std::log10 (std::max (1e-30, error / yy));
        if (db < best.db)
            best = { lag, g, db };
    }
    return best;
}

// Exit code 2 marks a wrong call, apart from the 1 that the commands return when a file cannot be
// read or written.
int usage()
{
    std::cerr << "usage: vorlane_finishing_compare programmes|raw|finish|measure|residual ... (see the source's header)" << std::endl;
    return 2;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];

    if (command == "programmes")
    {
        const double seconds = std::stod (option (argc, argv, "--seconds", "30"));
        const auto folder = std::string (argv[2]) + "/";
        juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).createDirectory();
        // The chain stops at the first file that fails, and each programme is made only once the
        // one before it is written.
        return writeWav (folder + "dense.wav", dense (seconds)) && writeWav (folder + "sparse.wav", sparse (seconds))
                       && writeWav (folder + "pads.wav", pads (seconds))
                   ? 0
                   : 1;
    }

    if (command == "raw" && argc >= 4)
    {
        Stereo s;
        double rate = 0.0;
        if (! readWav (argv[2], s, rate))
            return 1;
        // The padding is given in seconds of the file's own rate: 0.5 s at 44100 Hz adds 22050
        // silent frames.
        const auto pad = (size_t) (std::stod (option (argc, argv, "--pad", "0")) * rate);
        s.left.resize (s.size() + pad, 0.0f);
        // size() already reports the padded left channel here, so the right one has to count from
        // its own length.
        s.right.resize (s.right.size() + pad, 0.0f);
        // A raw file carries neither rate nor length, so both are printed for the caller, the
        // length with its padding.
        std::printf ("%.0f %zu\n", rate, s.size());
        return writeRaw (argv[3], s) ? 0 : 1;
    }

    if (command == "finish" && argc >= 4)
    {
        Stereo in;
        double rate = 0.0;
        if (! readWav (argv[2], in, rate))
            return 1;
        const vl::LoudnessTarget target { std::stod (option (argc, argv, "--lufs", "-14")), std::stod (option (argc, argv, "--ceiling", "-1")) };
        const float* channels[2] = { in.left.data(), in.right.data() };
        vl::BufferSource source (channels, 2, (int64_t) in.size(), rate);

        // The output is sized in advance because the callback places each block by its position; a
        // block delivered again for the same position replaces the earlier one.
        Stereo out { std::vector<float> (in.size()), std::vector<float> (in.size()) };
        const auto plan = vl::planLoudness (source, target, {}, [&out] (const float* const* ch, int, int64_t position, int frames) {
            std::copy (ch[0], ch[0] + frames, out.left.begin() + position);
            std::copy (ch[1], ch[1] + frames, out.right.begin() + position);
        });

        // The limiter's own cost: one more render of the plan, nothing measured.
        const double started = threadSeconds();
        vl::renderFinished (source, plan.limiter, [] (const float* const*, int, int64_t, int) {});
        // Milliseconds of CPU for each second of audio: 600 ms spent on a 30 s programme prints
        // 20. Reading the source is part of the figure.
        const double cpuMsPerSecond = (threadSeconds() - started) * 1000.0 / ((double) in.size() / rate);
        std::printf ("gain %.4f renders %d lufs %.4f maxReduction %.3f averageReduction %.3f cpu %.3f heavy %d gentle %.1f\n",
                     plan.limiter.gainDb, plan.renders, plan.lufs, plan.reduction.maxDb, plan.reduction.averageDb,
                     cpuMsPerSecond, plan.heavy ? 1 : 0, plan.gentleLufs);
        return writeRaw (argv[3], out) ? 0 : 1;
    }

    if (command == "measure")
    {
        Stereo s;
        if (! readRaw (argv[2], s))
            return 1;
        const double rate = std::stod (option (argc, argv, "--rate", "48000"));
        const auto m = measure (s, rate);
        if (flag (argc, argv, "--lufs-only"))
        {
            std::printf ("%.4f\n", m.lufsIntegrated);
            return 0;
        }
        // The reference peak is a linear amplitude, taken from the louder channel and turned into
        // dB below, where the floor makes silence read -240 dB.
        const double reference = std::max (vl::test::referenceTruePeak (s.left), vl::test::referenceTruePeak (s.right));
        std::printf ("lufs %.4f truePeak %.4f reference %.4f\n", m.lufsIntegrated, m.truePeakDb,
                     20.0 * std::log10 (std::max (1e-12, reference)));
        return 0;
    }

    if (command == "residual" && argc >= 4)
    {
        Stereo reference, output;
        if (! readRaw (argv[2], reference) || ! readRaw (argv[3], output))
            return 1;
        const auto r = residual (reference, output);
        std::printf ("lag %d gain %.5f residual %.2f\n", r.lag, r.gain, r.db);
        return 0;
    }
    // Unknown commands end here, and so do known ones whose second path is missing.
    return usage();
}
