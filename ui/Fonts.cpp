#include "ui/Fonts.h"

namespace vl::ui
{

namespace
{
// The four instances are changed at run time by makeFont without a lock, so they belong to one
// thread.
struct Face
{
    const char* family;
    const char* style;
    const char* standInFamily; // installed on Linux: fonts-liberation, fonts-dejavu
    const char* standInStyle;
    int installed = -1;        // unknown until first asked; then 1 or 0
};

Face ui { "Arial", "Regular", "Liberation Sans", "Regular" };
Face uiBold { "Arial", "Bold", "Liberation Sans", "Bold" };
Face mono { "Consolas", "Regular", "Liberation Mono", "Regular" };
Face brand { "Bahnschrift", "Condensed Bold", "DejaVu Sans", "Condensed Bold" };

// A family that is not installed resolves to an unnamed fallback that also drops
// the style (bold draws regular); the check runs once per face.
juce::Font makeFont (Face& face, float height)
{
    height = juce::jlimit (0.1f, 10000.0f, height);
    if (face.installed < 0)
    {
        auto typeface = juce::Font (face.family, face.style, height).getTypefacePtr();
        face.installed = typeface != nullptr && typeface->getName().isNotEmpty() ? 1 : 0;
    }
    return face.installed == 1 ? juce::Font (face.family, face.style, height)
                               : juce::Font (face.standInFamily, face.standInStyle, height);
}
} // namespace

juce::Font uiFont (float height) { return makeFont (ui, height); }
juce::Font uiBoldFont (float height) { return makeFont (uiBold, height); }
juce::Font monoFont (float height) { return makeFont (mono, height); }
juce::Font brandFont (float height) { return makeFont (brand, height); }

float pixelsPerUnit (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

juce::Font legibleFont (const juce::Font& font, float pixels, const juce::String& text, float width)
{
    // The wanted pixel height turned into units: at 0.6 pixels per unit it is 8 / 0.6 = 13.33. The
    // lower bound of 0.001 prevents a division by zero.
    const float height = font.getHeight(), lifted = kMinTextPixels / juce::jmax (pixels, 1.0e-3f);
    if (height >= lifted)
        return font;
    // Height 10.6 lifted to 13.33 gets its letters scaled by 1.15 x 10.6 / 13.33 = 0.91, so the
    // text ends up 1.15 times as wide. For height 12 the factor comes to 1.03 and is held at 1, as
    // the text grows by only 1.11.
    auto result = font.withHeight (lifted).withHorizontalScale (
        font.getHorizontalScale() * juce::jmin (1.0f, kLiftedWidthGrowth * height / lifted));
    const float drawnWidth = result.getStringWidthFloat (text);
    // A width of 0, the default, means no limit.
    if (width > 0.0f && drawnWidth > width)
    {
        const float designedWidth = font.getStringWidthFloat (text);
        // If the text is designed 55 wide, drawn 63 wide and the box is 50, it is narrowed to 55,
        // not to 50.
        result = result.withHorizontalScale (result.getHorizontalScale() * juce::jmax (width, designedWidth) / drawnWidth);
    }
    return result;
}

void drawLegible (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, bool useEllipsis)
{
    g.setFont (legibleFont (g.getCurrentFont(), pixelsPerUnit (g), text, area.getWidth()));
    g.drawText (text, area, justification, useEllipsis);
}

void drawLegibleLines (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, int maxLines)
{
    // No width is passed, because the text will wrap and its full length says nothing about the
    // fit.
    const auto designed = g.getCurrentFont(), font = legibleFont (designed, pixelsPerUnit (g));
    const float needed = (float) maxLines * font.getHeight();
    if (needed > area.getHeight())
        area = justification.testFlags (juce::Justification::verticallyCentred) ? area.withSizeKeepingCentre (area.getWidth(), needed)
                                                                                 : area.withHeight (needed);
    // Designed width over lifted width, the least horizontal scale allowed to drawFittedText:
    // about 0.87 for a font that grew by 1.15, and 1, so no squeezing, for one that was not
    // lifted.
    const float closeUp = designed.getHeight() * designed.getHorizontalScale() / (font.getHeight() * font.getHorizontalScale());
    g.setFont (font);
    g.drawFittedText (text, area.toNearestInt(), justification, maxLines, juce::jmin (1.0f, closeUp));
}

void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, float tracking)
{
    // The tracking is set first so that drawLegible measures the widened text.
    g.setFont (g.getCurrentFont().withExtraKerningFactor (tracking));
    drawLegible (g, text, area, justification);
}

} // namespace vl::ui
