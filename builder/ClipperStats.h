#pragma once

#include "dsp/Clipper.h"

namespace vl
{

// Share of the clipper's oversampled channel-samples that were shaved since its
// reset (0 when nothing ran). The one place the builder reads that statistic.
float clipperClippedFraction (const dsp::Clipper& clipper) noexcept;

} // namespace vl
