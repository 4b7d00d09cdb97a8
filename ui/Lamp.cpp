/*
 * Paints an indicator from two images and lets the mouse through to whatever lies beneath it.
 */
#include "ui/Lamp.h"

#include "ui/Images.h"

namespace vl::ui
{

Lamp::Lamp() : off (loadImage ("lamp_off")), on (loadImage ("lamp_on"))
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void Lamp::setBrightness (float newBrightness)
{
    newBrightness = juce::jlimit (0.0f, 1.0f, newBrightness);
    // The comparison is with the last accepted value, so a slow drift still gets through once it
    // adds up to 0.001.
    if (std::abs (newBrightness - brightness) < 1.0e-3f)
        return;
    brightness = newBrightness;
    repaint();
}

void Lamp::paint (juce::Graphics& g)
{
    // The artwork is at twice panel resolution: half its pixels, centred.
    const auto centre = getLocalBounds().toFloat().getCentre();
    auto drawCentred = [&] (const juce::Image& image) {
        const auto size = juce::Point<float> ((float) image.getWidth(), (float) image.getHeight()) * 0.5f;
        g.drawImage (image, juce::Rectangle<float> (size.x, size.y).withCentre (centre));
    };
    drawCentred (off);
    if (brightness > 0.0f)
    {
        // The opacity applies only to what is drawn afterwards, so the dark lamp beneath stays at
        // full strength.
        g.setOpacity (brightness);
        drawCentred (on);
    }
}

} // namespace vl::ui
