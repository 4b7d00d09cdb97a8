/*
 * Drives a whole VorlaneProcessor the way a host would and checks its identity, bus layouts,
 * gains, latency, chain order, parameter edits, saved state, allocations and meters. Most tests
 * set parameters, prepare, push a signal through render and compare the output with the input
 * shifted by the reported latency. Whether a value is set before or after prepare matters: set
 * before, it applies from the first sample; set after, the output gain glides to it. The processor
 * keeps its state between render calls, so consecutive calls act as one continuous stream.
 */
#include "core/ChainOrder.h"
#include "plugin/VorlaneProcessor.h"
#include "support/AllocationCounter.h"
#include "support/GestureLog.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using vl::test::sine;

// Renders `input` (both channels the same unless `right` is given) through the
// processor in host blocks of `blockSize`.
std::vector<std::vector<float>> render (VorlaneProcessor& p, const std::vector<float>& left,
                                        const std::vector<float>& right, int blockSize, int channels = 2)
{
    std::vector<std::vector<float>> out ((size_t) channels);
    juce::MidiBuffer midi;
    // The length of `left` drives the loop, so with two channels `right` must be at least as long.
    // With one channel `right` is not read.
    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: 4800 samples in blocks of 512 give nine full blocks and
        // one of 192.
        const int n = (int) std::min ((size_t) blockSize, left.size() - start);
        juce::AudioBuffer<float> buffer (channels, n);
        buffer.copyFrom (0, 0, left.data() + start, n);
        if (channels > 1)
            buffer.copyFrom (1, 0, right.data() + start, n);
        // The buffer is processed in place, so what is appended below is the output. It is as long
        // as the input and includes the latency at its start, which callers have to skip.
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            out[(size_t) ch].insert (out[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
    }
    return out;
}

class ProcessorTest : public ::testing::Test
{
protected:
    void prepare (double rate = 48000.0)
    {
        // The rate and block size are announced before prepareToPlay, in the order a host uses.
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
    }

    void set (const char* id, float plain) { processor.setParameterPlain (id, plain); }

    VorlaneProcessor processor;
};

TEST_F (ProcessorTest, IdentityTowardsTheHost)
{
    EXPECT_EQ (processor.getName(), "Vorlane");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // There is a single program, yet index 3 still returns the name: the index does not matter
    // here.
    EXPECT_EQ (processor.getProgramName (3), "Vorlane");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // A fixed count, so adding or removing a parameter has to change this number too.
    EXPECT_EQ (processor.getParameters().processor.getParameters().size(), 129);
    EXPECT_EQ (processor.getHeadline(), "Vorlane");
    ASSERT_EQ (processor.getNotes().size(), 1u);
    // -1 is outside the module indices, which start at 0: the opening note belongs to no single
    // module.
    EXPECT_EQ (processor.getNotes()[0].module, -1);
    EXPECT_TRUE (processor.getNotes()[0].text.startsWith ("Choose a genre and style"));
}

TEST_F (ProcessorTest, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool ok;
    };
    // Mono and stereo each pass on their own but not mixed, and 5.1 is refused even though its
    // input and output match.
    const Case cases[] = { { Set::mono(), Set::mono(), true },
                           { Set::stereo(), Set::stereo(), true },
                           { Set::mono(), Set::stereo(), false },
                           { Set::stereo(), Set::mono(), false },
                           { Set::create5point1(), Set::create5point1(), false } };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.ok) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (ProcessorTest, GainsAreExactOnceSettledAndStartWithoutARamp)
{
    // Both gains are set before prepare. Together they make +3 - 6 = -3 dB, a factor of about
    // 0.708.
    set ("out", -6.0f);
    set ("in", 3.0f);
    prepare();
    const auto x = sine (1000.0, 48000.0, 4800, 0.25);
    const auto y = render (processor, x, x, 512);
    // Prepared at the current values: no ramp, so even the first samples carry the full gain.
    const double expected = std::pow (10.0, -3.0 / 20.0);
    const auto latency = (size_t) processor.getLatencySamples();
    // Sample 0 of the sine is zero and would fit any gain, so the loop starts at 1. The period is
    // 48 samples, and a stride of 37 lands on a different phase each time without hitting a zero
    // crossing.
    for (size_t i = 1; i < 200; i += 37)
        EXPECT_NEAR (y[0][i + latency], x[i] * expected, 1.0e-6) << i;
}

TEST_F (ProcessorTest, OutputGainChangeGlidesOver20ms)
{
    prepare();
    // Set after prepare, so the gain has to travel from 1 to about 0.501 while audio runs.
    set ("out", -6.0f);
    std::vector<float> ones (48000, 1.0f);
    const auto y = render (processor, ones, ones, 512);
    const double target = std::pow (10.0, -6.0 / 20.0);
    // One-pole with tau = 20 ms (960 samples) from the change on; the ones arrive
    // after the chain's delay.
    const int latency = processor.getLatencySamples();
    const int k = latency + 960;
    // The glide starts at sample 0, not when the ones emerge, so the exponent uses k with the
    // latency included. With no latency the value would be 0.501 + 0.499 * 0.368, about 0.685.
    EXPECT_NEAR (y[0][(size_t) k], target + (1.0 - target) * std::exp (-k / 960.0), 2.0e-3);
    // Sample 47999 is some 50 time constants after the change, so nothing measurable of the glide
    // remains.
    EXPECT_NEAR (y[0][47999], target, 1.0e-6);
    // The glide is steepest at its start, about 0.499 / 960 = 0.0005 per sample, half the limit.
    // The latency is skipped because the jump from silence to the first one is a real step of the
    // signal.
    EXPECT_LT (vl::test::largestStep (y[0].data() + latency, 48000 - latency), 1.0e-3);
}

TEST_F (ProcessorTest, HostBlockSizeDoesNotChangeTheOutput)
{
    prepare();
    set ("out", -9.0f);
    set ("eq_on", 1.0f);
    const auto x = vl::test::whiteNoise (6000, 0.5);
    // The fixture was prepared for 512 samples but gets 1500 at a time, so the reference itself
    // covers blocks longer than announced.
    const auto reference = render (processor, x, x, 1500);
    for (int block : { 1, 7, 512, 513, 4096 })
    {
        // A new processor for each size, since filter and gain state left by an earlier run would
        // change the samples. The output gain is again set after preparing, which puts its glide
        // into the comparison.
        VorlaneProcessor other;
        other.setParameterPlain ("eq_on", 1.0f);
        other.prepareToPlay (48000.0, block);
        other.setParameterPlain ("out", -9.0f);
        const auto y = render (other, x, x, block);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_FLOAT_EQ (y[0][i], reference[0][i]) << "block " << block << " sample " << i;
    }
}

TEST_F (ProcessorTest, MonoBusRunsTheStereoChainOnADuplicate)
{
    set ("out", -6.0f);
    prepare();
    const auto x = sine (440.0, 48000.0, 2048, 0.5);
    // With one channel, render ignores the second signal; the expected level is the plain -6 dB
    // gain.
    const auto y = render (processor, x, x, 512, 1);
    const auto latency = (size_t) processor.getLatencySamples();
    for (size_t i = 0; i + latency < x.size(); i += 101)
        EXPECT_NEAR (y[0][i + latency], x[i] * std::pow (10.0, -6.0 / 20.0), 1.0e-6);
}

TEST_F (ProcessorTest, NonFiniteInputIsSilencedAndDoesNotPoisonTheChain)
{
    // Mode 1 is needed for the clipper to run at all, so that every module switched on below
    // really meets the bad samples.
    set ("mode", 1.0f);
    for (const char* id : vl::kModuleOnIds)
        set (id, 1.0f);
    // A band with real gain gives the equaliser something to do; in a recursive filter one NaN
    // would otherwise circulate for good.
    set ("eq_b1_g", 6.0f);
    prepare();

    auto x = sine (220.0, 48000.0, 48000, 0.3);
    // Both channels receive these three samples in a row. The level check at the end looks at
    // samples 40000 to 47999, long after them, and its floor of 0.05 is well under the 0.21 RMS of
    // the input sine.
    x[1000] = std::numeric_limits<float>::quiet_NaN();
    x[1001] = std::numeric_limits<float>::infinity();
    x[1002] = -std::numeric_limits<float>::infinity();
    const auto y = render (processor, x, x, 512);
    for (const auto& channel : y)
        for (size_t i = 0; i < channel.size(); ++i)
            ASSERT_TRUE (std::isfinite (channel[i])) << i;
    // Audio keeps flowing after the bad samples.
    EXPECT_GT (vl::test::rms (y[0].data() + 40000, 8000), 0.05);
}

TEST_F (ProcessorTest, ReportsTheSumOfModuleLatencies)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // The same processor is prepared again at each rate, so the latency must be worked out
        // afresh and not kept from the previous rate.
        prepare (rate);
        int sum = 0;
        for (int m = 0; m < vl::kNumModules; ++m)
            sum += processor.getModuleLatency (m);
        EXPECT_EQ (processor.getLatencySamples(), sum) << rate;
        // Hosts line tracks up by the reported latency, so a module that is off must still count
        // with its full delay.
        set ("eq_on", 1.0f);
        EXPECT_EQ (processor.getLatencySamples(), sum) << "switching never changes the latency";
        set ("eq_on", 0.0f);
    }
}

TEST_F (ProcessorTest, ClipperNeverRunsInHandOff)
{
    prepare();
    set ("cl_on", 1.0f);
    const auto x = sine (100.0, 48000.0, 4096, 0.5);
    // Each question about the clipper follows a render, so it is asked of a chain that has played
    // with the current settings.
    render (processor, x, x, 512);
    EXPECT_FALSE (processor.isModuleRunning (vl::kClipper));
    set ("mode", 1.0f);
    render (processor, x, x, 512);
    EXPECT_TRUE (processor.isModuleRunning (vl::kClipper));
}

// An order change where the order matters (a +12 dB bell before or after a
// -12 dB ceiling, with the resonance module's 1024-sample delay between them),
// in the host's 512-sample blocks: the output never steps further than the
// steady signal does in either order.
TEST_F (ProcessorTest, ReorderInHostBlocksStepsNoFurtherThanTheSignal)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        VorlaneProcessor p;
        // The first element names std::pair because the type of the list is deduced from it; the
        // bare braces after it could not supply one.
        for (const auto& [id, value] : { std::pair { "mode", 1.0f }, { "eq_on", 1.0f }, { "eq_b2_f", 1000.0f }, { "eq_b2_g", 12.0f },
                                         { "cl_on", 1.0f }, { "cl_ceil", -12.0f } })
            p.setParameterPlain (id, value);
        p.setRateAndBufferSizeDetails (rate, 512);
        p.prepareToPlay (rate, 512);

        const int second = (int) rate;
        const auto x = sine (1000.0, rate, 2 * second, 0.25);
        // One sine cut after a whole number of cycles: the second half continues the first without
        // a jump, so any extra step comes from the reorder.
        const std::vector<float> first (x.begin(), x.begin() + second), then (x.begin() + second, x.end());
        const auto before = render (p, first, first, 512);
        // Requested between two blocks, with audio of the old order still inside the delays.
        p.requestChainOrder ({ 8, 1, 2, 3, 4, 5, 6, 7, 0 });
        const auto after = render (p, then, then, 512);

        // The last half second of each render stands for the settled signal, before and after the
        // change.
        const double steadyOld = vl::test::largestStep (before[0].data() + second / 2, second / 2);
        const double steadyNew = vl::test::largestStep (after[0].data() + second / 2, second / 2);
        // The bound is the larger of the two because the orders differ widely. At 48 kHz, clipping
        // last holds the peak near 0.25, while boosting last lifts it to about 1.0, with steps of
        // about 0.13 per sample.
        EXPECT_LE (vl::test::largestStep (after[0].data(), second), 1.01 * std::max (steadyOld, steadyNew))
            << rate << " Hz; steady steps " << steadyOld << " and " << steadyNew;
    }
}

TEST_F (ProcessorTest, ChainOrderRequestsMustBePermutations)
{
    const auto initial = processor.getChainOrder();
    EXPECT_EQ (initial, vl::defaultChainOrder());
    // Three ways to fail: 7 twice with 8 missing, 9 too high, and -1 too low. Each request is
    // dropped whole, leaving the order as it was.
    processor.requestChainOrder ({ 0, 1, 2, 3, 4, 5, 6, 7, 7 });
    processor.requestChainOrder ({ 0, 1, 2, 3, 4, 5, 6, 7, 9 });
    processor.requestChainOrder ({ -1, 1, 2, 3, 4, 5, 6, 7, 8 });
    EXPECT_EQ (processor.getChainOrder(), initial);
    const vl::ChainOrder wanted { 3, 1, 2, 0, 4, 5, 6, 8, 7 };
    processor.requestChainOrder (wanted);
    EXPECT_EQ (processor.getChainOrder(), wanted);
}

TEST_F (ProcessorTest, ProgramChangesAreSingleHostEdits)
{
    vl::test::GestureLog log;
    // The log is local while the processor belongs to the fixture, so it has to be removed again
    // before the test ends.
    static_cast<juce::AudioProcessor&> (processor).addListener (&log);
    const int index = vl::findParameterIndex ("bc_thr");

    processor.setParameterPlain ("bc_thr", -18.0f); // the current value: nothing at all
    // An unknown id is ignored without any event reaching the host.
    processor.setParameterPlain ("nope", 1.0f);
    EXPECT_TRUE (log.events.isEmpty());

    processor.setParameterPlain ("bc_thr", -21.5f);
    EXPECT_EQ (log.joined(), vl::test::GestureLog::oneEdit (index));
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().bc_thr, -21.5f);

    log.events.clear();
    // Unlike setParameterPlain, this sends the bare value with no begin and end around it.
    processor.setParameterValue ("bc_thr", -30.0f);
    EXPECT_EQ (log.joined(), "set " + juce::String (index));
    processor.setParameterPlain ("bc_thr", 99.0f); // clamped to the range
    EXPECT_FLOAT_EQ (processor.getCurrentParamSet().bc_thr, 0.0f);
    static_cast<juce::AudioProcessor&> (processor).removeListener (&log);
}

TEST_F (ProcessorTest, ParamSetRoundTrip)
{
    vl::ParamSet wanted;
    wanted.mode = 1;
    wanted.bc_on = true;
    wanted.bc_thr = -12.5f;
    wanted.eq_b2_f = 2345.0f;
    wanted.bc_relmode = 4;
    wanted.st_wl = 37.0f;
    processor.applyParamSet (wanted);
    const auto got = processor.getCurrentParamSet();
    // The tolerance grows with the value, because parameters pass through a normalised float: 2345
    // may be off by about 2.3, while values up to 1 may be off by 0.001.
    for (int i = 0; i < vl::kNumParameters; ++i)
        EXPECT_NEAR (got.get (i), wanted.get (i), 1.0e-3f * std::max (1.0f, std::abs (wanted.get (i)))) << vl::kParameterTable[(size_t) i].id;
}

TEST_F (ProcessorTest, StateRoundTripAndDamagedBlobs)
{
    set ("bc_thr", -7.0f);
    set ("sa_type", 2.0f);
    set ("eq_on", 1.0f);
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    VorlaneProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getCurrentParamSet(), processor.getCurrentParamSet());

    // Damaged blobs change nothing.
    const auto before = restored.getCurrentParamSet();
    juce::MemoryBlock truncated (state.getData(), state.getSize() / 2);
    restored.setStateInformation (truncated.getData(), (int) truncated.getSize());
    const char junk[] = "not a state at all";
    restored.setStateInformation (junk, (int) sizeof (junk));
    restored.setStateInformation (nullptr, 0);
    EXPECT_EQ (restored.getCurrentParamSet(), before);
    // A readable blob with a value that is not a number: SessionStateTest.
}

TEST_F (ProcessorTest, AudioThreadAllocatesNothing)
{
    set ("mode", 1.0f);
    for (const char* id : vl::kModuleOnIds)
        set (id, 1.0f);
    prepare();
    // Memory is obtained before the counter starts. Blocks of 1500 exceed the prepared 512, so
    // handling long blocks must not allocate either.
    juce::AudioBuffer<float> buffer (2, 1500), mono (1, 700);
    juce::MidiBuffer midi;
    const auto x = vl::test::whiteNoise (1500, 0.5);
    {
        vl::test::ScopedAllocationCounter counter;
        for (int i = 0; i < 100; ++i)
        {
            buffer.copyFrom (0, 0, x.data(), 1500);
            buffer.copyFrom (1, 0, x.data(), 1500);
            // The request and the switches below run while counting, so they have to be free of
            // allocations too.
            if (i == 50)
                processor.requestChainOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
            if (i == 5) // every listening aid, switched in and then partly out again
            {
                // Pointers to member functions of one signature, so a single loop can switch all
                // six on.
                for (auto set : { &VorlaneProcessor::setCompare, &VorlaneProcessor::setMono, &VorlaneProcessor::setSide,
                                   &VorlaneProcessor::setSmall, &VorlaneProcessor::setLoud, &VorlaneProcessor::setDelta })
                    (processor.*set) (true);
                processor.setBandSolo (3);
            }
            if (i == 70)
            {
                processor.setLoud (false);
                processor.setSide (false);
                processor.setBandSolo (5);
            }
            if (i >= 20 && i < 40) // the host's bypass, in and out
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
        }
        EXPECT_EQ (counter.allocations(), 0u);
    }
}

} // namespace

namespace
{

TEST_F (ProcessorTest, MetersShowInputBeforeAndOutputAfterTheGains)
{
    set ("in", 4.0f);
    set ("out", -10.0f);
    prepare();
    // A 997 Hz sine at -20 dBFS in both channels reads -20 LUFS (both channels weigh 1).
    const auto x = sine (997.0, 48000.0, 4 * 48000, 0.1);
    render (processor, x, x, 512);
    const auto& m = processor.getMeters();
    // The input meter ignores the +4 dB input gain and reads -20; the output reads -20 + 4 - 10 =
    // -26. Four seconds of signal fill the 3 s short-term window.
    EXPECT_NEAR (m.inputLoudness.shortTerm.load(), -20.0f, 0.1f);
    EXPECT_NEAR (m.outputLoudness.shortTerm.load(), -26.0f, 0.1f);
    EXPECT_NEAR (m.inputLoudness.integrated(), -20.0f, 0.1f);
    EXPECT_NEAR (vl::TruePeakMeter::toDb (m.inputTruePeak.peak.load()), -20.0f, 0.2f);
    EXPECT_NEAR (vl::TruePeakMeter::toDb (m.outputTruePeak.peak.load()), -26.0f, 0.2f);
    EXPECT_NEAR (m.outputCorrelation.correlation.load(), 1.0f, 1.0e-4f);

    std::vector<float> latest (4800), latestR (4800);
    m.outputHistory.readLatest (latest.data(), latestR.data(), 4800);
    // The history holds the signal after the gains: -20 dB peak, 3.01 dB less as the RMS of a
    // sine, and 6 dB less from the gains, so about -29.
    EXPECT_NEAR (vl::test::rmsDb (latest.data(), 4800), -20.0 - 3.01 - 6.0, 0.1);

    processor.resetMeters();
    // `m` refers to the live meters, so it shows the reset at once. Integrated loudness falls to
    // its floor of -100, and the peak, kept as a linear value, to 0.
    EXPECT_EQ (m.inputLoudness.integrated(), -100.0f);
    EXPECT_EQ (m.outputTruePeak.peak.load(), 0.0f);
    EXPECT_NEAR (m.outputLoudness.shortTerm.load(), -26.0f, 0.1f) << "short-term goes on";
}

TEST_F (ProcessorTest, MetersReadSilenceAndOppositeChannels)
{
    prepare();
    const auto x = sine (500.0, 48000.0, 48000, 0.5);
    // An exact negative of the left channel, which is what drives the correlation to -1.
    auto minusX = x;
    for (auto& s : minusX)
        s = -s;
    std::vector<float> silence (48000, 0.0f);
    render (processor, silence, silence, 512);
    EXPECT_EQ (processor.getMeters().outputLoudness.momentary.load(), -100.0f);
    render (processor, x, minusX, 512);
    EXPECT_NEAR (processor.getMeters().outputCorrelation.correlation.load(), -1.0f, 1.0e-3f);
    EXPECT_NEAR (processor.getMeters().outputCorrelation.sideToMid.load(), -60.0f, 1.0e-3f);
}

} // namespace
