/*
 * Checks that the fonts of the face resolve to real typefaces with the intended weight, spacing
 * and height limits. Each test opens its own JUCE GUI scope before it asks for a font, and that
 * scope must outlive the fonts used in it.
 */
#include "ui/Fonts.h"

#include <gtest/gtest.h>

// Every face resolves to an installed typeface that keeps its weight: the Windows
// families fall back to their stand-ins instead of an unnamed default.
TEST (Fonts, EveryFaceResolvesToANamedTypefaceWithItsStyle)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    struct Case { juce::Font font; bool bold; };
    const Case cases[] { { vl::ui::uiFont (12.0f), false },
                         { vl::ui::uiBoldFont (12.0f), true },
                         { vl::ui::monoFont (12.0f), false },
                         { vl::ui::brandFont (30.0f), true } };
    for (const auto& c : cases)
    {
        auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().isNotEmpty()) << c.font.getTypefaceName();
        // The style name is the evidence for the weight: it must contain "bold" for the bold faces
        // and must not for the others.
        EXPECT_EQ (typeface->getStyle().containsIgnoreCase ("bold"), c.bold) << typeface->getStyle();
    }
}

TEST (Fonts, MonoFontIsMonospaced)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto font = vl::ui::monoFont (12.0f);
    // A narrow and a wide letter, four times each, only come out equally long when every advance
    // is the same.
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("iiii"), font.getStringWidthFloat ("MMMM"));
}

TEST (Fonts, HeightsAreClamped)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    EXPECT_FLOAT_EQ (vl::ui::uiFont (0.0f).getHeight(), 0.1f);
    EXPECT_FLOAT_EQ (vl::ui::uiFont (1.0e6f).getHeight(), 10000.0f);
}
