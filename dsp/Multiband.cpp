#include "dsp/Multiband.h"

namespace vl::dsp
{

void Multiband::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void Multiband::reset() {}

void Multiband::process (float*, float*, int) {}

} // namespace vl::dsp
