#include "dsp/DynEq.h"

namespace vl::dsp
{

void DynEq::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void DynEq::reset() {}

void DynEq::process (float*, float*, int) {}

} // namespace vl::dsp
