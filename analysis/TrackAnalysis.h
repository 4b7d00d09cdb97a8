#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vl
{

constexpr int kNumBands = 31;

// ISO third-octave centres, 20 Hz - 20 kHz. Band b spans centre * kBandLow to
// centre * kBandHigh (single precision, as stored in sessions' curves).
constexpr std::array<float, kNumBands> kBandCentres = {
    20.0f,   25.0f,   31.5f,   40.0f,   50.0f,   63.0f,   80.0f,   100.0f,   125.0f,   160.0f,   200.0f,
    250.0f,  315.0f,  400.0f,  500.0f,  630.0f,  800.0f,  1000.0f, 1250.0f,   1600.0f,  2000.0f,  2500.0f,
    3150.0f, 4000.0f, 5000.0f, 6300.0f, 8000.0f, 10000.0f, 12500.0f, 16000.0f, 20000.0f
};
constexpr float kBandLow = 0.8909f;
constexpr float kBandHigh = 1.1225f;

constexpr int kEnvelopePercentiles = 21; // 0, 5, 10 ... 100 %
constexpr int kMaxBassPeaks = 3;

// The analysis of one capture. Its byte image (little-endian, 1120 bytes) is
// what sessions store, so the layout is a file format: never reorder fields.
struct TrackAnalysis
{
    static constexpr int32_t kVersion = 3;
    static constexpr std::size_t kBytes = 1120;

    int32_t version = kVersion;
    uint8_t valid = 0;
    uint8_t learnCapture = 0;
    uint8_t reserved[2] = { 0, 0 };
    double sampleRate = 48000.0;
    float seconds = 0.0f;
    float hostBpm = 120.0f;
    float lufsIntegrated = -100.0f;
    float loudnessRange = 0.0f;
    float truePeakDb = -100.0f;
    float samplePeakDb = -100.0f;
    float plr = 0.0f;
    float maxMomentary = -100.0f;
    float bandLevel[kNumBands] = {};
    float bandSideToMid[kNumBands] = {};
    float bandCorrelation[kNumBands] = {};
    float bandP50[kNumBands] = {};
    float bandP90[kNumBands] = {};
    float bandP98[kNumBands] = {};
    float bandRingP90[kNumBands] = {};
    float bassPeakHz[kMaxBassPeaks] = {};
    float bassPeakProminence[kMaxBassPeaks] = {};
    int32_t bassPeakCount = 0;
    float lowCrest = 0.0f;
    float highCrest = 0.0f;
    float envelopeFull[kEnvelopePercentiles] = {};
    float envelopeAbove100[kEnvelopePercentiles] = {};

    static const TrackAnalysis kDefault;
};

inline const TrackAnalysis TrackAnalysis::kDefault {};

// The file format, field by field.
static_assert (sizeof (TrackAnalysis) == TrackAnalysis::kBytes);
static_assert (std::is_trivially_copyable_v<TrackAnalysis> && std::is_standard_layout_v<TrackAnalysis>);
static_assert (offsetof (TrackAnalysis, version) == 0);
static_assert (offsetof (TrackAnalysis, valid) == 4);
static_assert (offsetof (TrackAnalysis, learnCapture) == 5);
static_assert (offsetof (TrackAnalysis, reserved) == 6);
static_assert (offsetof (TrackAnalysis, sampleRate) == 8);
static_assert (offsetof (TrackAnalysis, seconds) == 16);
static_assert (offsetof (TrackAnalysis, hostBpm) == 20);
static_assert (offsetof (TrackAnalysis, lufsIntegrated) == 24);
static_assert (offsetof (TrackAnalysis, loudnessRange) == 28);
static_assert (offsetof (TrackAnalysis, truePeakDb) == 32);
static_assert (offsetof (TrackAnalysis, samplePeakDb) == 36);
static_assert (offsetof (TrackAnalysis, plr) == 40);
static_assert (offsetof (TrackAnalysis, maxMomentary) == 44);
static_assert (offsetof (TrackAnalysis, bandLevel) == 48);
static_assert (offsetof (TrackAnalysis, bandSideToMid) == 172);
static_assert (offsetof (TrackAnalysis, bandCorrelation) == 296);
static_assert (offsetof (TrackAnalysis, bandP50) == 420);
static_assert (offsetof (TrackAnalysis, bandP90) == 544);
static_assert (offsetof (TrackAnalysis, bandP98) == 668);
static_assert (offsetof (TrackAnalysis, bandRingP90) == 792);
static_assert (offsetof (TrackAnalysis, bassPeakHz) == 916);
static_assert (offsetof (TrackAnalysis, bassPeakProminence) == 928);
static_assert (offsetof (TrackAnalysis, bassPeakCount) == 940);
static_assert (offsetof (TrackAnalysis, lowCrest) == 944);
static_assert (offsetof (TrackAnalysis, highCrest) == 948);
static_assert (offsetof (TrackAnalysis, envelopeFull) == 952);
static_assert (offsetof (TrackAnalysis, envelopeAbove100) == 1036);
#if defined(__BYTE_ORDER__)
static_assert (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the stored record is the little-endian memory image");
#endif

// JUCE MemoryBlock Base64 ("1120." followed by JUCE's own 6-bit alphabet) of the record's bytes.
juce::String analysisToBase64 (const TrackAnalysis& record);

// Restores a saved record. When the text decodes to at least one byte, `record`
// becomes the decoded block if it is exactly 1120 bytes of version 3 with
// plausible fields (flags 0/1, a real sample rate, at most three bass peaks,
// finite numbers), else the default record, and the result is true. Otherwise (not Base64, empty) it stays
// untouched and the result is false. Never allocates more than the record's size.
bool analysisFromBase64 (const juce::String& text, TrackAnalysis& record);

// Linear interpolation between the order statistics of `values` (p in percent,
// clamped to 0...100); -100 for an empty list.
float percentile (std::vector<float> values, double p);

// Level in dB of the bins of a Hann-windowed power spectrum between lo and hi Hz,
// scaled so a sine of peak amplitude 1 centred in the range reads 0 dB.
double bandPower (const double* power, int binCount, int fftSize, double sampleRate, double lo, double hi) noexcept;

// The band whose centre is nearest to freqHz on a log scale (ties keep the lower).
int nearestBand (double freqHz) noexcept;

// Periodic Hann window of length n.
std::vector<float> hannWindow (int n);

// The learned tonal reference: band levels relative to their 500 Hz - 2 kHz mean.
using RefCurve = std::array<float, kNumBands>;

struct LearnedReference
{
    RefCurve refCurve {};
    juce::String note;
};

LearnedReference learnReference (const TrackAnalysis& analysis);

} // namespace vl
