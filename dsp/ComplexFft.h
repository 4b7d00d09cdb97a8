#pragma once

#include <complex>
#include <memory>

namespace vl::dsp
{

// A complex FFT of 2^order points (10 to 12) on buffers of its own, by FFTW: the
// engine the framework's juce::dsp::FFT runs on here, but planned for aligned
// buffers, so that FFTW takes its SIMD codelets (the framework plans for any
// alignment, which leaves it scalar code and an extra copy: about four times the
// time). The plans are made once, when the program loads: FFTW's planner may not
// run on two threads at once, and nothing else plans then.
class ComplexFft
{
public:
    static constexpr int kMinOrder = 10, kMaxOrder = 12;

    ComplexFft();
    ~ComplexFft();

    // Allocates both buffers (zeroed) for 2^order points, order within [kMinOrder, kMaxOrder].
    void prepare (int order);

    std::complex<float>* time() noexcept { return timeBuffer.get(); }
    std::complex<float>* spectrum() noexcept { return spectrumBuffer.get(); }

    // forward: spectrum = the transform of time. inverse: time = the inverse transform
    // of spectrum, not divided by the size (forward then inverse scales by 2^order), so
    // a caller can fold the division into a window of its own. Any thread; no allocation.
    void forward() noexcept;
    void inverse() noexcept;

private:
    struct Free
    {
        void operator() (std::complex<float>* p) const noexcept;
    };

    int size = 0, planIndex = 0;
    std::unique_ptr<std::complex<float>[], Free> timeBuffer, spectrumBuffer;
};

} // namespace vl::dsp
