#include "dsp/Saturation.h"

namespace vl::dsp
{

void Saturation::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void Saturation::reset() {}

void Saturation::process (float*, float*, int) {}

} // namespace vl::dsp
