#include "analysis/AnalyseTrack.h"
#include "analysis/TempoEstimate.h"
#include "core/CorrelationMeter.h"
#include "core/HistoryRing.h"
#include "core/LoudnessMeter.h"
#include "core/ProgrammeMeter.h"
#include "core/TruePeakMeter.h"
#include "tools/AudioFiles.h"
#include "tools/Measurement.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// A music-like stereo capture: partly correlated noise with a gentle low-pass
// tilt, a kick-like 55 Hz note every half second and a bass line. `limited`
// drives it hard into a tanh, like a loud master whose peaks are everywhere
// (the worst case for the true-peak meter, which skips windows below its peak).
vl::ListenRequest makeCapture (double fs, double seconds, bool limited = false)
{
    const auto n = (size_t) (fs * seconds);
    vl::ListenRequest r;
    r.sampleRate = fs;
    r.left.resize (n);
    r.right.resize (n);
    // The fixed seed gives repeated runs the same noise, so their timings compare like with like.
    // Each sample takes three draws in a set order; adding or reordering draws changes the signal.
    std::mt19937 rng (1);
    std::normal_distribution<double> gauss (0.0, 1.0);
    double lpC = 0.0, lpL = 0.0, lpR = 0.0;
    // One-pole low-pass coefficient for a 3 kHz corner. At 48 kHz it is exp(-0.393), about 0.675,
    // so a new draw enters with weight 0.325. Deriving it from fs keeps the tilt in place at other
    // rates.
    const double a = std::exp (-2.0 * kPi * 3000.0 / fs);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / fs;
        lpC = a * lpC + (1.0 - a) * gauss (rng);
        lpL = a * lpL + (1.0 - a) * gauss (rng);
        lpR = a * lpR + (1.0 - a) * gauss (rng);
        // Time since the last kick. It drives both the decay and the sine, so each note restarts
        // at phase zero; by then the old envelope has fallen to exp(-6), about 0.0025, and the
        // restart makes almost no step.
        const double beat = std::fmod (t, 0.5);
        const double kick = 0.5 * std::exp (-beat * 12.0) * std::sin (2.0 * kPi * 55.0 * beat);
        // The note changes at 10 s, where 82.4 Hz has completed 824 cycles and 98 Hz 980. Both are
        // whole, so the sine passes over without a jump. A capture of 10 s or less holds only the
        // first note.
        const double bass = 0.2 * std::sin (2.0 * kPi * (t < 10.0 ? 82.4 : 98.0) * t);
        // lpC is common to both sides and lpL or lpR belongs to one, so the channels correlate
        // without being equal. Kick and bass are identical in both.
        r.left[i] = (float) (0.6 * lpC + 0.25 * lpL + kick + bass);
        r.right[i] = (float) (0.6 * lpC + 0.25 * lpR + kick + bass);
        if (limited)
        {
            // A sample of 0.3 becomes 0.95 * tanh (1.8), about 0.90, while the factor 0.95 bounds
            // the loudest ones.
            r.left[i] = (float) (0.95 * std::tanh (6.0 * r.left[i]));
            r.right[i] = (float) (0.95 * std::tanh (6.0 * r.right[i]));
        }
    }
    return r;
}

void BM_AnalyseTrack20s48k (benchmark::State& state)
{
    const auto capture = makeCapture (48000.0, 20.0);
    for (auto _ : state)
    {
        auto a = vl::analyseTrack (capture, false);
        benchmark::DoNotOptimize (a);
    }
    // Items are stereo sample pairs: 960000 per iteration for 20 s at 48 kHz.
    state.SetItemsProcessed (state.iterations() * (int64_t) capture.left.size());
}
BENCHMARK (BM_AnalyseTrack20s48k)->Unit (benchmark::kMillisecond);

void BM_AnalyseTrack20s48kLimited (benchmark::State& state)
{
    const auto capture = makeCapture (48000.0, 20.0, true);
    for (auto _ : state)
    {
        auto a = vl::analyseTrack (capture, false);
        benchmark::DoNotOptimize (a);
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) capture.left.size());
}
BENCHMARK (BM_AnalyseTrack20s48kLimited)->Unit (benchmark::kMillisecond);

// What `vorlane master` and `render` spend finding a file's tempo: one minute
// of 48 kHz stereo (the time per iteration is ms per minute of audio).
void BM_EstimateTempo1min48k (benchmark::State& state)
{
    const auto capture = makeCapture (48000.0, 60.0);
    for (auto _ : state)
    {
        auto tempo = vl::estimateTempo (capture.left.data(), capture.right.data(), (int) capture.left.size(), 48000.0);
        benchmark::DoNotOptimize (tempo);
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) capture.left.size());
}
BENCHMARK (BM_EstimateTempo1min48k)->Unit (benchmark::kMillisecond);

// Meters on the audio thread: 512-sample blocks at 48 kHz, items = stereo samples.
template <typename Feed>
void runMeter (benchmark::State& state, Feed&& feed, bool limited = false)
{
    const auto capture = makeCapture (48000.0, 1.0, limited);
    const int n = (int) capture.left.size();
    int pos = 0;
    for (auto _ : state)
    {
        feed (capture.left.data() + pos, capture.right.data() + pos, 512);
        // Moves on only if a whole block still fits after this one. With 48000 samples the last
        // block starts at 47104 and the next would end at 48128, so the position returns to 0 and
        // the final 384 samples are not fed.
        pos = pos + 1024 <= n ? pos + 512 : 0;
    }
    state.SetItemsProcessed (state.iterations() * 512);
}

void BM_LoudnessMeter (benchmark::State& state)
{
    // Created outside the timed loop, so blocks continue one another as in a running stream.
    vl::LoudnessMeter meter;
    meter.prepare (48000.0);
    runMeter (state, [&] (const float* l, const float* r, int n) { meter.process (l, r, n); });
}
BENCHMARK (BM_LoudnessMeter);

void BM_TruePeakMeter (benchmark::State& state)
{
    vl::TruePeakMeter meter;
    runMeter (state, [&] (const float* l, const float* r, int n) { meter.process (l, r, n); });
}
BENCHMARK (BM_TruePeakMeter);

void BM_TruePeakMeterLimited (benchmark::State& state)
{
    vl::TruePeakMeter meter;
    runMeter (state, [&] (const float* l, const float* r, int n) { meter.process (l, r, n); }, true);
}
BENCHMARK (BM_TruePeakMeterLimited);

void BM_CorrelationMeter (benchmark::State& state)
{
    vl::CorrelationMeter meter;
    meter.prepare (48000.0);
    runMeter (state, [&] (const float* l, const float* r, int n) { meter.process (l, r, n); });
}
BENCHMARK (BM_CorrelationMeter);

void BM_HistoryRing (benchmark::State& state)
{
    vl::HistoryRing ring;
    runMeter (state, [&] (const float* l, const float* r, int n) { ring.write (l, r, n); });
}
BENCHMARK (BM_HistoryRing);

// What the processor runs per chunk: two loudness, two true-peak, one
// correlation meter and two history rings.
void BM_AllProcessorMeters (benchmark::State& state)
{
    vl::LoudnessMeter inLoudness, outLoudness;
    vl::TruePeakMeter inPeak, outPeak;
    vl::CorrelationMeter correlation;
    vl::HistoryRing inHistory, outHistory;
    inLoudness.prepare (48000.0);
    outLoudness.prepare (48000.0);
    correlation.prepare (48000.0);
    // All seven objects get the same block, and runMeter counts its 512 samples once, so the rate
    // is for the whole set, not per meter.
    runMeter (state, [&] (const float* l, const float* r, int n) {
        inLoudness.process (l, r, n);
        inPeak.process (l, r, n);
        inHistory.write (l, r, n);
        outLoudness.process (l, r, n);
        outPeak.process (l, r, n);
        correlation.process (l, r, n);
        outHistory.write (l, r, n);
    }, state.range (0) != 0);
}
BENCHMARK (BM_AllProcessorMeters)->Arg (0)->Arg (1);

// The whole-file meter (vorlane meter) on 5 minutes at 48 kHz, stereo, fed in
// 64k-sample chunks as the tool reads a file; Arg 1: a limited master.
void BM_ProgrammeMeter5min48k (benchmark::State& state)
{
    const auto capture = makeCapture (48000.0, 300.0, state.range (0) != 0);
    const int n = (int) capture.left.size();
    for (auto _ : state)
    {
        // A fresh meter for each pass, so no pass adds to the previous one's programme. Its
        // construction and the final measurement are part of the time.
        vl::ProgrammeMeter meter (48000.0, 2);
        // 14400000 samples make 219 full chunks and a last one of 47616, which the std::min below
        // cuts to what is left.
        for (int pos = 0; pos < n; pos += 65536)
        {
            const float* channels[] = { capture.left.data() + pos, capture.right.data() + pos };
            meter.process (channels, std::min (65536, n - pos));
        }
        auto m = meter.measurement();
        benchmark::DoNotOptimize (m);
    }
    state.SetItemsProcessed (state.iterations() * n);
}
BENCHMARK (BM_ProgrammeMeter5min48k)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// `vorlane meter` on a 5-minute 48 kHz stereo 24-bit WAV: reading and
// measuring, as the command does; Arg 1: a limited master.
void BM_MeterFile5min48k (benchmark::State& state)
{
    const auto capture = makeCapture (48000.0, 300.0, state.range (0) != 0);
    juce::AudioBuffer<float> audio (2, (int) capture.left.size());
    audio.copyFrom (0, 0, capture.left.data(), audio.getNumSamples());
    audio.copyFrom (1, 0, capture.right.data(), audio.getNumSamples());
    // The file is written once, before the loop, so encoding and writing it are not timed.
    const auto file = juce::File::createTempFile (".wav");
    juce::String error;
    if (! vl::cli::writeAudioFile (file, audio, 48000.0, vl::cli::FileFormat::wav, vl::cli::SampleBits::int24, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    for (auto _ : state)
    {
        vl::ProgrammeMeasurement m;
        if (! vl::cli::measureFile (file, m, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (m);
    }
    // Deleted only after the loop, because each iteration reads the file again.
    file.deleteFile();
    state.SetItemsProcessed (state.iterations() * audio.getNumSamples());
}
BENCHMARK (BM_MeterFile5min48k)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

} // namespace
