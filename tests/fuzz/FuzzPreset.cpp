// A preset file's bytes, read as loadPreset reads them.
#include "plugin/ChainTree.h"
#include "plugin/PresetFiles.h"

#include <cstdint>

// Turns the input into a preset tree, reads the chain from it and traps if a parameter, the order
// or a note's module is out of bounds; rejected input ends the run normally.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto snap = vl::readPresetText (data, size);
    if (! snap.isValid())
        return 0;

    // What applyChainTree would apply is legal.
    const auto values = vl::readChainTree (snap);
    for (int i = 0; i < vl::kNumParameters; ++i)
    {
        const auto& row = vl::kParameterTable[(size_t) i];
        // A parameter the preset leaves out is skipped. Negating the range test makes NaN trap
        // too, since it fails both comparisons.
        if (const auto v = values.params[(size_t) i]; v && ! (*v >= row.minimum && *v <= row.maximum))
            __builtin_trap();
    }
    if (values.order && ! vl::isValidOrder (*values.order))
        __builtin_trap();
    for (const auto& note : values.notes)
        if (note.module < -1 || note.module >= vl::kNumModules)
            __builtin_trap();
    return 0;
}
