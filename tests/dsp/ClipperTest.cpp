#include "dsp/Clipper.h"
#include "dsp/Oversampler.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

using vl::dsp::Clipper;
using vl::dsp::ClipperSettings;
using namespace vl::test;

std::unique_ptr<Clipper> makeClipper (double fs, float ceilDb = -1.0f, float softP = 50.0f, float driveDb = 0.0f)
{
    auto clipper = std::make_unique<Clipper>();
    clipper->settings = { ceilDb, softP, driveDb };
    clipper->prepare (fs, 512);
    return clipper;
}

// Runs left and right through the clipper in calls of `block` samples, in place.
void run (Clipper& clipper, std::vector<float>& l, std::vector<float>& r, int block = 512)
{
    for (int i = 0; i < (int) l.size(); i += block)
        clipper.process (l.data() + i, r.data() + i, std::min (block, (int) l.size() - i));
}

std::vector<float> runMono (Clipper& clipper, std::vector<float> x, int block = 512)
{
    auto r = x;
    run (clipper, x, r, block);
    return x;
}

std::vector<float> square (double freqHz, double fs, int n, double amplitude)
{
    std::vector<float> x ((size_t) n);
    const double halfPeriod = fs / freqHz / 2.0;
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (((int) std::floor (i / halfPeriod) % 2 == 0) ? amplitude : -amplitude);
    return x;
}

// The law written out from its definition, for inputs above the knee start.
double expectedClip (double x, double ceilDb, double softP)
{
    const double c = fromDb (ceilDb);
    const double k = (1.0 - softP / 200.0) * c;
    if (std::abs (x) <= k)
        return x;
    if (c - k < 1e-9)
        return std::copysign (c, x);
    return std::copysign (k + (c - k) * std::tanh ((std::abs (x) - k) / (c - k)), x);
}

TEST (ClipperCurve, TransparentToTheKneeThenRoundsTowardsTheCeiling)
{
    const double c = fromDb (-1.0), k = 0.75 * c;
    EXPECT_EQ (Clipper::clipCurve (k, c, k), k); // exactly at the knee: unchanged
    EXPECT_EQ (Clipper::clipCurve (-0.3, c, k), -0.3);
    for (double x : { 0.7, 0.9, 1.0, 2.0, 50.0 })
    {
        // tanh via exp agrees with the library tanh to a few 1e-16 absolute.
        EXPECT_NEAR (Clipper::clipCurve (x, c, k), expectedClip (x, -1.0, 50.0), 1e-14) << x;
        EXPECT_NEAR (Clipper::clipCurve (-x, c, k), -expectedClip (x, -1.0, 50.0), 1e-14) << x;
        EXPECT_LE (Clipper::clipCurve (x, c, k), c);
    }
    // Slope 1 where it leaves the straight line: no kink at the knee.
    EXPECT_NEAR ((Clipper::clipCurve (k + 1e-7, c, k) - k) / 1e-7, 1.0, 1e-6);
    // The documented value: a full-scale sample at ceiling -1 dBFS, softness 50 %.
    EXPECT_NEAR (Clipper::clipCurve (1.0, c, k), 0.8696, 5e-5);
    // Softness 0: hard clip.
    EXPECT_EQ (Clipper::clipCurve (1.3, c, c), c);
    EXPECT_EQ (Clipper::clipCurve (-1.3, c, c), -c);
}

TEST (Clipper, LatencyIsExact)
{
    // A small impulse (below the knee) and a 1 kHz sine come out exactly getLatency()
    // samples later. The sine's residual is the oversampler's own error (half-band
    // ripple, fractional-delay all-pass); one sample off would leave about -18 dB.
    int latencyAt48k = 0, latencyAt96k = 0;
    for (double fs : kTestRates)
    {
        auto clipper = makeClipper (fs);
        const int latency = clipper->getLatency();
        EXPECT_GT (latency, 0);
        std::vector<float> x (4096, 0.0f);
        x[100] = 0.5f;
        const auto y = runMono (*clipper, x);
        const auto at = std::max_element (y.begin(), y.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - y.begin();
        EXPECT_EQ (at, 100 + latency) << fs;
        EXPECT_GT (y[(size_t) at], 0.35f) << fs; // band-limited: about 3/4 of its height

        clipper->reset();
        const int n = (int) (0.1 * fs);
        const auto s = sine (1000.0, fs, n, 0.5);
        const auto out = runMono (*clipper, s);
        std::vector<float> diff ((size_t) (n - latency));
        for (int i = 0; i < n - latency; ++i)
            diff[(size_t) i] = out[(size_t) (i + latency)] - s[(size_t) i];
        EXPECT_LT (rmsDb (diff.data() + 1000, (int) diff.size() - 1000) - rmsDb (s.data(), n), -60.0) << fs;

        if (fs == 48000.0)
            latencyAt48k = latency;
        if (fs == 96000.0)
            latencyAt96k = latency;
    }
    EXPECT_NE (latencyAt48k, latencyAt96k);
}

TEST (Clipper, FullScaleSquareSettlesOnTheCurve)
{
    // A 5 Hz square: flat stretches of 100 ms, so whole 10 ms windows see only the flat
    // level. There the output must sit on the curve within the oversampler's DC gain
    // error (its -75 dB decimator has passband ripple 1.8e-4; measured 0.99981 overall),
    // so 2.5e-4; the shaved amount 20 log10(x / y) lands in the history (1e-3 dB).
    struct Case { float ceilDb, softP, driveDb; double amplitude; };
    const Case cases[] = { { -1.0f, 50.0f, 0.0f, 1.0 },  // the documented 0.8696 (-1.21 dBFS)
                           { -1.0f, 0.0f, 0.0f, 1.0 },   // hard clip at the ceiling
                           { -6.0f, 100.0f, 0.0f, 0.9 }, // knee at half the ceiling
                           { -3.0f, 30.0f, 6.0f, 0.5 } }; // the drive pushes it in
    for (double fs : kTestRates)
    {
        for (const auto& c : cases)
        {
            auto clipper = makeClipper (fs, c.ceilDb, c.softP, c.driveDb);
            const int n = (int) (0.4 * fs);
            auto l = square (5.0, fs, n, c.amplitude), r = l;
            run (*clipper, l, r);
            const double x = c.amplitude * fromDb (c.driveDb);
            const double expected = expectedClip (x, c.ceilDb, c.softP);
            const int latency = clipper->getLatency();
            const int half = (int) (fs / 10.0);
            // Middle of the first positive and first negative flat stretches.
            for (int i = latency + half / 4; i < latency + 3 * half / 4; ++i)
            {
                ASSERT_NEAR (l[(size_t) i], expected, 2.5e-4) << fs << " ceil " << c.ceilDb << " sample " << i;
                ASSERT_NEAR (l[(size_t) (i + half)], -expected, 2.5e-4) << fs << " ceil " << c.ceilDb;
            }
            // Every 10 ms window shaved at least the flat level's amount; the quietest ones
            // (wholly inside a flat stretch) exactly that.
            const double shavedDb = 20.0 * std::log10 (x / expected);
            const int entries = n / std::max (1, (int) (0.01 * fs));
            EXPECT_EQ (clipper->shavedHistory.writeIndex, entries % vl::dsp::ReadoutHistory::kSize);
            double least = 1e9;
            for (int e = 0; e < entries; ++e)
                least = std::min (least, (double) clipper->shavedHistory.values[(size_t) e].load());
            EXPECT_NEAR (least, shavedDb, 1e-3) << fs << " ceil " << c.ceilDb;
            EXPECT_LE (clipper->readout.load(), -shavedDb + 1e-3);
        }
    }
    // The documented case in numbers.
    EXPECT_NEAR (expectedClip (1.0, -1.0, 50.0), 0.8696, 5e-5);
    EXPECT_NEAR (20.0 * std::log10 (1.0 / expectedClip (1.0, -1.0, 50.0)), 1.21, 5e-3);
}

TEST (Clipper, BelowTheKneeIsTransparentAndUncounted)
{
    // Ceiling -1 dBFS, softness 50 %: the knee starts at 0.75 of the ceiling (-3.5 dBFS).
    // A sine peaking 0.1 dB under it (inter-sample peaks included) passes as the delayed
    // input and crosses nothing.
    for (double fs : kTestRates)
    {
        auto clipper = makeClipper (fs);
        const int n = (int) (0.1 * fs);
        const double amplitude = 0.75 * fromDb (-1.0) * fromDb (-0.1);
        auto l = sine (997.0, fs, n, amplitude), r = sine (3001.0, fs, n, amplitude);
        const auto x = l;
        run (*clipper, l, r);
        EXPECT_EQ (clipper->clippedFraction(), 0.0) << fs;
        EXPECT_GT (clipper->clippedTotal, 0.0);
        EXPECT_EQ (clipper->readout.load(), 0.0f);
        for (const auto& v : clipper->shavedHistory.values)
            EXPECT_EQ (v.load(), 0.0f);
        const int latency = clipper->getLatency();
        std::vector<float> diff;
        for (int i = 1000; i < n - latency; ++i)
            diff.push_back (l[(size_t) (i + latency)] - x[(size_t) i]);
        EXPECT_LT (rmsDb (diff.data(), (int) diff.size()) - toDb (amplitude / std::sqrt (2.0)), -60.0) << fs;
    }
}

TEST (Clipper, ClippedFractionCountsOversampledChannelSamples)
{
    // Left: a 2 Hz square between +1 (over the knee) and -0.1 (under it); right: silence.
    // Half the left samples cross, none of the right: 1/4 of all channel-samples, less
    // the few around each edge (tens of samples in 12000).
    for (double fs : { 44100.0, 96000.0 })
    {
        auto clipper = makeClipper (fs);
        EXPECT_EQ (clipper->clippedFraction(), 0.0);
        const int n = (int) fs;
        auto l = square (2.0, fs, n, 1.0);
        for (auto& v : l)
            v = v > 0.0f ? 1.0f : -0.1f;
        std::vector<float> r ((size_t) n, 0.0f);
        run (*clipper, l, r, 333);
        EXPECT_NEAR (clipper->clippedFraction(), 0.25, 0.005) << fs;
        const double factor = fs <= 50000.0 ? 4.0 : 2.0;
        EXPECT_EQ (clipper->clippedTotal, 2.0 * factor * n);
        clipper->reset();
        EXPECT_EQ (clipper->clippedFraction(), 0.0);
        EXPECT_EQ (clipper->clippedTotal, 0.0);
    }
}

TEST (Clipper, HistoryKeepsOneEntryPer10msAndResetClearsIt)
{
    for (double fs : kTestRates)
    {
        auto clipper = makeClipper (fs, -6.0f, 0.0f);
        const int window = (int) (0.01 * fs);
        // 25 quiet windows, then 25 loud ones (0 dBFS into a -6 dB hard clip: 6 dB shaved).
        std::vector<float> l ((size_t) (50 * window), 0.0f);
        for (int i = 25 * window + clipper->getLatency(); i < 50 * window; ++i)
            l[(size_t) i] = 1.0f;
        auto r = l;
        run (*clipper, l, r, 100);
        EXPECT_EQ (clipper->shavedHistory.writeIndex, 50);
        for (int e = 0; e < 25; ++e)
            EXPECT_EQ (clipper->shavedHistory.values[(size_t) e].load(), 0.0f) << fs << " entry " << e;
        for (int e = 27; e < 50; ++e)
            EXPECT_NEAR (clipper->shavedHistory.values[(size_t) e].load(), 6.0, 1e-3) << fs << " entry " << e;
        EXPECT_NEAR (clipper->readout.load(), -6.0, 0.5); // the last call shaved the flat level (and edge overshoot)

        clipper->reset();
        EXPECT_EQ (clipper->shavedHistory.writeIndex, 50); // the ring position stays
        for (const auto& v : clipper->shavedHistory.values)
            EXPECT_EQ (v.load(), 0.0f);
    }
}

TEST (Clipper, ProcessWithZeroSamplesChangesNothing)
{
    const auto x = whiteNoise (2048, 1.2, 4);
    auto reference = makeClipper (48000.0, -3.0f, 40.0f, 3.0f);
    auto expectedL = x, expectedR = x;
    run (*reference, expectedL, expectedR);

    auto clipper = makeClipper (48000.0, -3.0f, 40.0f, 3.0f);
    auto l = x, r = x;
    clipper->process (l.data(), r.data(), 1000);
    const double count = clipper->clippedCount, total = clipper->clippedTotal;
    const int writeIndex = clipper->shavedHistory.writeIndex;
    clipper->settings = { -20.0f, 0.0f, 12.0f };
    clipper->process (l.data() + 1000, r.data() + 1000, 0);
    EXPECT_EQ (clipper->clippedCount, count);
    EXPECT_EQ (clipper->clippedTotal, total);
    EXPECT_EQ (clipper->shavedHistory.writeIndex, writeIndex);
    clipper->settings = { -3.0f, 40.0f, 3.0f };
    clipper->process (l.data() + 1000, r.data() + 1000, 1048);
    EXPECT_EQ (l, expectedL);
    EXPECT_EQ (clipper->clippedCount, reference->clippedCount);
}

TEST (Clipper, ResetStartsAtTheSetValuesWithoutGlide)
{
    const auto x = whiteNoise (4096, 1.5, 8);
    auto fresh = makeClipper (96000.0, -6.0f, 20.0f, 4.0f);
    const auto expected = runMono (*fresh, x);

    auto clipper = makeClipper (96000.0, 0.0f, 100.0f, 0.0f);
    runMono (*clipper, whiteNoise (3000, 1.0, 2));
    clipper->settings = { -6.0f, 20.0f, 4.0f };
    clipper->reset();
    EXPECT_EQ (runMono (*clipper, x), expected);
    EXPECT_EQ (clipper->clippedCount, fresh->clippedCount);
}

TEST (Clipper, CallLengthDoesNotChangeTheOutputOrTheStatistics)
{
    for (double fs : { 44100.0, 192000.0 })
    {
        const auto x = whiteNoise ((int) (0.2 * fs), 1.4, 3);
        auto reference = makeClipper (fs, -2.0f, 60.0f, 0.0f);
        reference->settings = { -4.0f, 30.0f, 3.0f }; // glides from the prepared values
        const auto expected = runMono (*reference, x, 512);
        for (int block : { 1, 7, 513, 4096 })
        {
            auto clipper = makeClipper (fs, -2.0f, 60.0f, 0.0f);
            clipper->settings = { -4.0f, 30.0f, 3.0f };
            EXPECT_EQ (runMono (*clipper, x, block), expected) << fs << " block " << block;
            EXPECT_EQ (clipper->clippedCount, reference->clippedCount);
            EXPECT_EQ (clipper->clippedTotal, reference->clippedTotal);
            EXPECT_EQ (clipper->shavedHistory.writeIndex, reference->shavedHistory.writeIndex);
            for (int e = 0; e < vl::dsp::ReadoutHistory::kSize; ++e)
                ASSERT_EQ (clipper->shavedHistory.values[(size_t) e].load(), reference->shavedHistory.values[(size_t) e].load());
        }
    }
}

TEST (Clipper, QuietAndLoudRunsFollowThePerFrameLawExactly)
{
    // Runs far under the knee take a block path; the output must still be, bit for bit,
    // the oversampler around the per-frame law, and the statistics must not depend on
    // where the calls split the runs.
    for (double fs : { 48000.0, 96000.0 })
    {
        const int n = (int) (0.2 * fs);
        auto l = sine (440.0, fs, n, 1.0), r = sine (1250.0, fs, n, 1.0);
        for (int i = 0; i < n; ++i)
        {
            const float gain = (i / 300) % 3 == 0 ? 1.3f : 0.2f; // loud, quiet, quiet
            l[(size_t) i] *= gain;
            r[(size_t) i] *= (i / 170) % 2 == 0 ? 0.25f : gain;
        }

        vl::dsp::Oversampler oversampler;
        oversampler.prepare (fs, 512);
        const double f = std::pow (10.0, (double) 3.0f / 20.0), c = std::pow (10.0, (double) -1.0f / 20.0);
        const double k = (1.0 - 0.5 / 2.0) * c;
        auto el = l, er = r;
        long long crossed = 0;
        for (int i = 0; i < n; i += 512)
        {
            const int m = std::min (512, n - i);
            oversampler.processUp (el.data() + i, er.data() + i, m);
            for (int ch = 0; ch < 2; ++ch)
            {
                float* y = oversampler.upChannel (ch);
                for (int j = 0; j < m * oversampler.getFactor(); ++j)
                {
                    const double x = y[j] * f;
                    crossed += std::abs (x) > k ? 1 : 0;
                    y[j] = (float) Clipper::clipCurve (x, c, k);
                }
            }
            oversampler.processDown (el.data() + i, er.data() + i, m);
        }
        ASSERT_GT (crossed, 0);

        auto clipper = makeClipper (fs, -1.0f, 50.0f, 3.0f);
        auto yl = l, yr = r;
        run (*clipper, yl, yr, 512);
        EXPECT_EQ (yl, el) << fs;
        EXPECT_EQ (yr, er) << fs;
        EXPECT_EQ (clipper->clippedCount, (double) crossed) << fs;

        auto split = makeClipper (fs, -1.0f, 50.0f, 3.0f);
        auto sl = l, sr = r;
        run (*split, sl, sr, 7);
        EXPECT_EQ (sl, el) << fs;
        EXPECT_EQ (split->shavedHistory.writeIndex, clipper->shavedHistory.writeIndex);
        for (int e = 0; e < vl::dsp::ReadoutHistory::kSize; ++e)
            ASSERT_EQ (split->shavedHistory.values[(size_t) e].load(), clipper->shavedHistory.values[(size_t) e].load());
    }
}

TEST (Clipper, SettingChangesGlideWithoutJumps)
{
    // A 100 Hz sine at 0 dBFS; halfway the ceiling drops 11 dB, the softness goes to 0
    // and the drive up 6 dB. The per-frame glides (20 ms) keep every output step within
    // the largest step of the steady output on either side (+25 %).
    for (double fs : { 48000.0, 96000.0 })
    {
        const int n = (int) (0.6 * fs), half = n / 2;
        auto clipper = makeClipper (fs, -1.0f, 50.0f, 0.0f);
        auto l = sine (100.0, fs, n, 1.0), r = l;
        clipper->process (l.data(), r.data(), half);
        clipper->settings = { -12.0f, 0.0f, 6.0f };
        for (int i = half; i < n; i += 100)
            clipper->process (l.data() + i, r.data() + i, std::min (100, n - i));
        const double before = largestStep (l.data() + half / 2, half / 2);
        const double after = largestStep (l.data() + n - half / 4, half / 4);
        const double across = largestStep (l.data() + half - 64, (int) (0.1 * fs));
        EXPECT_LT (across, 1.25 * std::max (before, after)) << fs;
    }
}

TEST (Clipper, ProcessDoesNotAllocate)
{
    auto clipper = makeClipper (44100.0, -3.0f, 50.0f, 6.0f);
    auto l = whiteNoise (5000, 1.0, 1), r = l;
    ScopedAllocationCounter counter;
    for (int block : { 0, 1, 7, 512, 4096 })
        clipper->process (l.data(), r.data(), block);
    EXPECT_EQ (counter.allocations(), 0u);
}

TEST (Clipper, SilenceStaysSilent)
{
    auto clipper = makeClipper (48000.0, -12.0f, 50.0f, 12.0f);
    const auto y = runMono (*clipper, std::vector<float> (2048, 0.0f));
    EXPECT_EQ (peak (y.data(), (int) y.size()), 0.0);
}

} // namespace
