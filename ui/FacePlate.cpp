/*
 * Paints the panel's printed lettering and lines into an image and merges it with the face
 * artwork. renderLabelOverlay walks the FaceLayout tables in panel units and hands their rows to
 * the draw helpers. composeFacePlate lays the result over the face at full artwork size, then
 * shrinks both together to the wanted scale. The helpers share one Graphics, whose scaling
 * transform has to be set before the first of them draws.
 */
#include "ui/FacePlate.h"

#include "ui/FaceLayout.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
const juce::Colour lettering = palette::cream.withAlpha (0.92f);

juce::Rectangle<float> toRect (const FaceRect& r) { return { r.x, r.y, r.w, r.h }; }

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font,
               juce::Justification justification, float tracking, juce::Colour colour = lettering)
{
    g.setColour (colour);
    g.setFont (font);
    drawTracked (g, text, area, justification, tracking);
}

void drawBrand (juce::Graphics& g)
{
    drawText (g, "VORLANE", toRect (kProductName), brandFont (30.0f), juce::Justification::centredLeft, 0.16f);
    drawText (g, "MIXDOWN PROCESSOR", toRect (kProductLine), uiFont (9.2f), juce::Justification::centredLeft, 0.22f);
    drawText (g, "MODEL 7T", toRect (kModelName), uiFont (9.2f), juce::Justification::centredLeft, 0.22f, palette::orange);
    g.setColour (palette::orange);
    g.fillRect (toRect (kTopRule));
    drawText (g, "POWER", toRect (kPowerCaption), uiFont (9.2f), juce::Justification::centred, 0.1f);
}

// A rounded frame whose line is cut where its title tab (and, for CONTROLS, the
// page-name plate) sits.
void drawSection (juce::Graphics& g, const SectionRow& s)
{
    // Measured with the same 0.2 kerning that drawText adds as tracking; without it the cut would
    // be too narrow for the spaced title.
    const auto font = uiBoldFont (10.6f).withExtraKerningFactor (0.2f);
    const auto frame = toRect (s.frame);
    // The tab straddles the frame's top edge, with 6 spare units on each side of the title.
    // LISTEN's frame at y 598 gives a tab from 591 to 605.
    const juce::Rectangle<float> tab (frame.getX() + 12.0f, frame.getY() - 7.0f, font.getStringWidthFloat (s.title) + 12.0f, 14.0f);

    {
        // The clip has to be restored before the title is drawn, because the title sits in the
        // very area excluded here.
        juce::Graphics::ScopedSaveState state (g);
        g.excludeClipRegion (tab.getSmallestIntegerContainer());
        if (juce::String (s.title) == "CONTROLS")
            g.excludeClipRegion (toRect (kPageNamePlateClearance).getSmallestIntegerContainer());
        g.setColour (lettering);
        // The stroke is centred on its path, so moving in by half its width keeps the outer edge
        // on the frame.
        g.drawRoundedRectangle (frame.reduced (0.5f), 5.0f, 1.0f);
    }
    drawText (g, s.title, tab, uiBoldFont (10.6f), juce::Justification::centred, 0.2f);
}

// 0 degrees points straight up and angles grow clockwise, since y runs downwards. -150 gives x -
// 0.5 r and y + 0.866 r, at the lower left.
juce::Point<float> polar (FacePoint centre, float radius, float degrees)
{
    const float a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

void drawKnobScale (juce::Graphics& g, const ControlRow& c)
{
    const float r = knobSize (c.kind) * 0.5f;
    g.setColour (lettering);
    // Eleven ticks cover the sweep, so the step of 30 is twice kKnobSweepDegrees divided by 10 and
    // has to change with it.
    for (int i = 0; i <= 10; ++i)
    {
        const float degrees = -kKnobSweepDegrees + 30.0f * (float) i;
        const bool major = i == 0 || i == 5 || i == 10;
        g.drawLine ({ polar (c.centre, r + 4.0f, degrees), polar (c.centre, major ? r + 9.5f : r + 7.0f, degrees) },
                    major ? 1.3f : 0.9f);
    }
    // An empty label prints nothing, so a0 to a7 get their ticks alone.
    if (*c.label != '\0')
        drawText (g, c.label, { c.centre.x - 80.0f, c.centre.y + r + 14.0f, 160.0f, 13.0f }, uiFont (10.6f),
                  juce::Justification::centred, 0.1f);
    if (c.plusMinus24)
        for (const auto& [text, degrees] : { std::pair { "-24", -kKnobSweepDegrees }, std::pair { "+24", kKnobSweepDegrees } })
        {
            // For the 60-unit knob the radius is 47, which centres "-24" 23.5 units left of the
            // knob's centre and about 40.7 below it.
            const auto at = polar (c.centre, r + 17.0f, degrees);
            drawText (g, text, { at.x - 14.0f, at.y - 6.0f, 28.0f, 12.0f }, uiFont (8.4f), juce::Justification::centred, 0.0f);
        }
}

// MODE has its own caption beside the lever (its row label would sit above the face's top edge).
bool isCaption (const char* text)
{
    for (const auto& c : kCaptions)
        if (juce::String (c.text) == text)
            return true;
    return false;
}

void drawToggleLegend (juce::Graphics& g, const ControlRow& c)
{
    const auto labels = juce::StringArray::fromTokens (c.choiceLabels, "|", "");
    for (int i = 0; i < labels.size(); ++i)
    {
        // These are the tops of 12-unit boxes: three labels centre at -14, 0 and +14 from the
        // lever, two at -10 and +10. They run downwards in the order of choiceLabels.
        const float y = labels.size() == 3 ? c.centre.y - 20.0f + 14.0f * (float) i : c.centre.y - 16.0f + 20.0f * (float) i;
        drawText (g, labels[i], { c.centre.x + 17.0f, y, 90.0f, 12.0f }, uiFont (9.2f), juce::Justification::centredLeft, 0.08f);
    }
    if (*c.label != '\0' && ! isCaption (c.label))
        drawText (g, c.label, { c.centre.x + 17.0f, c.centre.y - 38.0f, 90.0f, 12.0f }, uiFont (9.2f),
                  juce::Justification::centredLeft, 0.12f);
}

void drawCaptions (juce::Graphics& g)
{
    for (const auto& c : kCaptions)
        drawText (g, c.text, toRect (captionBox (c)), uiFont (9.2f),
                  c.centred ? juce::Justification::centred : juce::Justification::centredLeft, c.centred ? 0.1f : 0.12f);
    g.setColour (palette::cream.withAlpha (107.0f / 255.0f));
    g.fillRect (toRect (kControlsHairline));
}
} // namespace

juce::Image renderLabelOverlay()
{
    juce::Image image (juce::Image::ARGB, (int) kFaceWidth * kArtScale, (int) kFaceHeight * kArtScale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) kArtScale));

    drawBrand (g);
    for (const auto& s : kSections)
        drawSection (g, s);
    for (const auto& c : kControls)
    {
        if (isKnob (c.kind))
            drawKnobScale (g, c);
        else
            drawToggleLegend (g, c);
    }
    drawCaptions (g);
    return image;
}

juce::Image composeFacePlate (const juce::Image& face, float pixelsPerUnit)
{
    auto plate = renderLabelOverlay();
    {
        juce::Image composed (juce::Image::RGB, plate.getWidth(), plate.getHeight(), true);
        juce::Graphics g (composed);
        // Stretching the face to the overlay's size, whatever its own, lets the lettering go on
        // pixel for pixel.
        g.drawImage (face, composed.getBounds().toFloat());
        g.drawImageAt (plate, 0, 0);
        plate = composed;
    }

    // Halving is an exact 2 x 2 average; only the last step resamples.
    float scale = (float) kArtScale;
    // At 1.0 this halves once, to 1280 x 800; at 0.4 twice, to 640 x 400, before the last step to
    // 512 x 320; at 1.5 not at all. The small margin lets a scale just above a half, through
    // rounding, still count as one.
    while (pixelsPerUnit <= scale * 0.5f + 1.0e-4f)
    {
        plate = plate.rescaled (plate.getWidth() / 2, plate.getHeight() / 2, juce::Graphics::highResamplingQuality);
        scale *= 0.5f;
    }
    const int width = juce::roundToInt (kFaceWidth * pixelsPerUnit), height = juce::roundToInt (kFaceHeight * pixelsPerUnit);
    return plate.rescaled (juce::jmax (1, width), juce::jmax (1, height), juce::Graphics::highResamplingQuality);
}

} // namespace vl::ui
