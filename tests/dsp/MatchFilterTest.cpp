/*
 * Checks a gain curve with separate mid and side lists, the symmetric FIR designed from it, and
 * the streaming filter that applies both FIRs to audio. The checks build on each other: the taps
 * are first measured against the curve, then the filter's output is compared with those same taps,
 * by an impulse and by direct convolution. Later tests compare two runs bit for bit, over
 * different chunk lengths, damaged input and a curve read back from JSON. Each filter object runs
 * one stream only, since it holds samples back between calls and a second run would need a fresh
 * start.
 */
#include "dsp/MatchFilter.h"

#include "dsp/LinearPhaseFir.h"
#include "support/AlignedRun.h"
#include "support/Signals.h"
#include "support/StereoSignal.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using vl::dsp::MatchCurve;
using vl::dsp::MatchFilter;

// A curve as a match might make one: a tilt, a bass cut, narrow features (a
// sixth of an octave at half height) at 50 Hz and 2.5 kHz on mid; side differs. Gains with more than two decimals, as a design
// holds them before they are read to 0.01 dB.
MatchCurve testCurve()
{
    MatchCurve c;
    for (int j = 0; j < MatchCurve::kPoints; ++j)
    {
        const double octaves = std::log2 (MatchCurve::pointHz (j) / 1000.0);
        // A Gaussian over octaves with a standard deviation of 0.07: it falls to half height 0.082
        // octaves to each side, about a sixth of an octave in full.
        const auto bell = [&] (double hz) { return std::exp (-0.5 * std::pow (std::log2 (MatchCurve::pointHz (j) / hz) / 0.07, 2.0)); };
        const double bump = 6.0 * bell (2500.0) - 5.0 * bell (50.0);
        // The bass cut is half done three octaves below 1 kHz: at 125 Hz the tilt gives -2.4 dB
        // and the cut 2 of its 4 dB, so mid is near 2 - 2.4 - 2 = -2.4 dB. The last term keeps
        // values off the 0.01 dB grid, which the replay test needs.
        c.midDb[(size_t) j] = (float) (2.0 + 0.8 * octaves - 4.0 / (1.0 + std::exp2 (4.0 * (octaves + 3.0))) + bump + 0.004321);
        c.sideDb[(size_t) j] = (float) (-2.0 + 0.8 * octaves + 0.001234);
    }
    return c;
}

// The FIR's response (dB) at hz, by its DTFT about the centre tap.
double responseDb (const std::vector<float>& h, double hz, double fs)
{
    // Needs an odd number of taps that mirror about the centre. Each pair then adds 2 h cos(...)
    // and the sine parts cancel, so the sum is real and only the upper half of the taps is read.
    const int centre = (int) h.size() / 2;
    double sum = h[(size_t) centre];
    for (int m = 1; m <= centre; ++m)
        sum += 2.0 * h[(size_t) (centre + m)] * std::cos (juce::MathConstants<double>::twoPi * hz * m / fs);
    return 20.0 * std::log10 (std::abs (sum));
}

TEST (LinearPhaseFir, FollowsTheCurveWithExactLinearPhase)
{
    const auto curve = testCurve();
    for (double fs : { 44100.0, 48000.0, 96000.0 })
        for (bool side : { false, true })
        {
            const auto h = vl::dsp::designLinearPhaseFir ([&] (double hz) { return curve.gainDbAt (side, hz); }, fs,
                                                          MatchFilter::firTaps (fs));
            // An odd count gives a tap exactly in the middle. This and the mirror check come
            // before responseDb, which would not notice a wrong lower half.
            ASSERT_EQ (h.size() % 2, 1u);
            for (size_t m = 0; m < h.size() / 2; ++m)
                ASSERT_EQ (h[m], h[h.size() - 1 - m]) << "tap " << m << " at " << fs;

            // The window smooths over about +-1.5 Hz at 48 kHz: a sixth-of-an-octave
            // notch at 50 Hz, 5.8 Hz wide, comes within 0.2 dB.
            double largest = 0.0, at = 0.0;
            // Steps of 1/24 octave are fine enough to land in the narrow notch: the eighth step
            // from 40 Hz is 50.4 Hz. At 44.1 kHz the sweep ends at 0.45 fs = 19845 Hz, at the
            // higher rates at 20 kHz.
            for (double hz = 40.0; hz < std::min (20000.0, 0.45 * fs); hz *= std::exp2 (1.0 / 24.0))
                if (const double e = std::abs (responseDb (h, hz, fs) - curve.gainDbAt (side, hz)); e > largest)
                {
                    largest = e;
                    at = hz;
                }
            EXPECT_LT (largest, 0.2) << "at " << at << " Hz, " << fs << " Hz, " << (side ? "side" : "mid");
        }
}

TEST (MatchFilter, AnImpulseComesOutExactlyLatencyLater)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        MatchFilter filter (testCurve(), fs, 2);
        const int latency = filter.latency();
        const int half = (int) filter.taps (false).size() / 2;
        // Half the FIR is the delay of its centre tap; the rest is 65536 samples, or 131072 at 96
        // kHz.
        EXPECT_EQ (latency, half + 65536 * (fs > 60000.0 ? 2 : 1));

        // The response ends at latency + half, so the run covers the whole FIR and 999 samples
        // after it.
        const int n = latency + half + 1000;
        std::vector<float> left ((size_t) n, 0.0f), right ((size_t) n, 0.0f);
        left[0] = 1.0f;
        for (int start = 0; start < n; start += 512)
        {
            // Input and output are the same buffers, so this also covers processing in place.
            float* channels[2] = { left.data() + start, right.data() + start };
            filter.process (channels, channels, std::min (512, n - start));
        }

        // Left in alone: out left = (mid + side) / 2, out right = (mid - side) / 2 of the FIRs.
        const auto& mid = filter.taps (false);
        const auto& side = filter.taps (true);
        double largestError = 0.0, before = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // The centre tap, m = half, belongs at i = latency, and tap 0 comes out half a FIR
            // earlier. Indices outside the taps fall before or after the response, where the
            // output must be near zero.
            const int m = i - latency + half;
            if (m < 0 || m >= (int) mid.size())
            {
                before = std::max ({ before, (double) std::abs (left[(size_t) i]), (double) std::abs (right[(size_t) i]) });
                continue;
            }
            largestError = std::max ({ largestError,
                                       std::abs (left[(size_t) i] - 0.5 * ((double) mid[(size_t) m] + side[(size_t) m])),
                                       std::abs (right[(size_t) i] - 0.5 * ((double) mid[(size_t) m] - side[(size_t) m])) });
        }
        EXPECT_LT (largestError, 1.0e-6) << fs;
        EXPECT_LT (before, 1.0e-6) << fs;
        EXPECT_NEAR (left[(size_t) latency], 0.5 * ((double) mid[(size_t) half] + side[(size_t) half]), 1.0e-6);
    }
}

// The direct convolution, in double, of the aligned stream at sample i.
double directAt (const std::vector<float>& x, const std::vector<float>& h, int i)
{
    // Tap half + m weighs input i - m, so the result is centred on sample i with no delay. Input
    // beyond either end counts as zero.
    const int half = (int) h.size() / 2;
    double sum = 0.0;
    for (int m = -half; m <= half; ++m)
        if (const int k = i - m; k >= 0 && k < (int) x.size())
            sum += (double) h[(size_t) (half + m)] * x[(size_t) k];
    return sum;
}

using vl::test::runAligned;
using Stream = vl::test::StereoSignal;

TEST (MatchFilter, TheWholeFileComesOutAlignedWhateverTheChunks)
{
    constexpr double fs = 48000.0;
    const auto curve = testCurve();
    // The short file is far shorter than the filter's latency, the long one longer than 65536
    // samples. Neither divides evenly: 1000 leaves 488 after chunks of 512 and 6 after chunks of
    // 7, 144017 leaves 145 and 6.
    for (int n : { 1000, 3 * 48000 + 17 })
    {
        Stream in { vl::test::whiteNoise (n, 0.3, 1), vl::test::whiteNoise (n, 0.3, 2) };
        in.left[0] = in.right[0] = 0.9f; // the first and last samples stand out
        in.left[(size_t) n - 1] = -0.9f;

        MatchFilter reference (curve, fs, 2);
        const auto whole = runAligned (reference, in, n);
        ASSERT_EQ (whole.left.size(), (size_t) n);
        for (int chunk : { 512, 7 })
        {
            MatchFilter filter (curve, fs, 2);
            const auto chunked = runAligned (filter, in, chunk);
            // Exact equality, not a tolerance: chunk length may not change even the rounding.
            EXPECT_TRUE (chunked.left == whole.left && chunked.right == whole.right) << n << " in chunks of " << chunk;
        }

        std::vector<float> mid ((size_t) n), side ((size_t) n);
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // The same split as the filter's: left = mid + side and right = mid - side, so the
            // halves here make the round trip exact in level.
            mid[i] = 0.5f * (in.left[i] + in.right[i]);
            side[i] = 0.5f * (in.left[i] - in.right[i]);
        }
        double largest = 0.0;
        for (int i = 0; i < n; i += (i < 200 || i > n - 200 ? 1 : 997))
        {
            const double m = directAt (mid, reference.taps (false), i), s = directAt (side, reference.taps (true), i);
            largest = std::max ({ largest, std::abs (whole.left[(size_t) i] - (m + s)), std::abs (whole.right[(size_t) i] - (m - s)) });
        }
        EXPECT_LT (largest, 2.0e-6) << n;
    }
}

TEST (MatchFilter, AFlatCurveLeavesTheFileAsItWas)
{
    constexpr int n = 100000;
    Stream in { vl::test::whiteNoise (n, 0.5, 3), vl::test::whiteNoise (n, 0.5, 4) };
    MatchFilter stereo (MatchCurve {}, 44100.0, 2);
    const auto out = runAligned (stereo, in, 512);
    ASSERT_EQ (out.left.size(), (size_t) n);
    double largest = 0.0;
    for (size_t i = 0; i < (size_t) n; ++i)
        largest = std::max ({ largest, (double) std::abs (out.left[i] - in.left[i]), (double) std::abs (out.right[i] - in.right[i]) });
    EXPECT_LT (largest, 1.0e-6);

    // Mono: one channel in, the same channel out.
    MatchFilter mono (MatchCurve {}, 44100.0, 1);
    std::vector<float> monoOut;
    const float* channels[1] = { in.left.data() };
    // Output may arrive in several pieces of any length, so the sink appends. The size check below
    // then shows that push and finish together give n samples, with the latency neither left in
    // front nor cut from the end.
    const auto sink = [&monoOut] (const float* const* c, int k) { monoOut.insert (monoOut.end(), c[0], c[0] + k); };
    mono.push (channels, n, sink);
    mono.finish (sink);
    ASSERT_EQ (monoOut.size(), (size_t) n);
    EXPECT_LT (vl::test::largestDifference (monoOut, in.left).largest, 1.0e-6);
}

// NaN and infinite samples come out as silence would, not as a block of NaN.
TEST (MatchFilter, TakesNonFiniteSamplesAsSilence)
{
    Stream damaged { vl::test::whiteNoise (200000, 0.3, 7), vl::test::whiteNoise (200000, 0.3, 8) };
    auto zeroed = damaged;
    // One bad sample per channel, at different places. Mid and side each mix both channels, so a
    // NaN let through on the left would reach the right as well.
    damaged.left[5000] = NAN;
    damaged.right[150000] = INFINITY;
    zeroed.left[5000] = zeroed.right[150000] = 0.0f;
    MatchFilter a (testCurve(), 48000.0, 2), b (testCurve(), 48000.0, 2);
    const auto fromDamaged = runAligned (a, damaged, 512);
    const auto fromZeroed = runAligned (b, zeroed, 512);
    // A NaN left in the output fails this too, as NaN does not equal itself.
    EXPECT_TRUE (fromDamaged.left == fromZeroed.left && fromDamaged.right == fromZeroed.right);
}

// A report stores the curve as JSON with two decimals; read back, it builds
// the same filters and the same file.
TEST (MatchFilter, ReplaysBitForBitFromTheStoredCurve)
{
    const auto curve = testCurve();
    MatchCurve replayed;
    ASSERT_TRUE (MatchCurve::fromVar (juce::JSON::parse (juce::JSON::toString (curve.toVar())), replayed));
    // Without this the test could pass on two identical curves and prove nothing.
    ASSERT_NE (replayed.midDb, curve.midDb); // the text did drop digits

    constexpr double fs = 48000.0;
    MatchFilter first (curve, fs, 2), second (replayed, fs, 2);
    // The taps can match only if the design ignores the digits the text dropped, so the unrounded
    // curve must be read to 0.01 dB as well.
    EXPECT_TRUE (first.taps (false) == second.taps (false) && first.taps (true) == second.taps (true));

    Stream in { vl::test::whiteNoise (60000, 0.3, 5), vl::test::whiteNoise (60000, 0.3, 6) };
    const auto a = runAligned (first, in, 4096);
    const auto b = runAligned (second, in, 1000);
    EXPECT_TRUE (a.left == b.left && a.right == b.right);
}

TEST (MatchCurve, ReadsOnlyACompleteCurveWithinItsRange)
{
    const auto stored = testCurve().toVar();
    const auto changed = [&] (const char* list, int at, juce::var value) {
        // Copying a juce::var that holds an object shares the object. Going through text gives
        // each case its own, so an edit does not reach stored or the other cases.
        auto copy = juce::JSON::parse (juce::JSON::toString (stored));
        if (at < 0)
            copy[list].getArray()->remove (0);
        else
            copy[list].getArray()->set (at, value);
        return copy;
    };
    MatchCurve untouched;
    // A value testCurve does not hold throughout, so a partial write shows. The bad sideDb cases
    // carry a valid midDb list, which must not be stored before sideDb has been checked.
    untouched.midDb.fill (1.0f);
    // In order: nothing at all, text in place of a curve, a list one entry short, a number out of
    // range, a number given as text, and an empty entry.
    for (const auto& bad : { juce::var(), juce::var ("flat"), changed ("midDb", -1, {}), changed ("sideDb", 5, 12.5),
                             changed ("midDb", 0, "3"), changed ("sideDb", 120, juce::var()) })
    {
        auto curve = untouched;
        EXPECT_FALSE (MatchCurve::fromVar (bad, curve)) << juce::JSON::toString (bad, true);
        EXPECT_EQ (curve.midDb, untouched.midDb);
    }
    MatchCurve edge;
    // -12 dB is still accepted, while 12.5 above is not. It is exact in float and in two decimals,
    // so it can be compared for equality.
    EXPECT_TRUE (MatchCurve::fromVar (changed ("sideDb", 7, -12.0), edge));
    EXPECT_EQ (edge.sideDb[7], -12.0f);
}

} // namespace
