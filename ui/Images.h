#pragma once

#include <juce_graphics/juce_graphics.h>

// The face's embedded images (drawn at twice panel resolution). Message thread.
namespace vl::ui
{
// The cached image of resource baseName + "_png", or an empty image when there is
// none. Decoded once through juce::ImageCache, which drops images nobody holds
// after a few seconds: keep the returned image as a member.
juce::Image loadImage (const juce::String& baseName);

// Whether a resource of exactly this name exists (e.g. "trimkey_lit_png").
bool hasResource (const juce::String& resourceName);
} // namespace vl::ui
