#include "dsp/Resonance.h"

namespace vl::dsp
{

void Resonance::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void Resonance::reset() {}

void Resonance::process (float*, float*, int) {}

} // namespace vl::dsp
