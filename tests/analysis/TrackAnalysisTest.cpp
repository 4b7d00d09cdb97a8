#include "analysis/TrackAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using vl::TrackAnalysis;

TrackAnalysis distinctiveRecord()
{
    TrackAnalysis a;
    a.valid = 1;
    a.learnCapture = 1;
    a.sampleRate = 96000.0;
    a.seconds = 19.5f;
    a.lufsIntegrated = -9.25f;
    for (int b = 0; b < vl::kNumBands; ++b)
    {
        a.bandLevel[b] = -0.5f * b;
        a.bandRingP90[b] = 0.125f * b;
    }
    a.bassPeakHz[2] = 55.5f;
    a.bassPeakCount = 3;
    a.envelopeAbove100[20] = -1.75f;
    return a;
}

template <typename T>
T readAt (const std::vector<unsigned char>& bytes, size_t offset)
{
    T v;
    std::memcpy (&v, bytes.data() + offset, sizeof (T));
    return v;
}

// The byte image is the stored format: version 3 little-endian at 0, the rate
// as a double at 8, the tables at their offsets.
TEST (TrackAnalysis, ByteImageFollowsTheStoredLayout)
{
    const auto a = distinctiveRecord();
    std::vector<unsigned char> bytes (sizeof (TrackAnalysis));
    std::memcpy (bytes.data(), &a, bytes.size());

    ASSERT_EQ (bytes.size(), 1120u);
    EXPECT_EQ (bytes[0], 3);
    EXPECT_EQ (bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ (bytes[4], 1);
    EXPECT_EQ (bytes[5], 1);
    EXPECT_EQ (readAt<double> (bytes, 8), 96000.0);
    EXPECT_EQ (readAt<float> (bytes, 24), -9.25f);
    EXPECT_EQ (readAt<float> (bytes, 48 + 4 * 30), -15.0f);
    EXPECT_EQ (readAt<float> (bytes, 792 + 4 * 8), 1.0f);
    EXPECT_EQ (readAt<float> (bytes, 916 + 8), 55.5f);
    EXPECT_EQ (readAt<int32_t> (bytes, 940), 3);
    EXPECT_EQ (readAt<float> (bytes, 1036 + 80), -1.75f);

    const TrackAnalysis d;
    EXPECT_EQ (d.version, 3);
    EXPECT_EQ (d.valid, 0);
    EXPECT_EQ (d.sampleRate, 48000.0);
    EXPECT_EQ (d.hostBpm, 120.0f);
    EXPECT_EQ (d.lufsIntegrated, -100.0f);
    EXPECT_EQ (d.truePeakDb, -100.0f);
    EXPECT_EQ (d.samplePeakDb, -100.0f);
    EXPECT_EQ (d.maxMomentary, -100.0f);
    EXPECT_EQ (d.bandLevel[30], 0.0f);
}

TEST (TrackAnalysis, Base64RoundTripIsExact)
{
    const auto a = distinctiveRecord();
    const auto text = vl::analysisToBase64 (a);
    EXPECT_TRUE (text.startsWith ("1120."));

    TrackAnalysis b;
    ASSERT_TRUE (vl::analysisFromBase64 (text, b));
    EXPECT_EQ (std::memcmp (&a, &b, sizeof (TrackAnalysis)), 0);
}

// Any block that decodes but is not 1120 bytes of version 3 restores as the
// default record (not valid); text that does not decode to a byte changes nothing.
TEST (TrackAnalysis, WrongBlocksRestoreAsNoAnalysis)
{
    const auto good = distinctiveRecord();
    auto wrongVersion = good;
    wrongVersion.version = 2;
    const std::vector<unsigned char> bytes (1119, 7), longer (1121, 7);

    const juce::String restoresDefault[] = {
        vl::analysisToBase64 (wrongVersion),
        juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding(),
        juce::MemoryBlock (longer.data(), longer.size()).toBase64Encoding().substring (0, 10),
        "1.A",
    };
    for (const auto& text : restoresDefault)
    {
        auto r = good;
        EXPECT_TRUE (vl::analysisFromBase64 (text, r)) << text;
        EXPECT_EQ (std::memcmp (&r, &TrackAnalysis::kDefault, sizeof (TrackAnalysis)), 0) << text;
    }

    for (const juce::String text : { "", "garbage", "0.", "-5.AAAA", "99999999999.AAAA", ".AAAA" })
    {
        auto r = good;
        EXPECT_FALSE (vl::analysisFromBase64 (text, r)) << text;
        EXPECT_EQ (std::memcmp (&r, &good, sizeof (TrackAnalysis)), 0) << text;
    }
}

TEST (AnalysisHelpers, PercentileInterpolatesBetweenOrderStatistics)
{
    EXPECT_EQ (vl::percentile ({}, 50.0), -100.0f);
    EXPECT_EQ (vl::percentile ({ 4.0f }, 90.0), 4.0f);
    EXPECT_FLOAT_EQ (vl::percentile ({ 3.0f, 1.0f, 2.0f }, 50.0), 2.0f);
    EXPECT_FLOAT_EQ (vl::percentile ({ 4.0f, 1.0f, 3.0f, 2.0f }, 25.0), 1.75f);  // position 0.75
    EXPECT_FLOAT_EQ (vl::percentile ({ 4.0f, 1.0f, 3.0f, 2.0f }, 90.0), 3.7f);   // position 2.7
    EXPECT_EQ (vl::percentile ({ 4.0f, 1.0f, 3.0f, 2.0f }, 100.0), 4.0f);
    EXPECT_EQ (vl::percentile ({ 4.0f, 1.0f, 3.0f, 2.0f }, 250.0), 4.0f);
    EXPECT_EQ (vl::percentile ({ 4.0f, 1.0f, 3.0f, 2.0f }, -5.0), 1.0f);
}

// A sine of peak amplitude A centred on bin k0 of a Hann-windowed N-point
// transform has |X|^2 = (A N / 4)^2 at k0 and (A N / 8)^2 at k0 +- 1: the band
// holding those three bins must read 20 log10 A.
TEST (AnalysisHelpers, BandPowerReadsASinesPeakLevel)
{
    const int n = 4096, bins = n / 2 + 1;
    const double fs = 48000.0, binHz = fs / n;
    for (double amplitude : { 1.0, 0.1 })
    {
        std::vector<double> power ((size_t) bins, 0.0);
        const int k0 = 100;
        power[k0] = std::pow (amplitude * n / 4.0, 2.0);
        power[k0 - 1] = power[k0 + 1] = std::pow (amplitude * n / 8.0, 2.0);
        EXPECT_NEAR (vl::bandPower (power.data(), bins, n, fs, (k0 - 2) * binHz, (k0 + 2) * binHz), 20.0 * std::log10 (amplitude), 1.0e-9);
        // Bins start at ceil(lo N / fs) and end before ceil(hi N / fs): one bin short of the lobe.
        EXPECT_NEAR (vl::bandPower (power.data(), bins, n, fs, (k0 - 1) * binHz, (k0 + 1) * binHz),
                     10.0 * std::log10 (4.0 * (power[k0 - 1] + power[k0]) / (0.375 * n * n)), 1.0e-9);
    }

    // Never below 1 (DC is not a band's), never past the last bin, floored when empty.
    std::vector<double> dc ((size_t) bins, 0.0);
    dc[0] = 1.0e12;
    EXPECT_EQ (vl::bandPower (dc.data(), bins, n, fs, 0.0, 100.0), -240.0);
    dc[(size_t) bins - 1] = (double) n * n * 0.375 / 4.0;
    EXPECT_NEAR (vl::bandPower (dc.data(), bins, n, fs, 20000.0, 96000.0), 0.0, 1.0e-9);
    EXPECT_EQ (vl::bandPower (dc.data(), bins, n, fs, 1000.0, 1000.0), -240.0);
}

TEST (AnalysisHelpers, NearestBandOnALogScale)
{
    EXPECT_EQ (vl::nearestBand (1000.0), 17);
    EXPECT_EQ (vl::nearestBand (1.0), 0);
    EXPECT_EQ (vl::nearestBand (30000.0), 30);
    EXPECT_EQ (vl::nearestBand (0.0), 0);
    const double between = std::sqrt (1000.0 * 1250.0); // geometric midpoint of bands 17 and 18
    EXPECT_EQ (vl::nearestBand (between * 0.999), 17);
    EXPECT_EQ (vl::nearestBand (between * 1.001), 18);
    EXPECT_EQ (vl::kBandCentres.size(), 31u);
}

TEST (AnalysisHelpers, LearnReferenceIsRelativeToTheMidBands)
{
    TrackAnalysis a;
    a.seconds = 19.96f;
    a.lufsIntegrated = -9.04f;
    for (int b = 0; b < vl::kNumBands; ++b)
        a.bandLevel[b] = (float) b;
    const auto learned = vl::learnReference (a);
    // Bands 500 ... 2000 Hz are indices 14 ... 20, mean 17.
    for (int b = 0; b < vl::kNumBands; ++b)
        EXPECT_FLOAT_EQ (learned.refCurve[(size_t) b], (float) (b - 17));
    EXPECT_EQ (learned.note, "Reference learned from 20.0 s (-9.0 LUFS). TARGET now follows it; switch back to GENRE any time.");
}

} // namespace
