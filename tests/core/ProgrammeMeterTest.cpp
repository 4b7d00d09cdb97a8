#include "core/LoudnessMeter.h"
#include "core/ProgrammeMeter.h"
#include "core/TruePeakMeter.h"
#include "support/EbuSignals.h"
#include "support/NamedCase.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

// The whole-file meter against every EBU Tech 3341 and 3342 case that can be
// synthesised, at 44.1, 48 and 96 kHz, mono and stereo. Stereo carries the
// signal in both channels, as the documents define it; a mono file is one
// channel of weight 1 (BS.1770), so its loudness figures read 3.01 LU lower.
// Tolerances as the documents give them: M, S and I +-0.1 LU, LRA +-1 LU,
// true peak +0.2 / -0.4 dB.
namespace
{

using vl::ProgrammeMeasurement;
using vl::ProgrammeMeter;
using vl::test::kSilenceDb;
using vl::test::ToneSegment;
using vl::test::toneSegments;

enum class Figure
{
    integrated,
    range,
    maxMomentary,
    maxShortTerm,
    truePeak
};

struct Expectation
{
    Figure figure;
    double value;
};

// One EBU case: its file(s) at a rate, and what each must read. Cases the
// documents define as a series read after each part of the file (the maximum so
// far, as a meter shows it) or as separate files.
struct EbuCase
{
    std::function<std::vector<std::vector<float>> (double fs)> files;
    std::vector<std::vector<Expectation>> perFile; // one list for all files, or one per file
};

struct Format
{
    double sampleRate;
    int channels;
};

using Row = vl::test::NamedCase<EbuCase>;

std::vector<std::vector<float>> oneFile (std::vector<ToneSegment> segments, double fs)
{
    return { toneSegments (segments, fs) };
}

// Feeds `parts` one after another to one meter, reading it after each.
std::vector<ProgrammeMeasurement> measureParts (const std::vector<std::vector<float>>& parts, const Format& f)
{
    ProgrammeMeter meter (f.sampleRate, f.channels);
    std::vector<ProgrammeMeasurement> readings;
    for (const auto& part : parts)
    {
        for (size_t pos = 0; pos < part.size(); pos += 512) // host-sized chunks
        {
            const float* channels[] = { part.data() + pos, part.data() + pos };
            meter.process (channels, (int) std::min<size_t> (512, part.size() - pos));
        }
        readings.push_back (meter.measurement());
    }
    return readings;
}

double figureOf (const ProgrammeMeasurement& m, Figure f)
{
    switch (f)
    {
        case Figure::integrated: return m.lufsIntegrated;
        case Figure::range: return m.loudnessRange;
        case Figure::maxMomentary: return m.maxMomentary;
        case Figure::maxShortTerm: return m.maxShortTerm;
        case Figure::truePeak: return m.truePeakDb;
    }
    return 0.0;
}

const char* nameOf (Figure f)
{
    switch (f)
    {
        case Figure::integrated: return "I";
        case Figure::range: return "LRA";
        case Figure::maxMomentary: return "max M";
        case Figure::maxShortTerm: return "max S";
        case Figure::truePeak: return "TP";
    }
    return "";
}

std::vector<Expectation> all (std::initializer_list<Figure> figures, double value)
{
    std::vector<Expectation> e;
    for (auto f : figures)
        e.push_back ({ f, value });
    return e;
}

std::vector<Row> ebuCases()
{
    std::vector<Row> rows;
    const auto loudness = { Figure::integrated, Figure::maxMomentary, Figure::maxShortTerm };
    rows.push_back ({ "Tech3341Case1", { [] (double fs) { return oneFile ({ { 20.0, -23.0 } }, fs); }, { all (loudness, -23.0) } } });
    rows.push_back ({ "Tech3341Case2", { [] (double fs) { return oneFile ({ { 20.0, -33.0 } }, fs); }, { all (loudness, -33.0) } } });
    rows.push_back ({ "Tech3341Case3",
                      { [] (double fs) { return oneFile ({ { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, fs); },
                        { { { Figure::integrated, -23.0 } } } } });
    rows.push_back ({ "Tech3341Case4",
                      { [] (double fs) {
                           return oneFile ({ { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, fs);
                       },
                        { { { Figure::integrated, -23.0 } } } } });
    rows.push_back ({ "Tech3341Case5",
                      { [] (double fs) { return oneFile ({ { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, fs); },
                        { { { Figure::integrated, -23.0 } } } } });

    // 9 and 12: S (M) is -23 wherever the window lies, so the maximum is too.
    rows.push_back ({ "Tech3341Case9", { [] (double fs) {
                                            std::vector<ToneSegment> s;
                                            for (int i = 0; i < 5; ++i)
                                                s.insert (s.end(), { { 1.34, -20.0 }, { 1.66, -30.0 } });
                                            return oneFile (s, fs);
                                        },
                                         { { { Figure::maxShortTerm, -23.0 } } } } });
    rows.push_back ({ "Tech3341Case12", { [] (double fs) {
                                             std::vector<ToneSegment> s;
                                             for (int i = 0; i < 25; ++i)
                                                 s.insert (s.end(), { { 0.18, -20.0 }, { 0.22, -30.0 } });
                                             return oneFile (s, fs);
                                         },
                                          { { { Figure::maxMomentary, -23.0 } } } } });

    // 10 and 13: twenty files, tones offset by 150 ms (20 ms) steps; each reads -23.
    auto offsetTones = [] (double step, double toneSeconds) {
        return [step, toneSeconds] (double fs) {
            std::vector<std::vector<float>> files;
            for (int i = 0; i < 20; ++i)
                files.push_back (toneSegments ({ { i * step, kSilenceDb }, { toneSeconds, -23.0 }, { 1.0, kSilenceDb } }, fs));
            return files;
        };
    };
    rows.push_back ({ "Tech3341Case10", { offsetTones (0.15, 3.0), { { { Figure::maxShortTerm, -23.0 } } } } });
    rows.push_back ({ "Tech3341Case13", { offsetTones (0.02, 0.4), { { { Figure::maxMomentary, -23.0 } } } } });

    // 11 and 14: one file of twenty slots, each louder by 1 dB; read after each slot.
    auto risingTones = [] (double step, double toneSeconds, Figure figure) {
        EbuCase c;
        c.files = [step, toneSeconds] (double fs) {
            std::vector<std::vector<float>> slots;
            for (int i = 0; i < 20; ++i)
                slots.push_back (toneSegments ({ { i * step, kSilenceDb }, { toneSeconds, -38.0 + i }, { toneSeconds - i * step, kSilenceDb } }, fs));
            return slots;
        };
        for (int i = 0; i < 20; ++i)
            c.perFile.push_back ({ { figure, -38.0 + i } });
        return c;
    };
    rows.push_back ({ "Tech3341Case11", risingTones (0.15, 3.0, Figure::maxShortTerm) });
    rows.push_back ({ "Tech3341Case14", risingTones (0.02, 0.4, Figure::maxMomentary) });

    struct Sine
    {
        const char* name;
        double cyclesPerSample, amplitude, phaseDegrees, expectedDb;
    };
    for (const auto& s : { Sine { "Tech3341Case15", 1.0 / 4.0, 0.50, 0.0, -6.0 }, Sine { "Tech3341Case16", 1.0 / 4.0, 0.50, 45.0, -6.0 },
                           Sine { "Tech3341Case17", 1.0 / 6.0, 0.50, 60.0, -6.0 }, Sine { "Tech3341Case18", 1.0 / 8.0, 0.50, 67.5, -6.0 },
                           Sine { "Tech3341Case19", 1.0 / 4.0, 1.41, 45.0, 3.0 } })
        rows.push_back ({ s.name, { [s] (double fs) { return std::vector<std::vector<float>> { vl::test::fadedSine (s.cyclesPerSample, s.amplitude, s.phaseDegrees, fs) }; },
                                    { { { Figure::truePeak, s.expectedDb } } } } });
    const char* burstNames[] = { "Tech3341Case20", "Tech3341Case21", "Tech3341Case22", "Tech3341Case23" };
    for (int k = 0; k < 4; ++k)
        rows.push_back ({ burstNames[k], { [k] (double) { return std::vector<std::vector<float>> { vl::test::burstAtOffset (0.25 * k) }; },
                                           { { { Figure::truePeak, 0.0 } } } } });

    auto range = [] (std::vector<ToneSegment> segments, double lra) {
        return EbuCase { [segments] (double fs) { return oneFile (segments, fs); }, { { { Figure::range, lra } } } };
    };
    rows.push_back ({ "Tech3342Case1", range ({ { 20.0, -20.0 }, { 20.0, -30.0 } }, 10.0) });
    rows.push_back ({ "Tech3342Case2", range ({ { 20.0, -20.0 }, { 20.0, -15.0 } }, 5.0) });
    rows.push_back ({ "Tech3342Case3", range ({ { 20.0, -40.0 }, { 20.0, -20.0 } }, 20.0) });
    rows.push_back ({ "Tech3342Case4", range ({ { 20.0, -50.0 }, { 20.0, -35.0 }, { 20.0, -20.0 }, { 20.0, -35.0 }, { 20.0, -50.0 } }, 15.0) });
    return rows;
}

bool isSeries (const std::string& name)
{
    return name == "Tech3341Case11" || name == "Tech3341Case14";
}

class ProgrammeMeterEbu : public ::testing::TestWithParam<Row> {};

TEST_P (ProgrammeMeterEbu, MeetsTheDocumentsTolerancesAtEveryRateMonoAndStereo)
{
    const auto& row = GetParam();
    for (const Format format : { Format { 44100.0, 1 }, Format { 44100.0, 2 }, Format { 48000.0, 1 },
                                 Format { 48000.0, 2 }, Format { 96000.0, 1 }, Format { 96000.0, 2 } })
    {
        const auto files = row.data.files (format.sampleRate);
        std::vector<ProgrammeMeasurement> readings;
        if (isSeries (row.name))
            readings = measureParts (files, format);
        else
            for (const auto& file : files)
                readings.push_back (measureParts ({ file }, format).back());

        const double monoShift = format.channels == 1 ? 10.0 * std::log10 (0.5) : 0.0;
        double worst = 0.0, worstMeasured = 0.0;
        for (size_t i = 0; i < readings.size(); ++i)
            for (const auto& e : row.data.perFile[std::min (i, row.data.perFile.size() - 1)])
            {
                const bool loudness = e.figure != Figure::truePeak && e.figure != Figure::range;
                const double expected = e.value + (loudness ? monoShift : 0.0);
                const double measured = figureOf (readings[i], e.figure);
                const double below = e.figure == Figure::truePeak ? 0.4 : e.figure == Figure::range ? 1.0 : 0.1;
                const double above = e.figure == Figure::truePeak ? 0.2 : below;
                EXPECT_LE (measured, expected + above) << nameOf (e.figure) << " of file " << i + 1 << " at " << format.sampleRate << " Hz, " << format.channels << " ch";
                EXPECT_GE (measured, expected - below) << nameOf (e.figure) << " of file " << i + 1 << " at " << format.sampleRate << " Hz, " << format.channels << " ch";
                if (std::abs (measured - expected) >= std::abs (worst))
                    worst = measured - expected, worstMeasured = measured - (loudness ? monoShift : 0.0);
            }
        // The reading furthest from its expectation, as stereo would read it
        // (--gtest_output=xml lists them).
        char key[32], value[32];
        std::snprintf (key, sizeof (key), "at%d_%dch", (int) format.sampleRate, format.channels);
        std::snprintf (value, sizeof (value), "%.3f", worstMeasured);
        RecordProperty (key, value);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, ProgrammeMeterEbu, ::testing::ValuesIn (ebuCases()), vl::test::CaseName());

} // namespace

namespace
{

ProgrammeMeasurement measureInChunks (const std::vector<float>& left, const std::vector<float>& right, double fs, size_t chunk)
{
    ProgrammeMeter meter (fs, 2);
    for (size_t pos = 0; pos < left.size(); pos += chunk)
    {
        const float* channels[] = { left.data() + pos, right.data() + pos };
        meter.process (channels, (int) std::min (chunk, left.size() - pos));
    }
    return meter.measurement();
}

// Any chunking gives the same figures to the bit, and so does reading the meter
// in the middle (measurement() leaves it as it was).
TEST (ProgrammeMeter, ChunkingAndReadingDoNotChangeTheFigures)
{
    const double fs = 44100.0;
    auto left = vl::test::whiteNoise ((int) (7.3 * fs), 0.3, 5);
    auto right = vl::test::whiteNoise ((int) (7.3 * fs), 0.1, 6);
    for (size_t i = 100000; i < 140000; ++i)
        left[i] *= 3.0f; // a louder passage: the gates and the hold have work to do

    const auto whole = measureInChunks (left, right, fs, left.size());
    for (size_t chunk : std::initializer_list<size_t> { 1, 7, 512, 10000 })
    {
        const auto m = measureInChunks (left, right, fs, chunk);
        EXPECT_EQ (m.lufsIntegrated, whole.lufsIntegrated) << chunk;
        EXPECT_EQ (m.loudnessRange, whole.loudnessRange) << chunk;
        EXPECT_EQ (m.maxMomentary, whole.maxMomentary) << chunk;
        EXPECT_EQ (m.maxShortTerm, whole.maxShortTerm) << chunk;
        EXPECT_EQ (m.channelTruePeakDb, whole.channelTruePeakDb) << chunk;
        EXPECT_EQ (m.samplePeakDb, whole.samplePeakDb) << chunk;
    }

    ProgrammeMeter meter (fs, 2);
    const size_t half = left.size() / 2;
    const float* first[] = { left.data(), right.data() };
    const float* second[] = { left.data() + half, right.data() + half };
    meter.process (first, (int) half);
    meter.measurement();
    meter.process (second, (int) (left.size() - half));
    const auto m = meter.measurement();
    EXPECT_EQ (m.lufsIntegrated, whole.lufsIntegrated);
    EXPECT_EQ (m.channelTruePeakDb, whole.channelTruePeakDb);
    EXPECT_NEAR (m.seconds, 7.3, 1.0e-4);
}

// The same K-weighting and gates as the live meter: on the 100 ms grid both
// integrate the same blocks, the live one from 0.1 LU bins (within 0.05 LU).
// The true peak is the live meter's interpolator, per channel.
TEST (ProgrammeMeter, AgreesWithTheLiveMeters)
{
    for (double fs : { 44100.0, 48000.0, 96000.0 })
    {
        const int n = (int) (12.0 * fs);
        auto left = vl::test::whiteNoise (n, 0.2, 11);
        const auto right = vl::test::sine (440.0, fs, n, 0.5);
        for (int i = n / 3; i < n / 2; ++i)
            left[(size_t) i] *= 0.1f;

        vl::LoudnessMeter loudness;
        vl::TruePeakMeter leftPeak, rightPeak;
        loudness.prepare (fs);
        loudness.process (left.data(), right.data(), n);
        leftPeak.process (left.data(), left.data(), n);
        rightPeak.process (right.data(), right.data(), n);

        const auto m = measureInChunks (left, right, fs, 512);
        EXPECT_NEAR (m.lufsIntegrated, loudness.integrated(), 0.05) << fs;
        EXPECT_NEAR (m.loudnessRange, loudness.loudnessRange(), 0.2) << fs;
        EXPECT_FLOAT_EQ (m.channelTruePeakDb[0], vl::TruePeakMeter::toDb (leftPeak.peak.load())) << fs;
        EXPECT_FLOAT_EQ (m.channelTruePeakDb[1], vl::TruePeakMeter::toDb (rightPeak.peak.load())) << fs;
        EXPECT_EQ (m.truePeakDb, std::max (m.channelTruePeakDb[0], m.channelTruePeakDb[1])) << fs;
        EXPECT_NEAR (m.samplePeakDb, vl::test::toDb (0.5), 0.01) << fs;
    }
}

// A file that ends on an inter-sample over: the last samples of a full-scale
// fs/4 sine at 45 degrees are 0.707, its peaks 1.0. The live meter never sees
// the interpolator's last windows; the whole file plays them out into silence.
TEST (ProgrammeMeter, CountsInterSamplePeaksAtTheVeryEnd)
{
    std::vector<float> x (4800, 0.0f);
    const auto burst = vl::test::sine (12000.0, 48000.0, 4, 1.0, 3.14159265358979323846 / 4.0);
    std::copy (burst.begin(), burst.end(), x.end() - 4);
    ProgrammeMeter meter (48000.0, 1);
    const float* channels[] = { x.data() };
    meter.process (channels, (int) x.size());
    const auto m = meter.measurement();
    EXPECT_NEAR (m.samplePeakDb, -3.01, 0.01);
    EXPECT_GT (m.truePeakDb, -1.0); // a lone 4-sample burst rings above its samples
    EXPECT_EQ (m.numChannels, 1);

    vl::TruePeakMeter live;
    live.process (x.data(), x.data(), (int) x.size());
    EXPECT_LT (vl::TruePeakMeter::toDb (live.peak.load()), m.truePeakDb - 1.0);
}

// No complete window, or nothing above the gates: loudness reads -100, the
// range 0, and silence's peaks sit at the -240 dB floor.
TEST (ProgrammeMeter, ShortOrSilentFilesReadNoLoudness)
{
    struct Case
    {
        double seconds, levelDb;
        float integrated, maxMomentary, maxShortTerm;
    };
    for (const auto& c : { Case { 0.39, -20.0, -100.0f, -100.0f, -100.0f }, Case { 2.0, -20.0, -20.0f, -20.0f, -100.0f },
                           Case { 5.0, kSilenceDb, -100.0f, -100.0f, -100.0f }, Case { 5.0, -75.0, -100.0f, -75.0f, -75.0f } })
    {
        const auto x = toneSegments ({ { c.seconds, c.levelDb } }, 48000.0);
        ProgrammeMeter meter (48000.0, 2);
        const float* channels[] = { x.data(), x.data() };
        meter.process (channels, (int) x.size());
        const auto m = meter.measurement();
        EXPECT_NEAR (m.lufsIntegrated, c.integrated, 0.05) << c.seconds << " s at " << c.levelDb;
        EXPECT_NEAR (m.maxMomentary, c.maxMomentary, 0.05) << c.seconds << " s at " << c.levelDb;
        EXPECT_NEAR (m.maxShortTerm, c.maxShortTerm, 0.05) << c.seconds << " s at " << c.levelDb;
        EXPECT_EQ (m.loudnessRange, 0.0f);
        if (c.levelDb == kSilenceDb)
        {
            EXPECT_EQ (m.truePeakDb, -240.0f);
            EXPECT_EQ (m.samplePeakDb, -240.0f);
        }
    }
}

} // namespace
