#include "ui/VorlaneEditor.h"

#include "plugin/VorlaneProcessor.h"
#include "ui/FaceLayout.h"

namespace
{
constexpr float kMinScale = 0.6f;
constexpr float kMaxScale = 1.0f;
constexpr int kFrameWidth = 20;  // the host window's borders
constexpr int kFrameHeight = 90; // title bar, host toolbar and task bar
} // namespace

VorlaneEditor::VorlaneEditor (VorlaneProcessor& p)
    : juce::AudioProcessorEditor (p), panel (p)
{
    setOpaque (true);
    setResizable (false, false);
    faceScale = displayScale();
    // The face scales as a child: a transform on the editor itself is the host's.
    panel.setTransform (juce::AffineTransform::scale (faceScale));
    addAndMakeVisible (panel);
    setSize ((int) std::lround (vl::ui::kFaceWidth * faceScale), (int) std::lround (vl::ui::kFaceHeight * faceScale));
}

VorlaneEditor::~VorlaneEditor() = default;

float VorlaneEditor::scaleForUserArea (juce::Rectangle<int> userArea)
{
    const float s = juce::jmin ((float) (userArea.getWidth() - kFrameWidth) / vl::ui::kFaceWidth,
                                (float) (userArea.getHeight() - kFrameHeight) / vl::ui::kFaceHeight);
    return juce::jlimit (kMinScale, kMaxScale, s);
}

float VorlaneEditor::displayScale()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return scaleForUserArea (display->userArea);
    return kMaxScale;
}

void VorlaneEditor::paint (juce::Graphics& g)
{
    // Only the rounding edge beside the face: a transformed child does not clip
    // its parent, so a plain fill would run under every repaint of the face.
    g.excludeClipRegion (panel.getBoundsInParent());
    g.fillAll (juce::Colour (0xff1a1a1a));
}
