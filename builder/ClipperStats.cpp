#include "builder/ClipperStats.h"

namespace vl
{

// The pass-through clipper keeps no count yet: nothing is ever shaved.
// Once the clipper keeps its counts this returns clipper.clippedFraction().
float clipperClippedFraction (const dsp::Clipper&) noexcept
{
    return 0.0f;
}

} // namespace vl
