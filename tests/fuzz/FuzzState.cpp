// The host's state blob, read as setStateInformation reads it. Whatever is
// accepted must write back to a blob that reads the same again.
#include "core/ParamSetXml.h"
#include "core/SafeXml.h"
#include "plugin/ChainTree.h"
#include "plugin/SessionState.h"

#include <climits>
#include <cstdint>

namespace
{
// The parameter tree as the processor holds it: one PARAM per parameter.
const juce::ValueTree& currentParameters()
{
    static const auto tree = [] {
        juce::ValueTree params ("PARAMS");
        for (const auto& row : vl::kParameterTable)
            params.appendChild (juce::ValueTree ("PARAM").setProperty ("id", row.id, nullptr).setProperty ("value", 0.0, nullptr),
                                nullptr);
        return params;
    }();
    return tree;
}

// What restoreState keeps of a blob, as the blob getStateInformation writes.
juce::MemoryBlock readAndWrite (const void* data, size_t size, bool& accepted)
{
    juce::MemoryBlock out;
    const auto xml = vl::parseStateBlob (data, (int) size);
    accepted = xml != nullptr && xml->hasTagName ("PARAMS");
    if (! accepted)
        return out;

    const auto tree = juce::ValueTree::fromXml (*xml);
    auto params = vl::cleanParameterState (tree, currentParameters());
    vl::SessionState state;
    vl::readSession (tree.getChildWithName (vl::kSessionType), state);
    for (const auto& slot : state.slots)
        if (slot.used)
            vl::readChainTree (slot.tree); // as a recall reads it

    params.appendChild (vl::writeSession (state), nullptr);
    if (const auto written = params.createXml())
        juce::AudioProcessor::copyXmlToBinary (*written, out);
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    bool accepted = false;
    const auto once = readAndWrite (data, size, accepted);
    if (! accepted)
        return 0;

    bool again = false;
    const auto twice = readAndWrite (once.getData(), once.getSize(), again);
    if (! again || twice != once)
        __builtin_trap(); // a session this program wrote does not read back the same
    return 0;
}
