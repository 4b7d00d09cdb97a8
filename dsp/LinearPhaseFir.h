#pragma once

#include <functional>
#include <vector>

namespace vl::dsp
{

// A linear-phase FIR of `taps` coefficients (odd; 2^k - 1 is fastest) whose
// magnitude follows gainDb(hz) from 0 Hz to Nyquist, and whose delay is exactly
// (taps - 1) / 2 samples. Frequency sampling on 2 (taps + 1) points at zero
// phase, made exactly symmetric and shaped by a Hann window: the response is the
// target smoothed over about 2 fs / taps Hz either side (the window's main
// lobe), the narrowest of the usual windows; its side lobes matter little for
// curves as smooth as these. The same arguments
// give the same taps bit for bit. Offline: allocates.
std::vector<float> designLinearPhaseFir (const std::function<double (double hz)>& gainDb, double sampleRate, int taps);

} // namespace vl::dsp
