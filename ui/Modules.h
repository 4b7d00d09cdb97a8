#pragma once

#include "core/ChainOrder.h"

#include <juce_core/juce_core.h>

// The nine modules as the face names them.
namespace vl::ui
{

// Each module's on-parameter, in module-index order.
inline constexpr const char* kModuleOnIds[kNumModules] = {
    "eq_on", "de_on", "rs_on", "bc_on", "mb_on", "tr_on", "sa_on", "st_on", "cl_on"
};

// "EQ", "DYNAMIC EQ" ... "CLIPPER" (the on-parameter's caption); "" outside 0-8.
juce::String moduleName (int module);

} // namespace vl::ui
