#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writing the tool's outputs without ever leaving a broken file or losing an input.
namespace vl::cli
{

// Writes through `write` into a hidden temporary file beside `target`, then
// renames it over `target` (an atomic replace): a crash or a failed write
// leaves `target` as it was. `write` returns an empty string on success, else
// the reason. False with a one-line reason on failure.
bool writeAtomically (const juce::File& target, juce::String& error,
                      const std::function<juce::String (const juce::File& temporary)>& write);

// Makes `folder` and any folder on its path that is missing, as `mkdir -p`
// does: one that another process makes at the same moment (batches started
// together on one output folder) counts as made. False if it cannot be made.
bool makeFolder (const juce::File& folder);

// The same file, also through links to it or to a folder on its path: writing
// `output` would replace `input`.
bool isSameFile (const juce::File& input, const juce::File& output);

} // namespace vl::cli
