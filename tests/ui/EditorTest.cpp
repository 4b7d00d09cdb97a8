/*
 * Checks how the editor sizes itself, how it ends an unfinished drag and how the processor creates
 * it. The scale is first tested as a plain function of the display area, then on a live editor,
 * where it sets the outer size and the panel's transform. Every live test declares the processor
 * before the editor, so the editor goes first when the scope ends.
 */
#include "plugin/VorlaneProcessor.h"
#include "ui/VorlaneEditor.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST (Editor, FaceScalesToTheDisplayBetween06And10)
{
    // The expected scales leave 20 units of width and 90 of height for the frame, then take the
    // tighter fit. For 1366 x 728 that is (728 - 90) / 800 = 0.7975, as the width would allow more
    // than 1. For 1024 x 560 the height gives 0.5875, which is raised to 0.6.
    const std::pair<juce::Rectangle<int>, float> cases[] = {
        { { 0, 0, 2560, 1400 }, 1.0f },
        { { 0, 0, 1300, 890 }, 1.0f },                      // just room for the face and the frame
        { { 0, 0, 1299, 890 }, 1279.0f / 1280.0f },
        { { 0, 0, 1366, 728 }, 638.0f / 800.0f },           // a laptop's user area: height decides
        { { 0, 0, 1024, 600 }, 510.0f / 800.0f },
        { { 0, 0, 1024, 560 }, 0.6f },
        { { 0, 0, 640, 480 }, 0.6f },                       // never below 0.6
    };
    for (const auto& [area, scale] : cases)
        EXPECT_NEAR (VorlaneEditor::scaleForUserArea (area), scale, 1.0e-6f) << area.toString();
}

TEST (Editor, TheEditorIsTheScaledFaceAndThePanelCarriesTheTransform)
{
    VorlaneProcessor processor;
    VorlaneEditor editor (processor);
    const float s = editor.getFaceScale();
    EXPECT_GE (s, 0.6f);
    EXPECT_LE (s, 1.0f);
    EXPECT_EQ (editor.getWidth(), (int) std::lround (1280.0f * s));
    EXPECT_EQ (editor.getHeight(), (int) std::lround (800.0f * s));
    // Only the panel carries the scale. It keeps its 1280 x 800 bounds in face units, and a second
    // scale on the editor would shrink the face twice.
    EXPECT_TRUE (editor.getTransform().isIdentity());
    EXPECT_EQ (editor.getPanel().getTransform(), juce::AffineTransform::scale (s));
    EXPECT_EQ (editor.getPanel().getBounds(), juce::Rectangle<int> (0, 0, 1280, 800));
}

TEST (Editor, ClosingMidDragEndsTheHostGesture)
{
    VorlaneProcessor processor;
    auto& out = *processor.getParameters().getParameter ("out");
    vl::test::GestureCounter gestures (out);
    {
        // The inner scope destroys the editor while the mouse button is still down. No release is
        // ever sent, so the closing end of the gesture can only come from the teardown, and the
        // counter outlives it to see that.
        VorlaneEditor editor (processor);
        auto mouse = vl::test::mouseOn (*editor.getPanel().findChildWithID ("out"));
        mouse.press (mouse.downAt);
        mouse.drag (0.0f, -40.0f);
        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 0);
    }
    EXPECT_EQ (gestures.ends, 1);
    // The value reached by the upward drag stays after the editor is gone.
    EXPECT_GT (out.getValue(), 0.6f);
}

TEST (Editor, TheProcessorMakesTheFaceItWasGiven)
{
    VorlaneProcessor processor;
    processor.setEditorFactory ([] (VorlaneProcessor& p) { return new VorlaneEditor (p); });
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<VorlaneEditor*> (editor.get()), nullptr);
}
} // namespace
