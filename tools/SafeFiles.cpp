#include "tools/SafeFiles.h"

namespace vl::cli
{

PendingFile::PendingFile (const juce::File& t) : target (t), temporary (t, juce::TemporaryFile::useHiddenFile)
{
}

bool PendingFile::commit (juce::String& error)
{
    if (! temporary.getFile().existsAsFile() || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

bool canWrite (const juce::File& target, juce::String& error)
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
    return true;
}

bool writeAtomically (const juce::File& target, juce::String& error,
                      const std::function<juce::String (const juce::File& temporary)>& write)
{
    if (! canWrite (target, error))
        return false;
    PendingFile pending (target);
    if (const auto reason = write (pending.getTemporary()); reason.isNotEmpty())
    {
        error = reason;
        return false;
    }
    return pending.commit (error);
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
