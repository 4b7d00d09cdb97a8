#pragma once

#include "ui/Panel.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VorlaneProcessor;

// The plug-in window: the 1280 x 800 face, scaled as one to fit the main display
// (0.6 ... 1.0). The host's own scale factor applies on top, to the editor.
class VorlaneEditor : public juce::AudioProcessorEditor
{
public:
    explicit VorlaneEditor (VorlaneProcessor& processor);
    ~VorlaneEditor() override;

    // The face's scale for a display's user area: room for the face plus a margin
    // for the host's window frame, never below 0.6 or above 1.0.
    static float scaleForUserArea (juce::Rectangle<int> userArea);
    // The scale for the main display, 1.0 when no display is flagged as main.
    static float displayScale();

    vl::ui::Panel& getPanel() noexcept { return panel; }
    float getFaceScale() const noexcept { return faceScale; }

    void paint (juce::Graphics& g) override;

private:
    vl::ui::Panel panel;
    float faceScale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneEditor)
};
