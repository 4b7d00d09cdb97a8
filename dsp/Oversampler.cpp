#include "dsp/Oversampler.h"

#include <cmath>

namespace vl::dsp
{

int oversamplerBlockSize (int maxBlockSize) noexcept
{
    return std::max (16, maxBlockSize);
}

std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (double sampleRate, int maxBlockSize)
{
    using Filter = juce::dsp::Oversampling<float>;
    auto oversampler = std::make_unique<Filter> (2);
    oversampler->clearOversamplingStages(); // drop the pass-through stage the constructor adds

    const int stages = sampleRate <= 50000.0 ? 2 : 1;
    for (int n = 0; n < stages; ++n)
    {
        const float upWidth = n == 0 ? 0.05f : 0.1f;
        const float downWidth = n == 0 ? 0.06f : 0.12f;
        oversampler->addOversamplingStage (Filter::filterHalfBandFIREquiripple,
                                           upWidth, -90.0f + 10.0f * (float) n,
                                           downWidth, -75.0f + 10.0f * (float) n);
    }

    oversampler->setUsingIntegerLatency (true);
    oversampler->initProcessing ((size_t) oversamplerBlockSize (maxBlockSize));
    return oversampler;
}

int oversamplerLatency (const juce::dsp::Oversampling<float>& oversampler) noexcept
{
    return (int) std::lround (oversampler.getLatencyInSamples());
}

} // namespace vl::dsp
