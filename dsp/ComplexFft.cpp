/*
 * Runs single-precision FFTW transforms of 1024, 2048 or 4096 points. The plans sit in one table
 * shared by all objects, while each object owns two buffers and an index into that table. prepare
 * must come before forward or inverse, because the buffers are null until then.
 */
#include "dsp/ComplexFft.h"

#include <fftw3.h>

#include <algorithm>

namespace vl::dsp
{

namespace
{
constexpr int kPlanCount = ComplexFft::kMaxOrder - ComplexFft::kMinOrder + 1;

// Heuristic plans (FFTW_ESTIMATE: the same plan, hence the same rounding, on every
// run), made for buffers from fftwf_malloc; executed on other such buffers, which
// FFTW allows for the same alignment.
struct Plans
{
    fftwf_plan forward[kPlanCount], inverse[kPlanCount];

    Plans()
    {
        for (int k = 0; k < kPlanCount; ++k)
        {
            const int n = 1 << (ComplexFft::kMinOrder + k);
            // Two separate buffers make the plans out-of-place, so they must be executed with
            // distinct input and output.
            auto* a = fftwf_alloc_complex ((size_t) n);
            auto* b = fftwf_alloc_complex ((size_t) n);
            forward[k] = fftwf_plan_dft_1d (n, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
            inverse[k] = fftwf_plan_dft_1d (n, a, b, FFTW_BACKWARD, FFTW_ESTIMATE);
            fftwf_free (a);
            fftwf_free (b);
        }
    }

    Plans (const Plans&) = delete;
    Plans& operator= (const Plans&) = delete;
};

const Plans plans;

fftwf_complex* asFftw (std::complex<float>* p) noexcept { return reinterpret_cast<fftwf_complex*> (p); }
} // namespace

// Memory from FFTW's allocator must go back through its own free, not delete[].
void ComplexFft::Free::operator() (std::complex<float>* p) const noexcept { fftwf_free (p); }

ComplexFft::ComplexFft() = default;
ComplexFft::~ComplexFft() = default;

void ComplexFft::prepare (int order)
{
    // Orders outside the range are clamped: 11 gives 2048 points and plan 1, but 9 gives 1024
    // points.
    const int o = std::clamp (order, kMinOrder, kMaxOrder);
    size = 1 << o;
    planIndex = o - kMinOrder;
    for (auto* buffer : { &timeBuffer, &spectrumBuffer })
    {
        // A repeated prepare frees the old buffer here, so pointers taken earlier from time() or
        // spectrum() become invalid.
        buffer->reset (reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex ((size_t) size)));
        std::fill (buffer->get(), buffer->get() + size, std::complex<float> {});
    }
}

void ComplexFft::forward() noexcept
{
    fftwf_execute_dft (plans.forward[planIndex], asFftw (timeBuffer.get()), asFftw (spectrumBuffer.get()));
}

void ComplexFft::inverse() noexcept
{
    fftwf_execute_dft (plans.inverse[planIndex], asFftw (spectrumBuffer.get()), asFftw (timeBuffer.get()));
}

} // namespace vl::dsp
