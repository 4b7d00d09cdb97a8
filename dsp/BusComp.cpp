#include "dsp/BusComp.h"

namespace vl::dsp
{

void BusComp::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void BusComp::reset() {}

void BusComp::process (float*, float*, int) {}

} // namespace vl::dsp
