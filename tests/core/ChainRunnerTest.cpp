/*
 * Drives the chain runner with test modules of known gain and latency and reads its behaviour from
 * the output samples. The fixture prepares a runner with every module off; tests then change the
 * enabled flags or the requested order, which the runner picks up on its next process call. As the
 * input is the constant 1, the settled output is simply the product of the active gains, and any
 * delay, fade or splice shows directly. Successive run calls continue one stream, so earlier calls
 * serve to settle the chain.
 */
#include "core/ChainRunner.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using vl::ChainRunner;
using vl::test::DelayGainModule;

// Nine test modules: module 2 has 100 samples of latency, module 5 has 7,
// the rest none; each scales by a distinct gain so its output is recognisable.
class ChainRunnerTest : public ::testing::TestWithParam<double>
{
protected:
    ChainRunnerTest()
    {
        for (int m = 0; m < vl::kNumModules; ++m)
        {
            const int latency = m == 2 ? 100 : (m == 5 ? 7 : 0);
            // Gains run from 0.5 for module 0 to 0.9 for module 8 in steps of 0.05, so module 2
            // gives 0.6 and module 4 gives 0.7.
            owned.push_back (std::make_unique<DelayGainModule> (latency, 0.5f + 0.05f * (float) m));
            pointers[(size_t) m] = owned.back().get();
        }
        runner = std::make_unique<ChainRunner> (pointers);
        runner->prepare (GetParam(), requested.load(), enabled);
    }

    // Runs `total` samples of the constant 1 through the chain in `chunk`-sample calls.
    std::vector<float> run (int total, int chunk = 512)
    {
        std::vector<float> out;
        std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
        for (int done = 0; done < total; done += chunk)
        {
            const int n = std::min (chunk, total - done);
            // process works in place, so the input has to be written again before each call.
            std::fill (left.begin(), left.end(), 1.0f);
            std::fill (right.begin(), right.end(), 1.0f);
            runner->process (left.data(), right.data(), n, enabled, requested);
            out.insert (out.end(), left.begin(), left.begin() + n);
        }
        return out;
    }

    DelayGainModule& module (int m) { return *owned[(size_t) m]; }
    double rate() const { return GetParam(); }

    // Members are destroyed in reverse order: the runner goes before the modules it holds raw
    // pointers to. Keep owned declared ahead of runner.
    std::vector<std::unique_ptr<DelayGainModule>> owned;
    std::array<vl::dsp::Module*, vl::kNumModules> pointers {};
    std::unique_ptr<ChainRunner> runner;
    std::array<bool, vl::kNumModules> enabled {};
    std::atomic<uint64_t> requested { vl::packOrder (vl::defaultChainOrder()) };
};

TEST_P (ChainRunnerTest, OffModulesStillDelayByTheirLatency)
{
    EXPECT_EQ (runner->getTotalLatency(), 107);
    // Calls of 333 samples do not divide 2048, so the last one has only 50 and the delay must
    // carry across uneven blocks.
    const auto out = run (2048, 333);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (out[(size_t) i], i < 107 ? 0.0f : 1.0f) << i;
    // The module never ran, so the 100-sample delay comes from the runner itself.
    EXPECT_EQ (module (2).processed, 0);
}

TEST_P (ChainRunnerTest, SwitchOnWarmsUpThenCrossfadesOver15ms)
{
    run (1024); // steady aligned bypass
    enabled[2] = true;
    // Rounded up to whole samples: 661.5 becomes 662 at 44.1 kHz.
    const int fadeSamples = (int) std::ceil (0.015 * rate());
    const int chunk = 32;
    const auto out = run (2 * 512 + fadeSamples + 512, chunk);

    const float target = 0.6f; // module 2's gain
    EXPECT_EQ (module (2).resets, 2) << "reset at switch-on";

    // Warm-up of latency + 64 samples, counted in whole calls, shows the aligned input;
    // module 5 (off, 7 samples of latency) delays what follows.
    const int warmUp = (100 + 64 + chunk - 1) / chunk * chunk + 7;
    for (int i = 0; i < warmUp; ++i)
        ASSERT_EQ (out[(size_t) i], 1.0f) << i;

    // Then a monotonic fade that lands on the module's output after 15 ms.
    for (int i = warmUp; i < warmUp + fadeSamples; ++i)
        ASSERT_LE (out[(size_t) i], out[(size_t) i - 1]) << i;
    // Halfway through the fade the output must still be above 0.7, which rules out an early jump
    // to 0.6.
    EXPECT_GT (out[(size_t) warmUp + (size_t) fadeSamples / 2], target + 0.1f);
    for (size_t i = (size_t) (warmUp + fadeSamples + 1); i < out.size(); ++i) // +1: float steps may fall just short
        ASSERT_FLOAT_EQ (out[i], target) << i;
    // Switching a module on must not move the total latency.
    EXPECT_EQ (runner->getTotalLatency(), 107);
}

TEST_P (ChainRunnerTest, SwitchOffFadesBackAndStopsTheModule)
{
    enabled[4] = true;
    // Long enough for warm-up and fade-in to finish even at 192 kHz, where the fade alone takes
    // 2880 samples.
    run (4096);
    ASSERT_TRUE (runner->isModuleActive (4));
    enabled[4] = false;
    const int fadeSamples = (int) std::ceil (0.015 * rate());
    const auto out = run (fadeSamples + 1024, 64);
    // The first sample is still close to module 4's gain of 0.7, so the fade starts from the
    // module's output and not from the bypass.
    EXPECT_LT (out[0], 0.71f);
    EXPECT_FLOAT_EQ (out.back(), 1.0f);
    EXPECT_FALSE (runner->isModuleActive (4));
    const long processedAfter = module (4).processed;
    run (512);
    EXPECT_EQ (module (4).processed, processedAfter) << "an inactive module is not processed";
}

TEST_P (ChainRunnerTest, OrderSwitchHappensBehindA6msFade)
{
    enabled[0] = enabled[1] = true;
    run (8192);
    auto reversed = vl::defaultChainOrder();
    std::reverse (reversed.begin(), reversed.end());
    requested = vl::packOrder (reversed);

    const auto out = run (4096, 16);
    const int fadeSamples = (int) std::ceil (0.006 * rate());
    float lowest = 1.0f;
    int lowestAt = 0;
    // The strict comparison keeps the first of several equal minima, so lowestAt is where silence
    // begins.
    for (int i = 0; i < (int) out.size(); ++i)
        if (out[(size_t) i] < lowest)
            lowest = out[(size_t) i], lowestAt = i;

    EXPECT_NEAR (lowest, 0.0f, 1.0e-6f);
    // The position carries no 107-sample offset, so the fade acts after the chain's delays.
    EXPECT_NEAR (lowestAt, fadeSamples, 2);
    EXPECT_EQ (runner->getOrder(), reversed);
    EXPECT_FLOAT_EQ (out.back(), 0.5f * 0.55f) << "same modules, new order, full level again";
}

// The host's 512-sample chunks: the fade-out reaches zero part-way through one.
// The rest of that chunk was run in the old order, so it stays silent and the
// new order rises from zero; with an order-dependent chain any other splice
// steps far beyond the fade's own slope.
TEST_P (ChainRunnerTest, ReorderSplicesAtSilenceInHostSizedChunks)
{
    enabled[0] = enabled[1] = true;
    // The offset makes order matter: gain 0.5 then 0.55 plus 0.5 gives 0.775, while the reverse
    // gives 0.525.
    module (1).offset = 0.5f;
    run (8192);
    const float oldLevel = 1.0f * 0.5f * 0.55f + 0.5f, newLevel = (1.0f * 0.55f + 0.5f) * 0.5f;
    auto reversed = vl::defaultChainOrder();
    std::reverse (reversed.begin(), reversed.end());
    requested = vl::packOrder (reversed);

    const auto out = run (8192);
    const float fadeStep = (float) (1.0 / (0.006 * rate()));
    EXPECT_FLOAT_EQ (*std::min_element (out.begin(), out.end()), 0.0f);
    // The steepest allowed step is the fade-out from the old, higher level: 0.775 / 288, about
    // 0.0027 per sample at 48 kHz. The factor 1.001 leaves room for float rounding.
    EXPECT_LE (vl::test::largestStep (out.data(), (int) out.size()), oldLevel * fadeStep * 1.001f);
    EXPECT_FLOAT_EQ (out.back(), newLevel);
}

TEST_P (ChainRunnerTest, PrepareStartsInTheRequestedOrderWithoutAFade)
{
    const vl::ChainOrder wanted { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    requested = vl::packOrder (wanted);
    runner->prepare (rate(), requested.load(), enabled);
    EXPECT_EQ (runner->getOrder(), wanted);
    const auto out = run (512);
    // Sample 200 lies past the 107 samples of latency but inside a 6 ms fade at every tested rate,
    // so a fade begun at the start would read below 1 here.
    EXPECT_FLOAT_EQ (out[200], 1.0f);
}

TEST_P (ChainRunnerTest, ModulesOnAtPrepareRunFromTheFirstSample)
{
    enabled[2] = true;
    runner->prepare (rate(), requested.load(), enabled);
    EXPECT_TRUE (runner->isModuleActive (2));
    const auto out = run (1024);
    // The only wait is the latency: the module's gain applies from the first delayed sample, with
    // no warm-up or crossfade.
    for (int i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], i < 107 ? 0.0f : 0.6f) << i;
}

TEST_P (ChainRunnerTest, AnInvalidOrderIsNeverInstalledNorFadedFor)
{
    // Module 0 appears twice and module 1 is absent, so this is not a permutation. The output must
    // stay at exactly 1, as even a fade back into the old order would show.
    requested = vl::packOrder ({ 0, 0, 2, 3, 4, 5, 6, 7, 8 });
    const auto out = run (4096);
    EXPECT_EQ (runner->getOrder(), vl::defaultChainOrder());
    for (int i = 107; i < 4096; ++i)
        ASSERT_EQ (out[(size_t) i], 1.0f) << i;
}

TEST_P (ChainRunnerTest, TheLatestRequestWinsWithinOneFade)
{
    const vl::ChainOrder first { 1, 0, 2, 3, 4, 5, 6, 7, 8 };
    const vl::ChainOrder second { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    requested = vl::packOrder (first);
    // 16 samples end well inside the fade-out, which takes at least 265, so the second request
    // arrives before the first order could be installed.
    run (16, 16);
    requested = vl::packOrder (second);
    run (4096, 16);
    EXPECT_EQ (runner->getOrder(), second);
}

// The editor's lamps read the running flags while the audio thread switches
// modules. Built with -DVORLANE_TSAN=ON this is the data-race check.
TEST_P (ChainRunnerTest, RunningFlagsReadWhileTheAudioThreadSwitches)
{
    std::atomic<bool> running { true };
    std::thread audio ([&] {
        for (int call = 0; call < 2000; ++call)
        {
            // On for 50 calls, then off for 50. Calls 1950 to 1999 fall in an off stretch of 25600
            // samples, ample for the final fade. enabled is a plain array, so only this thread may
            // touch it until the join.
            enabled[4] = call / 50 % 2 == 0;
            run (512);
        }
        running = false;
    });
    int lit = 0;
    // The count depends on thread timing, so it is reported in the message below and not checked.
    while (running.load())
        for (int m = 0; m < vl::kNumModules; ++m)
            lit += runner->isModuleActive (m) ? 1 : 0;
    audio.join();
    EXPECT_FALSE (runner->isModuleActive (4)) << "switched off for the last 50 calls (lamps seen lit " << lit << " times)";
}

TEST_P (ChainRunnerTest, ProcessingAllocatesNothing)
{
    enabled.fill (true);
    std::vector<float> left (512, 0.25f), right (512, 0.25f);
    // Counting starts after the buffers exist. The modules were off at prepare, so the counted
    // calls cover their switch-on as well as the reorder at call 100.
    vl::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 200; ++i)
    {
        if (i == 100)
            requested = vl::packOrder ({ 8, 7, 6, 5, 4, 3, 2, 1, 0 });
        runner->process (left.data(), right.data(), 512, enabled, requested);
    }
    EXPECT_EQ (counter.allocations(), 0u);
}

// Each test runs once per rate, so sample counts derived from times must use rate() and fixed run
// lengths must suffice at 192 kHz.
INSTANTIATE_TEST_SUITE_P (Rates, ChainRunnerTest, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0));

} // namespace
