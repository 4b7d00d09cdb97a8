#include "tools/DemoTrack.h"
#include "tools/MatchStage.h"

#include <gtest/gtest.h>

#include <cmath>

// The delivery's match stage between the chain's output and the finishing: the
// file it passes on lines up with the chain's output sample for sample, first
// and last samples included, mono or stereo, at any rate.
namespace
{

using namespace vl::cli;

// A report's curve of `db` everywhere, on mid and side.
MatchRequest flatReplay (float db)
{
    MatchRecord record;
    record.curve.midDb.fill (db);
    record.curve.sideDb.fill (db);
    return { nullptr, record };
}

// A flat curve of g dB is a gain of g dB on mid and side: every sample of the
// output is the input's times it, at the same position, from the first sample
// to the last, in a file longer than the filter and in one shorter.
TEST (MatchStage, AFlatCurveIsAGainInPlace)
{
    for (double rate : { 44100.0, 96000.0 })
        for (int channels : { 1, 2 })
            for (double seconds : { 3.5, 0.3 })
            {
                auto programme = makeDemoTrack (rate, seconds);
                programme.setSize (channels, programme.getNumSamples(), true);
                programme.setSample (0, 0, 0.5f); // a click on the first sample and the last
                programme.setSample (channels - 1, programme.getNumSamples() - 1, -0.5f);

                juce::AudioBuffer<float> matched;
                MatchRecord record;
                juce::String error;
                ASSERT_TRUE (matchProgramme (programme, rate, flatReplay (6.0f), matched, record, error)) << error;
                ASSERT_EQ (matched.getNumChannels(), channels);
                ASSERT_EQ (matched.getNumSamples(), programme.getNumSamples());
                const double gain = std::pow (10.0, 6.0 / 20.0);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < programme.getNumSamples(); ++i)
                        ASSERT_NEAR (matched.getSample (ch, i), gain * programme.getSample (ch, i), 2.0e-4)
                            << rate << " Hz, " << seconds << " s, " << channels << " channels, channel " << ch << " sample " << i;
            }
}

// A new design takes the chain's output as it is; one the match cannot hear
// says why instead of matching to nothing.
TEST (MatchStage, DesignsFromTheChainsOutputOrSaysWhyNot)
{
    const double rate = 48000.0;
    MatchSetup setup;
    setup.percent = 50;
    setup.reference.analysis = matchAnalysisOf (makeDemoTrack (rate, 8.0), rate);

    juce::AudioBuffer<float> matched;
    MatchRecord record;
    juce::String error;
    const auto same = makeDemoTrack (rate, 8.0);
    ASSERT_TRUE (matchProgramme (same, rate, { &setup, {} }, matched, record, error)) << error;
    EXPECT_EQ (record.percent, 50);
    ASSERT_TRUE (record.chainDistanceDb.has_value());
    EXPECT_LT (*record.chainDistanceDb, 0.01); // the same music: nothing to move
    for (int b = 0; b < 31; ++b)
        EXPECT_NEAR (record.curve.bandDb (false, b), 0.0f, 0.05f) << b;

    EXPECT_FALSE (matchProgramme (makeDemoTrack (rate, 2.0), rate, { &setup, {} }, matched, record, error));
    EXPECT_EQ (error, "the chain's output is too short to match: 2.0 s, at least 3 s needed");
}

} // namespace
