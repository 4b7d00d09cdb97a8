#include "dsp/LinearPhaseFir.h"

#include "dsp/PowerOfTwo.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vl::dsp
{

std::vector<float> designLinearPhaseFir (const std::function<double (double hz)>& gainDb, double sampleRate, int taps)
{
    jassert (taps > 0 && taps % 2 == 1);
    const int order = orderAtLeast (2.0 * (taps + 1));
    const int size = 1 << order;

    // The zero-phase spectrum: real gains at bins 0 ... size / 2.
    std::vector<float> work (2 * (size_t) size, 0.0f);
    for (int k = 0; k <= size / 2; ++k)
        work[2 * (size_t) k] = (float) std::pow (10.0, gainDb (k * sampleRate / size) / 20.0);
    juce::dsp::FFT (order).performRealOnlyInverseTransform (work.data());

    // Impulse centred on tap `half`: h[half + m] = w(m) (z[m] + z[-m]) / 2, the
    // mean keeping it symmetric where the transform's rounding is not.
    const int half = (taps - 1) / 2;
    const double span = taps + 1.0;
    std::vector<float> h ((size_t) taps);
    for (int m = 0; m <= half; ++m)
    {
        const double x = juce::MathConstants<double>::twoPi * m / span;
        const double window = 0.5 + 0.5 * std::cos (x);
        const double z = 0.5 * ((double) work[(size_t) m] + (double) work[(size_t) ((size - m) % size)]);
        h[(size_t) (half + m)] = h[(size_t) (half - m)] = (float) (window * z);
    }
    return h;
}

} // namespace vl::dsp
