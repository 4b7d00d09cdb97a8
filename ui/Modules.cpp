/*
 * Names a module by the caption of its on-parameter in the parameter table.
 */
#include "ui/Modules.h"

#include "core/ParamTable.h"

namespace vl::ui
{

juce::String moduleName (int module)
{
    if (module < 0 || module >= kNumModules)
        return {};
    const auto* row = findParameterRow (kModuleOnIds[module]);
    return row != nullptr ? row->caption : "";
}

} // namespace vl::ui
