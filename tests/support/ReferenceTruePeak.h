#pragma once

#include <vector>

// An independent true-peak reading for the limiter's tests and the peer
// comparison: a plain 16x upsampler (a 1024-tap Kaiser-windowed sinc, beta 8,
// evaluated directly in double precision, no polyphase tricks or skipping),
// with the signal padded by silence on both sides so that the first and last
// samples' inter-sample peaks count. Slow; for test signals and short files.
namespace vl::test
{

// Largest magnitude of the 16x-interpolated signal, linear.
double referenceTruePeak (const float* x, int numSamples);
double referenceTruePeak (const std::vector<float>& x);

} // namespace vl::test
