/*
 * Builds the printed layer of the face from the layout tables and merges it with the face image.
 * faceLettering turns the tables into texts whose fonts suit the display scale, renderLabelOverlay
 * draws them with frames and ticks on a transparent image at artwork size, and composeFacePlate
 * lays that over the face and scales the result. The display scale picks the fonts before anything
 * is drawn, so small text is already lifted when the plate is reduced. Layout positions stay in
 * face units, and these functions keep no state between calls.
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

// Degrees run clockwise from straight up, as y grows downwards: 0 gives the point above the
// centre, 90 the point to its right.
juce::Point<float> polar (FacePoint centre, float radius, float degrees)
{
    const float a = juce::degreesToRadians (degrees);
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

// Collects the face's texts with their fonts made legible for one display scale.
class Letters
{
public:
    explicit Letters (float pixels) : pixelsPerUnit (pixels) {}

    void add (const juce::String& text, juce::Rectangle<float> area, const juce::Font& font, juce::Justification justification,
              float tracking, juce::Colour colour = lettering)
    {
        // Tracking goes in before the fit, because legibleFont measures the text and extra kerning
        // widens it.
        const auto tracked = font.withExtraKerningFactor (tracking);
        list.push_back ({ text, legibleFont (tracked, pixelsPerUnit, text, area.getWidth()), area, justification, colour });
    }

    // Leaves out the width limit, for callers that size a box from the text instead of fitting the
    // text to a box.
    juce::Font legible (const juce::Font& font, const juce::String& text) const { return legibleFont (font, pixelsPerUnit, text); }

    std::vector<Lettering> list;

private:
    float pixelsPerUnit;
};

void addBrand (Letters& letters)
{
    letters.add ("VORLANE", toRect (kProductName), brandFont (30.0f), juce::Justification::centredLeft, 0.16f);
    letters.add ("MIXDOWN PROCESSOR", toRect (kProductLine), uiFont (9.2f), juce::Justification::centredLeft, 0.22f);
    letters.add ("MODEL 7T", toRect (kModelName), uiFont (9.2f), juce::Justification::centredLeft, 0.22f, palette::orange);
    letters.add ("POWER", toRect (kPowerCaption), uiFont (9.2f), juce::Justification::centred, 0.1f);
}

// A section's title sits in a tab cut out of its frame's top line.
juce::Rectangle<float> sectionTab (const Letters& letters, const SectionRow& s)
{
    // Must use the same font, height and tracking as the title in faceLettering, or the gap in the
    // frame no longer matches the text.
    const auto font = letters.legible (uiBoldFont (10.6f).withExtraKerningFactor (0.2f), s.title);
    // The tab is 14 units tall and starts 7 above the frame, so the top line runs through its
    // middle. The 12 extra units leave 6 on each side of the centred title, and keep the fit in
    // Letters::add from narrowing it again.
    return { s.frame.x + 12.0f, s.frame.y - 7.0f, font.getStringWidthFloat (s.title) + 12.0f, 14.0f };
}

void addKnobScale (Letters& letters, const ControlRow& c)
{
    const float r = knobSize (c.kind) * 0.5f;
    if (*c.label != '\0')
        letters.add (c.label, toRect (knobLabelBox (c)), uiFont (10.6f), juce::Justification::centred, 0.1f);
    if (c.plusMinus24)
        for (const auto& [text, degrees] : { std::pair { "-24", -kKnobSweepDegrees }, std::pair { "+24", kKnobSweepDegrees } })
        {
            // Each legend is centred on its point: the 28 x 12 box starts 14 to the left and 6
            // above.
            const auto at = polar (c.centre, r + kKnobLegendRadius, degrees);
            letters.add (text, { at.x - 14.0f, at.y - 6.0f, 28.0f, 12.0f }, uiFont (8.4f), juce::Justification::centred, 0.0f);
        }
}

// A toggle's row label is one of the captions, placed clear of its neighbours.
void addToggleLegend (Letters& letters, const ControlRow& c)
{
    // The number of tokens also goes to toggleLegendBox, so adding a choice to the string can move
    // the other legends.
    const auto labels = juce::StringArray::fromTokens (c.choiceLabels, "|", "");
    for (int i = 0; i < labels.size(); ++i)
        letters.add (labels[i], toRect (toggleLegendBox (c, i, labels.size())), uiFont (9.2f), juce::Justification::centredLeft, 0.08f);
}

juce::GlyphArrangement arrange (const Lettering& l)
{
    // As Graphics::drawText sets one line.
    juce::GlyphArrangement glyphs;
    // Set at the origin first and cut at the area's width without an ellipsis; justifyGlyphs then
    // moves the line into its area.
    glyphs.addCurtailedLineOfText (l.font, l.text, 0.0f, 0.0f, l.area.getWidth(), false);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), l.area.getX(), l.area.getY(), l.area.getWidth(), l.area.getHeight(),
                          l.justification);
    return glyphs;
}

// A rounded frame whose line is cut where its title tab (and, for CONTROLS, the
// page-name plate) sits.
void drawFrame (juce::Graphics& g, const SectionRow& s, juce::Rectangle<float> tab)
{
    juce::Graphics::ScopedSaveState state (g);
    // The clip has to be cut before the outline is drawn. The saved state restores it on return,
    // so one section's gap doesn't cut into the next frame.
    g.excludeClipRegion (tab.getSmallestIntegerContainer());
    if (juce::String (s.title) == "CONTROLS")
        g.excludeClipRegion (toRect (kPageNamePlateClearance).getSmallestIntegerContainer());
    g.setColour (lettering);
    // Half a unit inwards keeps the 1 unit line wholly inside the frame's rectangle.
    g.drawRoundedRectangle (toRect (s.frame).reduced (0.5f), 5.0f, 1.0f);
}

void drawKnobTicks (juce::Graphics& g, const ControlRow& c)
{
    const float r = knobSize (c.kind) * 0.5f;
    g.setColour (lettering);
    for (int i = 0; i <= 10; ++i)
    {
        // Eleven ticks 30 degrees apart span 300 degrees. With a sweep of 150, i = 0 lies at -150,
        // i = 5 straight up and i = 10 at +150; these three are the long, heavier ones.
        const float degrees = -kKnobSweepDegrees + 30.0f * (float) i;
        const bool major = i == 0 || i == 5 || i == 10;
        g.drawLine ({ polar (c.centre, r + 4.0f, degrees), polar (c.centre, major ? r + kKnobTickReach : r + 7.0f, degrees) },
                    major ? 1.3f : 0.9f);
    }
}
} // namespace

std::vector<Lettering> faceLettering (float pixelsPerUnit)
{
    Letters letters (pixelsPerUnit);
    addBrand (letters);
    for (const auto& s : kSections)
        letters.add (s.title, sectionTab (letters, s), uiBoldFont (10.6f), juce::Justification::centred, 0.2f);
    for (const auto& c : kControls)
    {
        if (isKnob (c.kind))
            addKnobScale (letters, c);
        else
            addToggleLegend (letters, c);
    }
    for (const auto& c : kCaptions)
    {
        const auto justification = c.align == CaptionAlign::centred ? juce::Justification::centred
                                 : c.align == CaptionAlign::right   ? juce::Justification::centredRight
                                                                    : juce::Justification::centredLeft;
        letters.add (c.text, toRect (captionBox (c)), uiFont (9.2f), justification, c.align == CaptionAlign::centred ? 0.1f : 0.12f);
    }
    // The list is a member, which a return would copy; the move hands its storage over instead.
    return std::move (letters.list);
}

juce::Rectangle<float> textBox (const Lettering& lettering)
{
    // Minus one takes in all glyphs from the first, and false leaves white space out of the box.
    return arrange (lettering).getBoundingBox (0, -1, false);
}

juce::Image renderLabelOverlay (float pixelsPerUnit)
{
    juce::Image image (juce::Image::ARGB, (int) kFaceWidth * kArtScale, (int) kFaceHeight * kArtScale, true);
    juce::Graphics g (image);
    // From here on everything is drawn in face units and lands on kArtScale times as many pixels.
    g.addTransform (juce::AffineTransform::scale ((float) kArtScale));

    g.setColour (palette::orange);
    g.fillRect (toRect (kTopRule));
    // Serves only to measure the tabs at this scale; the texts themselves come from faceLettering
    // below.
    const Letters letters (pixelsPerUnit);
    for (const auto& s : kSections)
        drawFrame (g, s, sectionTab (letters, s));
    for (const auto& c : kControls)
        if (isKnob (c.kind))
            drawKnobTicks (g, c);
    g.setColour (palette::cream.withAlpha (107.0f / 255.0f));
    g.fillRect (toRect (kControlsHairline));

    // The texts are drawn last, so they lie over the frames, ticks and rules.
    for (const auto& l : faceLettering (pixelsPerUnit))
    {
        g.setColour (l.colour);
        arrange (l).draw (g);
    }
    return image;
}

juce::Image composeFacePlate (const juce::Image& face, float pixelsPerUnit)
{
    auto plate = renderLabelOverlay (pixelsPerUnit);
    {
        // An opaque image, as the face fills it from edge to edge before the transparent overlay
        // goes on top.
        juce::Image composed (juce::Image::RGB, plate.getWidth(), plate.getHeight(), true);
        juce::Graphics g (composed);
        g.drawImage (face, composed.getBounds().toFloat());
        g.drawImageAt (plate, 0, 0);
        plate = composed;
    }

    // Halving is an exact 2 x 2 average; only the last step resamples.
    float scale = (float) kArtScale;
    // Stops at the last size that is still at least the wanted one. For 0.6 the scale goes from 2
    // to 1, since 0.6 is under 1, and stays there, since 0.6 is over 0.5; the last step then goes
    // from 1 to 0.6. The small tolerance lets a scale a hair above an exact half still count as
    // that half.
    while (pixelsPerUnit <= scale * 0.5f + 1.0e-4f)
    {
        plate = plate.rescaled (plate.getWidth() / 2, plate.getHeight() / 2, juce::Graphics::highResamplingQuality);
        scale *= 0.5f;
    }
    const int width = juce::roundToInt (kFaceWidth * pixelsPerUnit), height = juce::roundToInt (kFaceHeight * pixelsPerUnit);
    // At least one pixel each way, so a tiny scale that rounds to 0 doesn't ask for an empty
    // image.
    return plate.rescaled (juce::jmax (1, width), juce::jmax (1, height), juce::Graphics::highResamplingQuality);
}

} // namespace vl::ui
