#include "analysis/TrackAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl
{

namespace
{
// A record as analyseTrack writes it: flags 0 or 1, a real sample rate, at most
// three bass peaks and finite numbers. A saved record failing this is damage
// that would reach the builder's indices and arithmetic.
bool isPlausible (const TrackAnalysis& a) noexcept
{
    if (a.valid > 1 || a.learnCapture > 1 || ! (a.sampleRate >= 1000.0 && a.sampleRate <= 1.0e6)
        || a.bassPeakCount < 0 || a.bassPeakCount > kMaxBassPeaks)
        return false;

    // Every float field, from `seconds` up to the end of the record.
    constexpr auto first = offsetof (TrackAnalysis, seconds);
    constexpr auto count = (sizeof (TrackAnalysis) - first) / sizeof (float);
    const auto* bytes = reinterpret_cast<const unsigned char*> (&a) + first;
    for (size_t i = 0; i < count; ++i)
    {
        float v = 0.0f;
        std::memcpy (&v, bytes + i * sizeof (float), sizeof (float));
        if (! std::isfinite (v) && i * sizeof (float) + first != offsetof (TrackAnalysis, bassPeakCount))
            return false;
    }
    return true;
}
} // namespace

juce::String analysisToBase64 (const TrackAnalysis& record)
{
    return juce::MemoryBlock (&record, sizeof (TrackAnalysis)).toBase64Encoding();
}

bool analysisFromBase64 (const juce::String& text, TrackAnalysis& record)
{
    // MemoryBlock::fromBase64Encoding sizes its block from the count before the
    // dot, so a damaged count (negative, huge) would ask for any amount of memory.
    // Any count other than 1120 gives the default record anyway: decode only that.
    const int dot = text.indexOfChar ('.');
    if (dot <= 0)
        return false;
    const auto count = text.substring (0, dot);
    if (! count.containsOnly ("0123456789") || count.length() > 9)
        return false;
    const int bytes = count.getIntValue();
    if (bytes <= 0)
        return false;

    TrackAnalysis restored;
    if (bytes == (int) TrackAnalysis::kBytes)
    {
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (text) || block.getSize() != TrackAnalysis::kBytes)
            return false;

        std::memcpy (&restored, block.getData(), TrackAnalysis::kBytes);
        if (restored.version != TrackAnalysis::kVersion || ! isPlausible (restored))
            restored = TrackAnalysis();
    }
    record = restored;
    return true;
}

float percentile (std::vector<float> values, double p)
{
    if (values.empty())
        return -100.0f;

    std::sort (values.begin(), values.end());
    const double position = std::clamp (p, 0.0, 100.0) / 100.0 * (double) (values.size() - 1);
    const auto index = (size_t) position;
    if (index + 1 >= values.size())
        return values.back();
    const double frac = position - (double) index;
    return (float) (values[index] + (values[index + 1] - values[index]) * frac);
}

double bandPower (const double* power, int binCount, int fftSize, double sampleRate, double lo, double hi) noexcept
{
    const int first = std::max (1, (int) std::ceil (lo * fftSize / sampleRate));
    const int last = std::min ((int) std::ceil (hi * fftSize / sampleRate), binCount) - 1;
    double sum = 0.0;
    for (int i = first; i <= last; ++i)
        sum += power[i];
    // 0.375 is the power gain of the Hann window; the 4 / N^2 makes a sine of
    // peak amplitude 1 read 0 dB.
    const double n = (double) fftSize;
    return 10.0 * std::log10 (std::max (1.0e-24, 4.0 * sum / (0.375 * n * n)));
}

int nearestBand (double freqHz) noexcept
{
    if (! (freqHz > 0.0))
        return 0;
    int best = 0;
    double bestDistance = std::abs (std::log (freqHz / (double) kBandCentres[0]));
    for (int b = 1; b < kNumBands; ++b)
    {
        const double d = std::abs (std::log (freqHz / (double) kBandCentres[(size_t) b]));
        if (d < bestDistance)
        {
            best = b;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<float> hannWindow (int n)
{
    std::vector<float> w ((size_t) std::max (0, n));
    for (int i = 0; i < n; ++i)
        w[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / n));
    return w;
}

LearnedReference learnReference (const TrackAnalysis& analysis)
{
    double sum = 0.0;
    int count = 0;
    for (int b = 0; b < kNumBands; ++b)
        if (kBandCentres[(size_t) b] >= 500.0f && kBandCentres[(size_t) b] <= 2000.0f)
        {
            sum += analysis.bandLevel[b];
            ++count;
        }
    const double mean = sum / std::max (1, count);

    LearnedReference result;
    for (int b = 0; b < kNumBands; ++b)
        result.refCurve[(size_t) b] = (float) (analysis.bandLevel[b] - mean);

    result.note = "Reference learned from " + juce::String (analysis.seconds, 1) + " s ("
                  + juce::String (analysis.lufsIntegrated, 1)
                  + " LUFS). TARGET now follows it; switch back to GENRE any time.";
    return result;
}

} // namespace vl
