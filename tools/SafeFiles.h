#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writing the tool's outputs without ever leaving a broken file or losing an input.
namespace vl::cli
{

// A file written under a hidden temporary name beside `target` and renamed
// over it by commit(): until then the target stays as it was, and a pending
// file that is never committed is deleted with this object.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& target);

    const juce::File& getTarget() const noexcept { return target; }
    juce::File getTemporary() const { return temporary.getFile(); }
    // Replaces the target with the temporary file. False with a reason.
    bool commit (juce::String& error);

private:
    juce::File target;
    juce::TemporaryFile temporary;
};

// Where `target` can be written: its folder exists and it is not a folder. False with a reason.
bool canWrite (const juce::File& target, juce::String& error);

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
