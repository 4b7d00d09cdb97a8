#include "dsp/Transient.h"

namespace vl::dsp
{

void Transient::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void Transient::reset() {}

void Transient::process (float*, float*, int) {}

} // namespace vl::dsp
