/*
 * Builds a mock picture of the finished panel from the generated images and saves it as PNG at two
 * scales. For each scale, writePreviews asks compose for a fresh picture; compose lays down the
 * face, then lettering, screen and LCD texts, and finally knobs, toggles, keys and lamps, so later
 * layers cover earlier ones. The drawing functions share one Graphics, whose current colour, font
 * and opacity carry over from call to call, so the order of the setColour calls matters.
 * Coordinates are in face units; a single transform turns them into pixels. Sample texts and
 * states sit in local arrays matched to the layout tables by position.
 */
#include "Preview.h"
#include "ui/FaceLayout.h"

// A look at the artwork as the panel will put it together: every image placed by
// the face layout and scaled as the editor scales it, with stand-in lettering and
// LCD texts, so contrast and proportions can be judged before the panel exists.
namespace vl::art
{
namespace
{
using juce::Colour;

// These are opaque ARGB values; translucent uses derive a copy through withAlpha where they draw.
const Colour kCream (0xffe9e1c8), kInk (0xff1d201d), kAmber (0xffffb24e), kOrange (0xfff2a23c);
const Colour kPale (0xffd6ddd5), kGrey (0xff7d8880), kScreenBlack (0xff0e1110), kGridMinor (0xff212826);
const Colour kGridMajor (0xff313a37), kGold (0xffffae45), kSlate (0xff5f6964), kPaper (0xffe8e2cf);

juce::Rectangle<float> rect (ui::FaceRect r) { return { r.x, r.y, r.w, r.h }; }

// The installed stand-ins for the product's fonts (Arial, Consolas, Bahnschrift).
juce::Font sans (float height, bool bold) { return juce::Font ("Liberation Sans", height, bold ? juce::Font::bold : juce::Font::plain); }
juce::Font mono (float height) { return juce::Font ("Liberation Mono", height, juce::Font::plain); }

// Draws one line of text in whatever colour g currently holds, and leaves the font set on g. The
// font comes by value, so adding the tracking does not touch the caller's copy.
void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> r, juce::Font font, float tracking,
           juce::Justification just)
{
    // Replaces any tracking the font already had. The factor is a proportion of the font height,
    // so 0.1 at height 10 adds about one unit between letters.
    font.setExtraKerningFactor (tracking);
    g.setFont (font);
    // The last argument turns off the ellipsis for text that is too wide.
    g.drawText (s, r, just, false);
}

// Holds references to the artwork list and the Graphics, so both must outlive it; compose keeps
// all three in the same call.
class Composer
{
public:
    Composer (const std::vector<NamedImage>& artwork, juce::Graphics& graphics) : art (artwork), g (graphics) {}

    // Linear search by exact name; with duplicate names the first one wins.
    juce::Image image (const juce::String& name) const
    {
        for (const auto& a : art)
            if (a.name == name)
                return a.image;
        // An unknown name gives a null image rather than an error, so names built here must match
        // those in the artwork list.
        return {};
    }

    void draw (const juce::String& name, juce::Rectangle<float> r) const
    {
        g.drawImage (image (name), r, juce::RectanglePlacement::stretchToFit);
    }

    // Picks one frame from a vertical strip, as drawKnobStrip stacks them, for a value from 0 to
    // 1. A value of 0.62 gives 37.2, so frame 37, cut out at y = 37 * side.
    void knob (const ui::ControlRow& c, float value) const
    {
        const auto strip = image (c.kind == ui::ControlKind::largeKnob ? "knobM" : "knobS");
        // Frames are square, so the strip's width is also the height of one frame.
        const int side = strip.getWidth();
        // The clamp keeps the cut inside the strip for values outside 0 to 1.
        const int frame = juce::jlimit (0, ui::kKnobFrames - 1, juce::roundToInt (60.0f * value));
        g.drawImage (strip.getClippedImage ({ 0, frame * side, side, side }), rect (ui::controlBounds (c)),
                     juce::RectanglePlacement::stretchToFit);
    }

    // The image name is the set and the state joined by an underscore, such as modkey_lit, so each
    // state passed in needs an image in that set. An empty caption draws just the image, and
    // height and colour are then ignored.
    void key (const char* set, ui::FaceRect bounds, const juce::String& caption, float height, Colour colour,
              const juce::String& state) const
    {
        draw (juce::String (set) + "_" + state, rect (bounds));
        if (caption.isNotEmpty())
        {
            g.setColour (colour.withAlpha (230.0f / 255.0f));
            // The caption moves with the key cap: half a unit down when pressed, half a unit up
            // otherwise, one unit of travel in total.
            const auto r = rect (bounds).translated (0.0f, state == "down" ? 0.5f : -0.5f);
            text (g, caption, r, sans (height, true), 0.08f, juce::Justification::centred);
        }
    }

    void lamp (ui::FacePoint centre, float brightness) const
    {
        // The lamp image is 70 pixels square and is drawn 35 units wide, two pixels to the unit.
        // The image includes room for the halo, so the square is wider than the lamp itself.
        const juce::Rectangle<float> r (centre.x - 17.5f, centre.y - 17.5f, 35.0f, 35.0f);
        draw ("lamp_off", r);
        // The context's opacity applies to images too, which is what blends the lit lamp over the
        // dark one.
        g.setOpacity (brightness);
        draw ("lamp_on", r);
        // Opacity persists on g. Without this reset, a lamp at brightness 0 would make the next
        // lamp's dark image vanish.
        g.setOpacity (1.0f);
    }

private:
    const std::vector<NamedImage>& art;
    juce::Graphics& g;
};

void drawScreen (juce::Graphics& g, const Composer& c)
{
    const auto s = rect (ui::kScreen);
    g.setColour (kScreenBlack);
    g.fillRect (s);
    // A tonal-balance-like plot: grid, a target band and two curves.
    for (int i = 1; i < 10; ++i)
    {
        g.setColour (i % 3 == 0 ? kGridMajor : kGridMinor);
        g.fillRect (s.getX() + s.getWidth() * static_cast<float> (i) / 10.0f, s.getY(), 1.0f, s.getHeight());
    }
    for (int i = 1; i < 6; ++i)
    {
        // Five horizontals split the height into sixths; the third is the centre line.
        g.setColour (i == 3 ? kGridMajor : kGridMinor);
        g.fillRect (s.getX(), s.getY() + s.getHeight() * static_cast<float> (i) / 6.0f, s.getWidth(), 1.0f);
    }
    // The three curves are built in one pass from the same base line, so they keep their relation
    // to each other when its shape changes.
    juce::Path target, input, output;
    for (int i = 0; i <= 90; ++i)
    {
        const float fx = static_cast<float> (i) / 90.0f;
        const float x = s.getX() + fx * s.getWidth();
        // y grows downwards, so the slope runs from 30 units above centre at the left to 30 below
        // at the right, with a bump of 40 upwards at fx = 0.12. There it gives -22.8 - 40, about
        // 63 units above centre.
        const float base = s.getCentreY() + 60.0f * (fx - 0.5f) - 40.0f * std::exp (-std::pow ((fx - 0.12f) / 0.08f, 2.0f));
        (i == 0 ? target.startNewSubPath (x, base) : target.lineTo (x, base));
        // A ripple that dies away to the right. The input curve takes it whole and 14 units lower,
        // the output takes 35 percent of it and 4 units lower, so the output hugs the target more
        // closely.
        const float wobble = 18.0f * std::sin (fx * 23.0f) * std::exp (-fx);
        (i == 0 ? input.startNewSubPath (x, base + wobble + 14.0f) : input.lineTo (x, base + wobble + 14.0f));
        (i == 0 ? output.startNewSubPath (x, base + wobble * 0.35f + 4.0f) : output.lineTo (x, base + wobble * 0.35f + 4.0f));
    }
    // The target path is stroked twice: 26 units wide and faint for the band, then thin and solid
    // for its middle.
    g.setColour (kGold.withAlpha (0.18f));
    g.strokePath (target, juce::PathStrokeType (26.0f));
    g.setColour (kGold);
    g.strokePath (target, juce::PathStrokeType (1.2f));
    g.setColour (kSlate);
    g.strokePath (input, juce::PathStrokeType (1.5f));
    g.setColour (kPaper);
    g.strokePath (output, juce::PathStrokeType (2.0f));
    // The glass goes on last so that its reflections lie over the plot. The current colour's alpha
    // also scales images, and kPaper is opaque, so the glass keeps its full strength.
    c.draw ("screen_glass", s);
}

void drawLettering (juce::Graphics& g)
{
    const Colour cream = kCream.withAlpha (0.92f);
    g.setColour (cream);
    juce::Font product ("DejaVu Sans", "Condensed Bold", 30.0f);
    text (g, "VORLANE", rect (ui::kProductName), product, 0.16f, juce::Justification::centredLeft);
    text (g, "MIXDOWN PROCESSOR", rect (ui::kProductLine), sans (9.2f, false), 0.22f, juce::Justification::centredLeft);
    g.setColour (kOrange);
    text (g, "MODEL 7T", rect (ui::kModelName), sans (9.2f, false), 0.22f, juce::Justification::centredLeft);
    g.fillRect (rect (ui::kTopRule));
    // Back to cream after the orange model name and rule. This colour then serves the section
    // frames, ticks, legends and captions down to the hairline.
    g.setColour (cream);
    text (g, "POWER", rect (ui::kPowerCaption), sans (9.2f, false), 0.1f, juce::Justification::centred);

    for (const auto& section : ui::kSections)
    {
        // The outline is one unit wide and centred on its path, so pulling the path in by half a
        // unit keeps the stroke within the section's frame.
        const auto f = rect (section.frame).reduced (0.5f);
        juce::Font titleFont = sans (10.6f, true);
        // Tracking must be set before the width is measured, and must equal the 0.2 passed to text
        // below, or the gap in the outline would not fit the title.
        titleFont.setExtraKerningFactor (0.2f);
        const float titleWidth = titleFont.getStringWidthFloat (section.title);
        // The tab starts 7 units above the frame's top edge and is 14 high, so the title sits
        // astride the line, with 6 units to spare on each side.
        const juce::Rectangle<float> tab (section.frame.x + 12.0f, section.frame.y - 7.0f, titleWidth + 12.0f, 14.0f);
        // The clip exclusions must last just for the outline. The title is drawn inside the
        // excluded tab, so it has to wait for restoreState.
        g.saveState();
        g.excludeClipRegion (tab.toNearestInt());
        if (juce::String (section.title) == "CONTROLS")
            g.excludeClipRegion (rect (ui::kPageNamePlateClearance).toNearestInt());
        g.drawRoundedRectangle (f, 5.0f, 1.0f);
        g.restoreState();
        text (g, section.title, tab, titleFont, 0.2f, juce::Justification::centred);
    }

    for (const auto& c : ui::kControls)
    {
        const juce::String label = juce::String (c.label).isEmpty() ? juce::String (c.id).toUpperCase() : juce::String (c.label);
        if (ui::isKnob (c.kind))
        {
            const float r = ui::knobSize (c.kind) * 0.5f;
            for (int i = 0; i <= 10; ++i)
            {
                // Eleven ticks, 30 degrees apart, from -150 to +150, with 0 straight up and
                // clockwise positive. That is why x takes the sine and y subtracts the cosine.
                // Ticks 0, 5 and 10 are the long ones.
                const float a = juce::degreesToRadians (-150.0f + 30.0f * static_cast<float> (i));
                const bool major = i % 5 == 0;
                const float r0 = r + 4.0f, r1 = major ? r + 9.5f : r + 7.0f;
                g.drawLine (c.centre.x + r0 * std::sin (a), c.centre.y - r0 * std::cos (a), c.centre.x + r1 * std::sin (a),
                            c.centre.y - r1 * std::cos (a), major ? 1.3f : 0.9f);
            }
            if (juce::String (c.label).isNotEmpty())
                text (g, label, rect (ui::knobLabelBox (c)), sans (10.6f, false), 0.1f, juce::Justification::centred);
            if (c.plusMinus24)
                for (float sign : { -1.0f, 1.0f })
                {
                    // Puts the two range figures beyond the first and last ticks, each centred in
                    // a box of 28 by 12 units.
                    const float a = juce::degreesToRadians (150.0f * sign);
                    const float x = c.centre.x + (r + 17.0f) * std::sin (a), y = c.centre.y - (r + 17.0f) * std::cos (a);
                    text (g, sign < 0 ? "-24" : "+24", { x - 14.0f, y - 6.0f, 28.0f, 12.0f }, sans (8.4f, false), 0.0f,
                          juce::Justification::centred);
                }
            continue;
        }
        // Splits the legends at the bars; the count goes to toggleLegendBox along with the index,
        // since placement depends on both.
        const auto choices = juce::StringArray::fromTokens (c.choiceLabels, "|", "");
        for (int i = 0; i < choices.size(); ++i)
        {
            text (g, choices[i], rect (ui::toggleLegendBox (c, i, choices.size())), sans (9.2f, false), 0.08f,
                  juce::Justification::centredLeft);
        }
    }
    for (const auto& caption : ui::kCaptions)
    {
        const bool centred = caption.align == ui::CaptionAlign::centred;
        text (g, caption.text, rect (ui::captionBox (caption)), sans (9.2f, false), centred ? 0.1f : 0.12f,
              centred ? juce::Justification::centred
                      : caption.align == ui::CaptionAlign::right ? juce::Justification::centredRight : juce::Justification::centredLeft);
    }
    g.setColour (kCream.withAlpha (107.0f / 255.0f));
    g.fillRect (rect (ui::kControlsHairline));
}

// Fills the display windows with sample readings. The arrays are indexed by the layout's row,
// window and slot order without a bounds check, so they must be at least as long as the matching
// layout tables.
void drawLcdTexts (juce::Graphics& g)
{
    const auto help = rect (ui::kHelpWindow);
    g.setColour (kPale);
    text (g, "VORLANE", { help.getX() + 10.0f, help.getY() + 4.0f, 132.0f, 17.0f }, sans (11.6f, true), 0.06f, juce::Justification::centredLeft);
    g.setColour (kAmber);
    text (g, "mixdown processor", { help.getX() + 10.0f, help.getY() + 21.0f, 132.0f, 16.0f }, mono (10.6f), 0.0f, juce::Justification::centredLeft);
    g.setColour (kPale.withAlpha (219.0f / 255.0f));
    // Set directly because this paragraph wraps, while the text helper draws a single line. It may
    // take up to three lines, and the scale of 1.0 forbids squeezing letters sideways.
    g.setFont (sans (11.0f, false));
    g.drawFittedText ("Pick a genre and style, play the main part and press LISTEN. Point at any control to see what it does.",
                      juce::Rectangle<float> (help.getX() + 142.0f, help.getY() + 4.0f, 364.0f, 36.0f).toNearestInt(),
                      juce::Justification::centredLeft, 3, 1.0f);

    const char* modules[] = { "EQ", "DYNAMIC EQ", "RESONANCE", "BUS COMP", "MULTIBAND", "TRANSIENT", "SATURATION", "STEREO", "CLIPPER" };
    const char* summaries[] = { "+1.5 / -0.8", "2 bands", "3.0 dB", "2:1 -2.1", "3 bands", "off", "tape 18%", "low 0%", "off" };
    for (int row = 0; row < ui::kChainRows; ++row)
    {
        const auto r = rect (ui::chainStripBounds (row));
        // Wrapped in std::string to compare characters; comparing the raw pointers would compare
        // addresses.
        const bool on = std::string (summaries[row]) != "off";
        // Row 3 stands for the selected module: a faint amber wash, a narrow bar at the left and
        // an amber name.
        if (row == 3)
        {
            g.setColour (kAmber.withAlpha (31.0f / 255.0f));
            g.fillRoundedRectangle (r.reduced (2.0f), 2.0f);
            g.setColour (kAmber);
            g.fillRect (r.getX() + 3.0f, r.getY() + 6.0f, 2.0f, r.getHeight() - 12.0f);
        }
        g.setColour (kGrey);
        text (g, juce::String (row + 1), { r.getX() + 8.0f, r.getY(), 14.0f, r.getHeight() }, mono (9.6f), 0.0f, juce::Justification::centredLeft);
        // Selection takes precedence over on and off; the summary below follows the name's colour
        // unless the module is off.
        const Colour name = row == 3 ? kAmber : (on ? kPale : kGrey);
        g.setColour (name);
        text (g, modules[row], { r.getX() + 24.0f, r.getY(), r.getWidth() - 24.0f, r.getHeight() }, sans (11.2f, true), 0.06f, juce::Justification::centredLeft);
        g.setColour (on ? name : kGrey);
        text (g, summaries[row], { r.getX(), r.getY(), r.getWidth() - 8.0f, r.getHeight() }, mono (10.4f), 0.0f, juce::Justification::centredRight);
    }

    const char* choices[] = { "House", "Warm", "Genre target", "OFF", "Band: LOW", "Ch: Stereo" };
    int i = 0;
    for (const auto& w : ui::kChoiceWindows)
    {
        const auto r = rect (w.bounds);
        g.setColour (kPale);
        // Starts 7 units in and stops 16 short of the right edge, leaving room for the arrow,
        // whose left corner is 12.7 units from that edge.
        text (g, choices[i++], { r.getX() + 7.0f, r.getY(), r.getWidth() - 23.0f, r.getHeight() }, sans (11.6f, false), 0.0f, juce::Justification::centredLeft);
        juce::Path arrow;
        arrow.addTriangle (r.getRight() - 12.7f, r.getCentreY() - 1.3f, r.getRight() - 6.3f, r.getCentreY() - 1.3f, r.getRight() - 9.5f, r.getCentreY() + 2.9f);
        g.setColour (kGrey);
        g.fillPath (arrow);
    }
    g.setColour (kAmber);
    text (g, "READY", rect (ui::kStatusText), mono (11.6f), 0.0f, juce::Justification::centred);
    g.setColour (kPale);
    text (g, "-1.2 dB", rect (ui::kMatchText), mono (11.6f), 0.0f, juce::Justification::centred);
    const char* names[] = { "LOW G", "BAND 1 G", "BAND 2 G", "BAND 3 G", "HIGH G", "HP FREQ", "HP SLOPE", "" };
    const char* values[] = { "+1.5 dB", "-0.8 dB", "0.0 dB", "+0.4 dB", "+1.0 dB", "28 Hz", "12 dB/oct", "" };
    for (int k = 0; k < ui::kScribbleCount; ++k)
    {
        const auto r = rect (ui::scribbleBounds (k));
        g.setColour (kGrey);
        // The last slot shows an unassigned control: a fixed name here and an empty value below.
        text (g, k == 7 ? "UNASSIGNED" : names[k], { r.getX() + 3.0f, r.getY() + 2.0f, r.getWidth() - 6.0f, 14.0f }, sans (8.8f, true), 0.06f, juce::Justification::centred);
        g.setColour (kPale);
        text (g, values[k], { r.getX() + 3.0f, r.getY() + 16.0f, r.getWidth() - 6.0f, r.getHeight() - 18.0f }, mono (10.4f), 0.0f, juce::Justification::centred);
    }
}

juce::Image compose (const std::vector<NamedImage>& artwork, float scale)
{
    // Cleared on creation and held in a software image, so the pixels are rendered in memory
    // rather than in a native image type.
    juce::Image out (juce::Image::RGB, juce::roundToInt (ui::kFaceWidth * scale), juce::roundToInt (ui::kFaceHeight * scale), true,
                     juce::SoftwareImageType());
    juce::Graphics g (out);
    // From here on drawing is in face units, so both preview sizes use the same code. At scale 2,
    // a position of 100 lands on pixel 200.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const Composer c (artwork, g);

    c.draw ("face", { 0.0f, 0.0f, ui::kFaceWidth, ui::kFaceHeight });
    drawLettering (g);
    // The plate comes after the lettering, which left a gap for it in the outline of the controls
    // section.
    g.setColour (kCream);
    g.fillRect (rect (ui::kPageNamePlate));
    g.setColour (kInk);
    text (g, "OVERVIEW", rect (ui::kPageNamePlate), sans (9.6f, true), 0.0f, juce::Justification::centred);

    drawScreen (g, c);
    drawLcdTexts (g);

    // Taken in turn by knobs whose id starts with 'a', so there must be at least as many values as
    // such knobs. Other knobs stand at 0.5, except "out" at 0.42.
    const float values[] = { 0.62f, 0.35f, 0.5f, 0.58f, 0.7f, 0.1f, 0.5f, 0.5f };
    int a = 0;
    for (const auto& control : ui::kControls)
    {
        if (ui::isKnob (control.kind))
            c.knob (control, control.id[0] == 'a' ? values[a++] : (juce::String (control.id) == "out" ? 0.42f : 0.5f));
        else
            c.draw (juce::String ("toggle_") + (control.kind == ui::ControlKind::toggle2 ? "0" : "1"), rect (ui::controlBounds (control)));
    }

    // One state per key in layout order, mixing lit, up and down across the key groups so the
    // different looks can be compared.
    const char* singleStates[] = { "lit", "up", "up", "up", "lit", "up", "up" };
    int k = 0;
    for (const auto& key : ui::kSingleKeys)
        c.key (key.imageSet, keyBounds (key), key.caption, key.captionHeight,
               key.captionColour == ui::CaptionColour::ink ? kInk : kCream, singleStates[k++]);
    const char* snapStates[] = { "lit", "lit", "down", "up" };
    k = 0;
    for (const auto& key : ui::kSnapshotKeys)
        c.key (key.imageSet, keyBounds (key), key.caption, key.captionHeight, kInk, snapStates[k++]);
    const char* monitorStates[] = { "up", "lit", "up", "down" };
    k = 0;
    for (const auto& key : ui::kMonitorKeys)
        c.key (key.imageSet, keyBounds (key), key.caption, key.captionHeight, kInk, monitorStates[k++]);
    const char* bands[] = { "HP", "LOW", "1", "2", "3", "HIGH", "LP" };
    for (int i = 0; i < ui::kBandKeyCount; ++i)
        c.key ("bandkey", ui::bandKeyBounds (i), bands[i], ui::kBandKeyCaptionHeight, kInk, i == 1 ? "lit" : "up");
    // These keys have no caption. Rows 5 and 8 are up to agree with the "off" summaries in
    // drawLcdTexts, and row 1 is shown pressed.
    for (int row = 0; row < ui::kChainRows; ++row)
        c.key ("modkey", ui::moduleKeyBounds (row), {}, 0.0f, kInk, row == 5 || row == 8 ? "up" : (row == 1 ? "down" : "lit"));

    // Full, dark and partly lit, to show both ends of the blend and a point between.
    c.lamp (ui::kLamps[0].centre, 1.0f);
    c.lamp (ui::kLamps[1].centre, 0.0f);
    c.lamp (ui::kLamps[2].centre, 0.6f);
    return out;
}
} // namespace

// Stops and returns false at the first failure; a preview already written stays on disk. A folder
// that already exists counts as success.
bool writePreviews (const std::vector<NamedImage>& artwork, const juce::File& folder)
{
    if (! folder.createDirectory())
        return false;
    // The picture is drawn anew for each scale rather than resized from the other, so text and
    // lines are rendered at their final size.
    for (const auto& [scale, name] : { std::pair<float, const char*> { 2.0f, "face-preview-2x.png" }, { 0.6f, "face-preview-0.6x.png" } })
    {
        // Encoding goes to memory first, so a failed encode leaves an existing preview file
        // untouched.
        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (compose (artwork, scale), png)
            || ! folder.getChildFile (name).replaceWithData (png.getData(), png.getDataSize()))
            return false;
    }
    return true;
}
} // namespace vl::art
