#include "core/ChainOrder.h"
#include "core/ParamTable.h"
#include "plugin/VorlaneProcessor.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

// A host setting every parameter to the ends of its range, round after round,
// while hostile audio plays, at every rate and in odd block sizes: the output
// stays finite, dies away in silence, and once the settings are back to a plain
// chain the audio comes through as before (no filter, envelope or delay line
// left poisoned).
namespace
{

using vl::kParameterTable;

using Signal = std::function<float (int channel, long n, double fs)>;

struct NamedSignal
{
    const char* name;
    Signal at;
};

const NamedSignal kSignals[] = {
    { "full-scale 50 Hz square", [] (int, long n, double fs) { return std::fmod (n * 50.0 / fs, 1.0) < 0.5 ? 1.0f : -1.0f; } },
    { "Nyquist", [] (int, long n, double) { return (n & 1) ? 1.0f : -1.0f; } },
    { "DC", [] (int ch, long, double) { return ch == 0 ? 0.9f : -0.9f; } },
    { "clicks in silence", [] (int ch, long n, double) { return n % 9973 == 0 ? (ch == 0 ? 1.0f : -1.0f) : 0.0f; } },
    { "1e-30 at Nyquist", [] (int, long n, double) { return (n & 1) ? 1.0e-30f : -1.0e-30f; } },
    { "left only", [] (int ch, long n, double fs) { return ch == 0 ? (float) std::sin (n * 6283.185307 / fs) : 0.0f; } },
    { "opposite channels", [] (int ch, long n, double fs) { return (ch == 0 ? 0.8f : -0.8f) * (float) std::sin (n * 377.0 / fs); } },
};

const Signal kSilence = [] (int, long, double) { return 0.0f; };

class ExtremeSettings : public ::testing::TestWithParam<double>
{
protected:
    void setNormalised (int index, float value)
    {
        auto* p = processor.getParameters().getParameter (kParameterTable[(size_t) index].id);
        p->setValueNotifyingHost (value);
    }

    // Every parameter at its bottom, its top or anywhere between; all modules on.
    void randomise (std::mt19937& random)
    {
        std::uniform_int_distribution<int> pick (0, 2);
        std::uniform_real_distribution<float> anywhere (0.0f, 1.0f);
        for (int i = 0; i < vl::kNumParameters; ++i)
        {
            const int choice = pick (random);
            setNormalised (i, choice == 0 ? 0.0f : (choice == 1 ? 1.0f : anywhere (random)));
        }
        for (const char* id : vl::kModuleOnIds)
            processor.setParameterPlain (id, 1.0f);
    }

    // Plays `samples` of `signal` in blocks cycling through `blockSizes`; false at
    // the first non-finite output sample.
    bool play (const Signal& signal, long& clock, int samples, std::initializer_list<int> blockSizes,
               std::vector<float>* keepLeft = nullptr)
    {
        const double fs = GetParam();
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        auto size = blockSizes.begin();
        for (int done = 0; done < samples;)
        {
            const int n = std::min (*size, samples - done);
            size = std::next (size) == blockSizes.end() ? blockSizes.begin() : std::next (size);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, signal (ch, clock + i, fs));
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        return false;
            if (keepLeft != nullptr)
                keepLeft->insert (keepLeft->end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            clock += n;
            done += n;
        }
        return true;
    }

    VorlaneProcessor processor;
};

TEST_P (ExtremeSettings, OutputStaysFiniteAndRecovers)
{
    const double fs = GetParam();
    processor.setRateAndBufferSizeDetails (fs, 512);
    processor.prepareToPlay (fs, 512);

    std::mt19937 random (7);
    long clock = 0;
    for (int round = 0; round < 16; ++round)
    {
        randomise (random);
        const auto& signal = kSignals[(size_t) round % std::size (kSignals)];
        ASSERT_TRUE (play (signal.at, clock, (int) (0.1 * fs), { 512, 7, 1, 333 }))
            << signal.name << ", round " << round << ", " << fs << " Hz";

        // Still at those settings, two seconds of silence: nothing keeps sounding.
        std::vector<float> quiet;
        ASSERT_TRUE (play (kSilence, clock, (int) (2.0 * fs), { 512 }, &quiet));
        const int last = (int) (0.25 * fs);
        EXPECT_LT (vl::test::peak (quiet.data() + quiet.size() - (size_t) last, last), 1.0e-6)
            << "after " << signal.name << ", round " << round << ", " << fs << " Hz";
    }

    // Back to the defaults: every module off, unity gains. A 1 kHz sine must come
    // through at its own level after the chain's latency and the glides.
    for (int i = 0; i < vl::kNumParameters; ++i)
        processor.setParameterPlain (kParameterTable[(size_t) i].id, kParameterTable[(size_t) i].defaultValue);
    std::vector<float> out;
    const Signal tone = [] (int, long n, double rate) { return 0.5f * (float) std::sin (n * 6283.185307 / rate); };
    ASSERT_TRUE (play (tone, clock, (int) fs, { 512 }, &out));
    const int tail = (int) (0.25 * fs);
    EXPECT_NEAR (vl::test::rms (out.data() + out.size() - (size_t) tail, tail), 0.5 / std::sqrt (2.0), 0.01) << fs << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Rates, ExtremeSettings, ::testing::Values (44100.0, 96000.0, 192000.0));

} // namespace
