/*
 * Collects the separately drawn pictures into one named list, flattening the two or three images
 * of a key set into single entries.
 */
#include "Artwork.h"

namespace vl::art
{
std::vector<NamedImage> drawArtwork()
{
    std::vector<NamedImage> all;
    all.push_back ({ "face", drawFace() });
    // At two pixels per unit, 60 units fill 120 of 128 pixels, leaving 4 each side for the shadow.
    all.push_back ({ "knobM", drawKnobStrip (128, 60.0f, 36) });
    all.push_back ({ "knobS", drawKnobStrip (100, 46.0f, 30) });
    for (int position = 0; position < 3; ++position)
        all.push_back ({ "toggle_" + juce::String (position), drawToggle (position) });
    all.push_back ({ "lamp_off", drawLamp (false) });
    all.push_back ({ "lamp_on", drawLamp (true) });
    all.push_back ({ "screen_glass", drawScreenGlass() });
    // A name absent from the key table asserts in debug builds and otherwise adds nothing.
    for (const char* set : { "bigkey", "refkey", "cmpkey", "widekey", "storekey", "snapkey", "monkey", "bandkey", "modkey" })
        for (auto& image : drawKeySet (set, true))
            all.push_back (std::move (image));
    for (auto& image : drawKeySet ("trimkey", false))
        all.push_back (std::move (image));
    return all;
}
} // namespace vl::art
