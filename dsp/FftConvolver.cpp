/*
 * Convolves a stream with a fixed impulse response block by block in the frequency domain. The
 * constructor transforms the impulse once; process() then trades each input sample for one
 * computed a block earlier, and each time a block fills, runBlock() turns the stored input into
 * the next block of outputs.
 */
#include "dsp/FftConvolver.h"

#include "dsp/PowerOfTwo.h"

#include <algorithm>
#include <cstring>

namespace vl::dsp
{

// Overlap-save: with an FIR of at most B + 1 taps, the last B outputs of the
// circular convolution of [previous block, current block] are the linear ones.
FftConvolver::FftConvolver (const std::vector<float>& impulse)
    : block (1 << orderAtLeast ((double) impulse.size() - 1.0)),
      fft (orderAtLeast ((double) impulse.size() - 1.0) + 1),
      impulseSpectrum (2 * (size_t) block + 2),
      history (2 * (size_t) block),
      work (4 * (size_t) block),
      ready ((size_t) block)
{
    // The rest of work is still zero from its construction, which pads the impulse to the
    // transform's 2B samples.
    std::copy (impulse.begin(), impulse.end(), work.begin());
    fft.performRealOnlyForwardTransform (work.data(), true);
    std::copy (work.begin(), work.begin() + (std::ptrdiff_t) impulseSpectrum.size(), impulseSpectrum.begin());
}

void FftConvolver::reset() noexcept
{
    // The older half must go too, or past input would leak into the next block's result.
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (ready.begin(), ready.end(), 0.0f);
    fill = 0;
}

void FftConvolver::process (const float* in, float* out, int n) noexcept
{
    while (n > 0)
    {
        // Stops at the block boundary: with B = 4, fill = 3 and n = 6 the runs are 1, 4 and 1.
        const int run = std::min (n, block - fill);
        float* current = history.data() + block + fill;
        float* waiting = ready.data() + fill;
        for (int i = 0; i < run; ++i)
        {
            const float x = in[i]; // read first: in and out may alias
            out[i] = waiting[i];
            current[i] = x;
        }
        in += run;
        out += run;
        n -= run;
        fill += run;
        if (fill == block)
        {
            runBlock();
            fill = 0;
        }
    }
}

void FftConvolver::runBlock() noexcept
{
    std::copy (history.begin(), history.end(), work.begin());
    fft.performRealOnlyForwardTransform (work.data(), true);

    float* x = work.data(); // bins as (re, im)
    const float* h = impulseSpectrum.data();
    for (int k = 0; k <= block; ++k)
    {
        const float re = x[2 * k] * h[2 * k] - x[2 * k + 1] * h[2 * k + 1];
        const float im = x[2 * k] * h[2 * k + 1] + x[2 * k + 1] * h[2 * k];
        x[2 * k] = re;
        x[2 * k + 1] = im;
    }

    fft.performRealOnlyInverseTransform (work.data());
    // The first B results are dropped because the circular wrap-around corrupts them. With 5 taps,
    // B = 4: output 4 reaches back to sample 0 and no further.
    std::copy (work.begin() + block, work.begin() + 2 * block, ready.begin());
    // The upper half keeps stale samples, all overwritten by process() before the next transform.
    std::memmove (history.data(), history.data() + block, (size_t) block * sizeof (float));
}

} // namespace vl::dsp
