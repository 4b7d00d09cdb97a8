#pragma once

#include "Artwork.h"

namespace vl::art
{
// Composes the face with every control placed by the face layout and writes
// face-preview-2x.png and face-preview-0.6x.png into `folder`.
bool writePreviews (const std::vector<NamedImage>& artwork, const juce::File& folder);
} // namespace vl::art
