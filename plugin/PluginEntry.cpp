#include "plugin/VorlaneProcessor.h"

// The framework's creation hook: every plug-in format makes its processor here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlaneProcessor();
}
