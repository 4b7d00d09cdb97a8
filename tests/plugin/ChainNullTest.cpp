#include "plugin/VorlaneProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

// Every module at transparent settings, inside the real processor: the output is
// the input delayed by the reported latency (or, for the modules whose band
// splits add all-pass phase, has the input's magnitude at every tone).
namespace
{

constexpr double kRate = 48000.0;

struct TransparentCase
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    bool phaseOnly;        // Linkwitz-Riley splits: compare magnitudes
    double toleranceDb;    // time-domain null depth, or magnitude deviation
};

// Tones for the time-domain null stay at or below 1 kHz: the oversampled modules'
// whole-sample latency correction leaves a fraction of a sample above that.
const double kNullTones[] = { 60.0, 250.0, 1000.0 };
const double kMagnitudeTones[] = { 120.0, 500.0, 2000.0, 6000.0, 12000.0 }; // above the stereo module's 20 Hz side high-pass

std::vector<float> tones (const double* freqs, int count, int n, double amplitude, double phaseOffset)
{
    std::vector<float> x ((size_t) n, 0.0f);
    for (int t = 0; t < count; ++t)
        for (int i = 0; i < n; ++i)
            x[(size_t) i] += (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * freqs[t] * i / kRate + phaseOffset * (t + 1)));
    return x;
}

std::pair<std::vector<float>, std::vector<float>> renderThrough (VorlaneProcessor& p, const std::vector<float>& left,
                                                                 const std::vector<float>& right)
{
    p.setPlayConfigDetails (2, 2, kRate, 512);
    p.prepareToPlay (kRate, 512);
    std::vector<float> outL, outR;
    juce::MidiBuffer midi;
    for (size_t start = 0; start < left.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, left.size() - start);
        juce::AudioBuffer<float> block (2, n);
        block.copyFrom (0, 0, left.data() + start, n);
        block.copyFrom (1, 0, right.data() + start, n);
        p.processBlock (block, midi);
        outL.insert (outL.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        outR.insert (outR.end(), block.getReadPointer (1), block.getReadPointer (1) + n);
    }
    return { outL, outR };
}

class TransparentModule : public ::testing::TestWithParam<TransparentCase> {};

TEST_P (TransparentModule, NullsAgainstTheDelayedInput)
{
    const auto& c = GetParam();
    VorlaneProcessor processor;
    processor.setParameterPlain ("mode", 1.0f);
    for (const auto& [id, value] : c.settings)
        processor.setParameterPlain (id, value);

    const int n = (int) (3.0 * kRate);
    const auto* freqs = c.phaseOnly ? kMagnitudeTones : kNullTones;
    const int count = c.phaseOnly ? (int) std::size (kMagnitudeTones) : (int) std::size (kNullTones);
    const auto left = tones (freqs, count, n, 0.05, 0.3);
    const auto right = tones (freqs, count, n, 0.04, 1.1);
    const auto [outL, outR] = renderThrough (processor, left, right);
    const int latency = processor.getLatencySamples();
    ASSERT_GT (latency, 0);

    // One second from the middle: every tone fits a whole number of periods.
    const int start = n / 2, len = (int) kRate;
    if (! c.phaseOnly)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& in = ch == 0 ? left : right;
            const auto& out = ch == 0 ? outL : outR;
            double err = 0.0, ref = 0.0;
            for (int i = start; i < start + len; ++i)
            {
                const double d = out[(size_t) (i + latency)] - in[(size_t) i];
                err += d * d;
                ref += (double) in[(size_t) i] * in[(size_t) i];
            }
            EXPECT_LT (10.0 * std::log10 (err / ref), -c.toleranceDb) << c.name << " channel " << ch;
        }
        return;
    }

    for (int t = 0; t < count; ++t)
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& in = ch == 0 ? left : right;
            const auto& out = ch == 0 ? outL : outR;
            const double a = vl::test::toneAmplitude (in.data() + start, len, freqs[t], kRate);
            const double b = vl::test::toneAmplitude (out.data() + start + latency, len, freqs[t], kRate);
            EXPECT_NEAR (vl::test::toDb (b / a), 0.0, c.toleranceDb) << c.name << " " << freqs[t] << " Hz channel " << ch;
        }
}

// Null depths: exact modules to float rounding; the oversampled ones are limited
// by their half-band filters' ripple and fractional-delay correction (-55 dB each
// below 1 kHz). Saturation's clean-below split is an all-pass, so it is compared by
// magnitude, as Transformer: the type without the tape head bump and DC blocker,
// which stay in the signal at mix 0. Magnitudes: the oversamplers' pass-band
// ripple (0.01 dB) is the only deviation the splits leave.
INSTANTIATE_TEST_SUITE_P (
    EachModule, TransparentModule,
    ::testing::Values (
        TransparentCase { "eq", { { "eq_on", 1.0f } }, false, 120.0 },
        TransparentCase { "dynamic eq", { { "de_on", 1.0f } }, false, 120.0 },
        TransparentCase { "resonance", { { "rs_on", 1.0f }, { "rs_depth", 0.0f } }, false, 90.0 },
        TransparentCase { "bus comp", { { "bc_on", 1.0f }, { "bc_thr", 0.0f } }, false, 120.0 },
        TransparentCase { "saturation", { { "sa_on", 1.0f }, { "sa_mix", 0.0f }, { "sa_type", 2.0f } }, true, 0.01 },
        TransparentCase { "clipper", { { "cl_on", 1.0f }, { "cl_ceil", 0.0f } }, false, 45.0 },
        TransparentCase { "multiband", { { "mb_on", 1.0f }, { "mb_lo_rat", 1.0f }, { "mb_mi_rat", 1.0f }, { "mb_hi_rat", 1.0f } }, true, 0.01 },
        TransparentCase { "transient", { { "tr_on", 1.0f } }, true, 0.01 },
        TransparentCase { "stereo", { { "st_on", 1.0f }, { "st_mono", 20.0f } }, true, 0.01 },
        TransparentCase { "all nine",
                          { { "eq_on", 1.0f }, { "de_on", 1.0f }, { "rs_on", 1.0f }, { "rs_depth", 0.0f }, { "bc_on", 1.0f },
                            { "bc_thr", 0.0f }, { "mb_on", 1.0f }, { "mb_lo_rat", 1.0f }, { "mb_mi_rat", 1.0f },
                            { "mb_hi_rat", 1.0f }, { "tr_on", 1.0f }, { "sa_on", 1.0f }, { "sa_mix", 0.0f }, { "sa_type", 2.0f },
                            { "st_on", 1.0f }, { "st_mono", 20.0f }, { "cl_on", 1.0f }, { "cl_ceil", 0.0f } },
                          true, 0.03 }),
    [] (const auto& testCase) {
        auto name = std::string (testCase.param.name);
        std::replace (name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST (ChainLatency, IsTheSumOfModuleLatenciesAtEveryRate)
{
    struct Expected
    {
        double rate;
        int resonance, transient;
    };
    for (const auto& e : { Expected { 44100.0, 1024, 66 }, Expected { 48000.0, 1024, 72 }, Expected { 96000.0, 2048, 144 },
                           Expected { 192000.0, 4096, 288 } })
    {
        VorlaneProcessor processor;
        processor.prepareToPlay (e.rate, 512);
        EXPECT_EQ (processor.getModuleLatency (vl::kResonance), e.resonance) << e.rate;
        EXPECT_EQ (processor.getModuleLatency (vl::kTransient), e.transient) << e.rate;
        EXPECT_GT (processor.getModuleLatency (vl::kSaturation), 0);
        EXPECT_EQ (processor.getModuleLatency (vl::kSaturation), processor.getModuleLatency (vl::kClipper));
        int sum = 0;
        for (int m = 0; m < vl::kNumModules; ++m)
            sum += processor.getModuleLatency (m);
        EXPECT_EQ (processor.getLatencySamples(), sum);
    }
}

} // namespace
