#pragma once

#include "core/ProgrammeSource.h"
#include "dsp/FinishingLimiter.h"

#include <cstdint>
#include <functional>

namespace vl
{

// What a finishing render did to the programme.
struct LimiterReduction
{
    double maxDb = 0.0;     // the deepest the limiter's gain came down
    double averageDb = 0.0; // its mean over the whole programme
};

// Receives the finished programme in order, in chunks: one pointer per channel,
// and the chunk's first frame in the programme (0 starts it again).
using FinishedChunk = std::function<void (const float* const* channels, int numChannels, int64_t position, int numFrames)>;

// Runs the whole programme through a FinishingLimiter with `settings`, from its
// start: the latency compensated and the look-ahead flushed with silence, so the
// finished programme has the source's length and lines up with it sample for
// sample. A mono programme drives the limiter with the same signal in both
// channels. The same source and settings always give the same samples.
// Offline; allocates.
LimiterReduction renderFinished (ProgrammeSource& source, const dsp::LimiterSettings& settings, const FinishedChunk& sink);

} // namespace vl
