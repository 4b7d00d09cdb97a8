#include "plugin/VorlaneProcessor.h"
#include "ui/VorlaneEditor.h"

// The framework's creation hook: every plug-in format makes its processor here,
// and this is where the processor learns of its face. Compiled into the plug-in
// only; the tool and the tests make processors (and editors) themselves.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new VorlaneProcessor();
    processor->setEditorFactory ([] (VorlaneProcessor& p) { return new VorlaneEditor (p); });
    return processor;
}
