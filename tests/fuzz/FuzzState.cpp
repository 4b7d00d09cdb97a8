// The host's state blob, read as setStateInformation reads it. Whatever is
// accepted must write back to a blob that reads the same again.
#include "core/ParamSetXml.h"
#include "core/SafeXml.h"
#include "plugin/ChainTree.h"
#include "plugin/SessionState.h"

#include <climits>
#include <cstdint>
#include <string>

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

// What restoreState keeps of a parsed blob, as the text getStateInformation
// wraps; empty when it is not a state.
std::string readAndWrite (const juce::XmlElement* xml)
{
    if (xml == nullptr || ! xml->hasTagName ("PARAMS"))
        return {};

    const auto tree = juce::ValueTree::fromXml (*xml);
    auto params = vl::cleanParameterState (tree, currentParameters());
    vl::SessionState state;
    vl::readSession (tree.getChildWithName (vl::kSessionType), state);
    for (const auto& slot : state.slots)
        if (slot.used)
            vl::readChainTree (slot.tree); // as a recall reads it

    params.appendChild (vl::writeSession (state), nullptr);
    return params.toXmlString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    const auto once = readAndWrite (vl::parseStateBlob (data, (int) size).get());
    if (once.empty())
        return 0;

    const auto twice = readAndWrite (vl::parseXmlSafely (once.data(), once.size()).get());
    if (twice != once)
        __builtin_trap(); // a session this program wrote does not read back the same
    return 0;
}
