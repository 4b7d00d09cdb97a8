#pragma once

#include "core/ChainOrder.h"

#include <juce_core/juce_core.h>

// The nine modules as the face names them.
namespace vl::ui
{

// "EQ", "DYNAMIC EQ" ... "CLIPPER" (the on-parameter's caption); "" outside 0-8.
juce::String moduleName (int module);

} // namespace vl::ui
