#include "ui/Images.h"

#include "ArtworkData.h"

namespace vl::ui
{
bool hasResource (const juce::String& resourceName)
{
    // getNamedResource matches a hash of the name only; compare the names themselves.
    for (int i = 0; i < ArtworkData::namedResourceListSize; ++i)
        if (resourceName == ArtworkData::namedResourceList[i])
            return true;
    return false;
}

juce::Image loadImage (const juce::String& baseName)
{
    const juce::String name = baseName + "_png";
    if (! hasResource (name))
        return {};
    int size = 0;
    const char* data = ArtworkData::getNamedResource (name.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}
} // namespace vl::ui
