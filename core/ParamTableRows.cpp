// The parameter table and look-ups by ID. Kept apart from the layout and the
// value texts so the readers of saved state (and their fuzz targets) build
// without compiling JUCE's audio-processor module.
#include "core/ParamTable.h"

#include "core/ParamRows.h"

namespace vl
{

const std::array<ParamRow, kNumParameters> kParameterTable { {
#define VL_TABLE_ROW(id, name, caption, type, kind, lo, hi, def, log, choices, automatable) \
    { #id, name, caption, ParamType::type, TextKind::kind, (float) (lo), (float) (hi), (float) (def), log, choices, automatable },
    VL_PARAMETER_ROWS (VL_TABLE_ROW)
#undef VL_TABLE_ROW
} };

const ParamRow* findParameterRow (std::string_view id) noexcept
{
    const int index = findParameterIndex (id);
    return index < 0 ? nullptr : &kParameterTable[(size_t) index];
}

int findParameterIndex (std::string_view id) noexcept
{
    for (size_t i = 0; i < kParameterTable.size(); ++i)
        if (id == kParameterTable[i].id)
            return (int) i;
    return -1;
}

} // namespace vl
