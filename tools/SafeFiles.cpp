#include "tools/SafeFiles.h"

namespace vl::cli
{

bool writeAtomically (const juce::File& target, juce::String& error,
                      const std::function<juce::String (const juce::File& temporary)>& write)
{
    if (! target.getParentDirectory().isDirectory())
    {
        error = "cannot write " + target.getFullPathName() + ": no such folder";
        return false;
    }
    if (target.isDirectory())
    {
        error = "cannot write " + target.getFullPathName() + ": it is a folder";
        return false;
    }

    // Deletes the temporary file on every way out that did not rename it.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    if (const auto reason = write (temporary.getFile()); reason.isNotEmpty())
    {
        error = reason;
        return false;
    }
    if (! temporary.getFile().existsAsFile() || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

bool makeFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent != folder && ! makeFolder (parent))
        return false;
    // Its parent is there, so this is one mkdir: it fails on a folder made since the check.
    return folder.createDirectory().wasOk() || folder.isDirectory();
}

bool isSameFile (const juce::File& input, const juce::File& output)
{
    if (input == output)
        return true;
    // Reached through a link to the file or to a folder on its path: the same
    // file on disk (inode or Windows file index). Size and time guard against
    // equal numbers on different drives.
    const auto id = input.getFileIdentifier();
    return id != 0 && input.existsAsFile() && output.existsAsFile() && id == output.getFileIdentifier()
           && input.getSize() == output.getSize() && input.getLastModificationTime() == output.getLastModificationTime();
}

} // namespace vl::cli
