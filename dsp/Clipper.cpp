#include "dsp/Clipper.h"

namespace vl::dsp
{

void Clipper::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void Clipper::reset() {}

void Clipper::process (float*, float*, int) {}

} // namespace vl::dsp
