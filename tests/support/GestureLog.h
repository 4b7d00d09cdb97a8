#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vl::test
{

// What a host hears of parameter changes: "begin i", "set i", "end i" in order.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.add ("set " + juce::String (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + juce::String (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + juce::String (index)); }

    // The events of one host-recorded edit of parameter `index`.
    static juce::String oneEdit (int index)
    {
        const juce::String i (index);
        return "begin " + i + ",set " + i + ",end " + i;
    }

    juce::String joined() const { return events.joinIntoString (","); }

    juce::StringArray events;
};

} // namespace vl::test
