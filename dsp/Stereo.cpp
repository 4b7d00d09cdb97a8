#include "dsp/Stereo.h"

namespace vl::dsp
{

void Stereo::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void Stereo::reset() {}

void Stereo::process (float*, float*, int) {}

} // namespace vl::dsp
