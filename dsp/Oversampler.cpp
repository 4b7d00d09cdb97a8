#include "dsp/Oversampler.h"

#include "dsp/Avx2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl::dsp
{

namespace
{
using Filter = juce::dsp::Oversampling<float>;

// Stage n of the oversampler: transition width and stop band, up and down.
struct StageDesign
{
    float upWidth, upStopDb, downWidth, downStopDb;
};

StageDesign stageDesign (int n) noexcept
{
    return { n == 0 ? 0.05f : 0.1f, -90.0f + 10.0f * (float) n, n == 0 ? 0.06f : 0.12f, -75.0f + 10.0f * (float) n };
}

int stageCount (double sampleRate) noexcept
{
    return sampleRate <= 50000.0 ? 2 : 1;
}

} // namespace

int oversamplerBlockSize (int maxBlockSize) noexcept
{
    return std::max (16, maxBlockSize);
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (double sampleRate, int maxBlockSize)
{
    auto oversampler = std::make_unique<Filter> (2);
    oversampler->clearOversamplingStages(); // drop the pass-through stage the constructor adds

    for (int n = 0; n < stageCount (sampleRate); ++n)
    {
        const auto s = stageDesign (n);
        oversampler->addOversamplingStage (Filter::filterHalfBandFIREquiripple, s.upWidth, s.upStopDb, s.downWidth, s.downStopDb);
    }

    oversampler->setUsingIntegerLatency (true);
    oversampler->initProcessing ((size_t) oversamplerBlockSize (maxBlockSize));
    return oversampler;
}

int oversamplerLatency (const juce::dsp::Oversampling<float>& oversampler) noexcept
{
    return (int) std::lround (oversampler.getLatencyInSamples());
}

// The framework's half-band stage keeps the last (order + 2) / 2 inputs (doubled on
// the way up) and weights them with the even-indexed taps, symmetric about the
// middle; the odd output (up) or the odd input (down) meets the centre tap.
void Oversampler::HalfBand::design (const juce::dsp::FIR::Coefficients<float>& c, int maxInputs, bool down, bool useAvx2)
{
    avx2 = useAvx2;
    const auto* fir = c.getRawCoefficients();
    const int n = (int) c.getFilterOrder() + 1; // odd
    const int half = n / 2;                      // centre index, odd
    const int m = half + 1;                      // even-indexed taps

    span = m;
    taps.assign ((size_t) (m / 2), 0.0f);
    for (int q = 0; q < m / 2; ++q)
        taps[(size_t) q] = fir[2 * q];
    centre = fir[half];
    centreLag = down ? (half + 1) / 2 : (half - 1) / 2;

    history.assign ((size_t) (span - 1 + maxInputs), 0.0f);
    sums.assign ((size_t) maxInputs, 0.0f);
    odd.assign (down ? (size_t) (centreLag + maxInputs) : 0, 0.0f);
}

void Oversampler::HalfBand::clear() noexcept
{
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (odd.begin(), odd.end(), 0.0f);
}

namespace
{
// acc[i] (n values) = the symmetric FIR over the window of span inputs ending at
// h[span - 1 + i], summed pair by pair from the outermost taps in like the
// framework's stage (so the same float result), with the loop over outputs
// innermost, where it vectorises.
VL_ALWAYS_INLINE void symmetricFir (const float* h, const float* c, int pairs, int span, float* acc, int n) noexcept
{
    std::fill (acc, acc + n, 0.0f);

    // Four tap pairs per pass over the block keep each sum in a register for longer;
    // the additions still happen in the framework's order.
    const int last = span - 1;
    int q = 0;
    for (; q + 4 <= pairs; q += 4)
    {
        const float c0 = c[q], c1 = c[q + 1], c2 = c[q + 2], c3 = c[q + 3];
        const float* a = h + q;
        const float* b = h + last - q;
        for (int i = 0; i < n; ++i)
        {
            float sum = acc[i];
            sum += (a[i] + b[i]) * c0;
            sum += (a[i + 1] + b[i - 1]) * c1;
            sum += (a[i + 2] + b[i - 2]) * c2;
            sum += (a[i + 3] + b[i - 3]) * c3;
            acc[i] = sum;
        }
    }
    for (; q < pairs; ++q)
    {
        const float* a = h + q;
        const float* b = h + last - q;
        for (int i = 0; i < n; ++i)
            acc[i] += (a[i] + b[i]) * c[q];
    }
}

void symmetricFirPlain (const float* h, const float* c, int pairs, int span, float* acc, int n) noexcept
{
    symmetricFir (h, c, pairs, span, acc, n);
}

VL_AVX2_TARGET void symmetricFirAvx2 (const float* h, const float* c, int pairs, int span, float* acc, int n) noexcept
{
    symmetricFir (h, c, pairs, span, acc, n);
}
} // namespace

// sums[i] = the FIR at the block's input i (n of them).
void Oversampler::HalfBand::filter (int n) noexcept
{
    (avx2 ? symmetricFirAvx2 : symmetricFirPlain) (history.data(), taps.data(), (int) taps.size(), span, sums.data(), n);
}

// The newest span - 1 inputs move to the front for the next block.
void Oversampler::HalfBand::keepHistory (int n) noexcept
{
    std::memmove (history.data(), history.data() + n, sizeof (float) * (size_t) (span - 1));
}

void Oversampler::HalfBand::up (const float* in, float* out, int n) noexcept
{
    float* fresh = history.data() + span - 1;
    for (int i = 0; i < n; ++i)
        fresh[i] = 2.0f * in[i];
    filter (n);
    const float* even = sums.data();
    for (int i = 0; i < n; ++i)
    {
        out[2 * i] = even[i];
        out[2 * i + 1] = fresh[i - centreLag] * centre;
    }
    keepHistory (n);
}

// in holds 2n samples; out receives n.
void Oversampler::HalfBand::down (const float* in, float* out, int n) noexcept
{
    float* fresh = history.data() + span - 1;
    float* o = odd.data();
    for (int i = 0; i < n; ++i)
    {
        fresh[i] = in[2 * i];
        o[centreLag + i] = in[2 * i + 1];
    }

    filter (n);
    const float* even = sums.data();
    for (int i = 0; i < n; ++i)
        out[i] = even[i] + o[i] * centre;
    keepHistory (n);
    std::memmove (o, o + n, sizeof (float) * (size_t) centreLag);
}

void Oversampler::prepare (double sampleRate, int maxBlockSize)
{
    numStages = stageCount (sampleRate);
    factor = 1 << numStages;
    blockSize = oversamplerBlockSize (maxBlockSize);

    // Latency as the framework computes it: each stage's (up order + down order) / 2
    // at its own rate, then a fractional delay (Thiran all-pass, 0.618 to 1.618 samples)
    // that makes it whole.
    double uncompensated = 0.0;
    int inputs = blockSize;
    const bool avx2 = cpuHasAvx2();
    for (int s = 0; s < numStages; ++s)
    {
        const auto stageFilters = stageDesign (s);
        const auto upDesign = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (stageFilters.upWidth, stageFilters.upStopDb);
        const auto downDesign = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (stageFilters.downWidth, stageFilters.downStopDb);
        auto& stage = stages[s];
        for (int ch = 0; ch < 2; ++ch)
        {
            stage.upFilter[ch].design (*upDesign, inputs, false, avx2);
            stage.downFilter[ch].design (*downDesign, inputs, true, avx2);
            stage.buffer[ch].assign ((size_t) (2 * inputs), 0.0f);
        }
        const float stageLatency = (float) (upDesign->getFilterOrder() + downDesign->getFilterOrder()) * 0.5f;
        uncompensated += stageLatency / (float) (2 << s);
        inputs *= 2;
    }

    float fraction = 1.0f - (float) (uncompensated - std::floor (uncompensated));
    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;
    useFractionalDelay = fraction > 0.0f;
    allPassAlpha = (1.0 - fraction) / (1.0 + fraction);
    latency = (int) std::lround (uncompensated + fraction);

    top[0] = stages[numStages - 1].buffer[0].data();
    top[1] = stages[numStages - 1].buffer[1].data();
    reset();
}

void Oversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            stage.upFilter[ch].clear();
            stage.downFilter[ch].clear();
        }
    }
    for (int ch = 0; ch < 2; ++ch)
        allPassX1[ch] = allPassY1[ch] = 0.0;
}

void Oversampler::processUp (const float* left, const float* right, int n) noexcept
{
    const float* in[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* src = in[ch];
        int count = n;
        for (int s = 0; s < numStages; ++s)
        {
            float* dst = stages[s].buffer[ch].data();
            stages[s].upFilter[ch].up (src, dst, count);
            src = dst;
            count *= 2;
        }
    }
}

void Oversampler::processDown (float* left, float* right, int n) noexcept
{
    float* out[2] = { left, right };
    for (int ch = 0; ch < 2; ++ch)
    {
        int count = n << (numStages - 1); // outputs of the top stage
        for (int s = numStages - 1; s >= 0; --s)
        {
            float* dst = s > 0 ? stages[s - 1].buffer[ch].data() : out[ch];
            stages[s].downFilter[ch].down (stages[s].buffer[ch].data(), dst, count);
            count /= 2;
        }
    }

    // Both channels in one loop: their recursions are independent, so they overlap.
    if (useFractionalDelay)
    {
        double x1[2] = { allPassX1[0], allPassX1[1] }, y1[2] = { allPassY1[0], allPassY1[1] };
        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const double x = out[ch][i];
                y1[ch] = x1[ch] + allPassAlpha * (x - y1[ch]);
                x1[ch] = x;
                out[ch][i] = (float) y1[ch];
            }
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            allPassX1[ch] = x1[ch];
            allPassY1[ch] = y1[ch];
        }
    }
}

} // namespace vl::dsp
