/*
 * Stores one chain tree per XML file in a preset folder and finds, lists and reads those files.
 * Typed text is first repaired into a usable name; after that, a name is turned into a path by a
 * strict check that refuses instead of repairing. Reading by name and listing share that check, so
 * a listed name is one the loader accepted. Failures come back as an empty File, an invalid tree
 * or false.
 */
#include "plugin/PresetFiles.h"

#include "core/SafeXml.h"
#include "plugin/ChainTree.h"

#include <algorithm>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

namespace vl
{

namespace
{
const juce::Identifier presetType ("VORLANE_PRESET"), versionId ("version"), nameId ("name");
constexpr int kPresetVersion = 1;
const XmlLimits kPresetLimits;

bool isControl (juce::juce_wchar c) noexcept { return c < 32 || c == 127; }

// Windows opens a device, not a file, for these base names with any extension.
bool isReservedDeviceName (const juce::String& name)
{
    // Only the part before the first dot counts, without trailing spaces, so "nul.tar.gz" and "CON
    // .x" are both caught.
    const auto base = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    return base.length() == 4 && (base.startsWith ("COM") || base.startsWith ("LPT"))
           && base.getLastCharacter() >= '1' && base.getLastCharacter() <= '9';
}

// A FIFO or device named like a preset would block whoever opens it.
bool isPlainFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info {};
    // stat() looks at the file without opening it, so the test itself cannot block on a FIFO. It
    // follows links, so a link to a regular file passes.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}

juce::String cutToBytes (const juce::String& text, int maxBytes)
{
    juce::String result;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        // Whole characters are added and then measured, so a multi-byte one is never split: with a
        // limit of 5, three 2-byte letters are cut to two, 4 bytes.
        const auto next = result + juce::String::charToString (*p);
        if ((int) next.getNumBytesAsUTF8() > maxBytes)
            break;
        result = next;
    }
    return result;
}
} // namespace

juce::File presetFolderUnder (const juce::File& documents)
{
    // An empty File means there is no folder; list() and presetFileIn() both accept it and find
    // nothing.
    if (documents == juce::File())
        return {};
    return documents.getChildFile ("Wendmoor").getChildFile ("Vorlane").getChildFile ("Presets");
}

juce::File presetFolderFor (const juce::File& chosen)
{
    if (chosen != juce::File())
        return chosen;
    return presetFolderUnder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

juce::String presetFileName (const juce::String& typedName)
{
    juce::String kept;
    for (auto p = typedName.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isControl (*p) && juce::String ("/\\:*?\"<>|").indexOfChar (*p) < 0)
            kept += juce::String::charToString (*p);

    // Leading dots and tildes go because a dot hides a file on Unix and JUCE reads a leading "~"
    // there as an absolute path. A name such as "..." ends up empty, which presetFileIn() refuses.
    auto name = kept.trim().trimCharactersAtStart (".~").trimCharactersAtEnd (". ");
    if (isReservedDeviceName (name))
        name = "_" + name;
    // The cut can expose a new trailing dot or space, so the end is trimmed again. It comes after
    // the underscore so that the added byte counts towards the limit.
    return cutToBytes (name, kMaxPresetNameBytes).trimCharactersAtEnd (". ").trim();
}

juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    // The separators and the colon are refused because they could lead out of the folder or, on
    // Windows, name a drive or a stream.
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || isReservedDeviceName (name)
        || name.containsAnyOf ("/\\:") || (int) name.getNumBytesAsUTF8() > kMaxPresetNameBytes)
        return {};
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (isControl (*p))
            return {};

    const auto file = folder.getChildFile (name + kPresetExtension);
    // The parent is compared because getChildFile() ignores the folder when it takes the name for
    // an absolute path, as with a leading "~" outside Windows.
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::ValueTree readPresetNamed (const juce::File& folder, const juce::String& name)
{
    const auto file = presetFileIn (folder, name);
    return file == juce::File() ? juce::ValueTree() : readPresetFile (file);
}

juce::StringArray PresetCatalogue::list (const juce::File& folder)
{
    juce::StringArray names;
    std::map<juce::String, Verdict> seen;
    if (folder != juce::File())
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + kPresetExtension,
                                                                juce::File::findFiles))
        {
            const auto& file = entry.getFile();
            const auto name = file.getFileNameWithoutExtension();
            const auto verdict = verdicts.find (file.getFullPathName());
            Verdict now { entry.getFileSize(), entry.getModificationTime(), false };
            // An unchanged size and modification time reuse the earlier verdict, which spares
            // opening and parsing each preset at every listing.
            if (verdict != verdicts.end() && verdict->second.size == now.size && verdict->second.modified == now.modified)
                now.loads = verdict->second.loads;
            else // only the very file the loader opens for this name (".vorlane" stands for ".vorlane.vorlane")
                now.loads = presetFileIn (folder, name) == file && readPresetNamed (folder, name).isValid();
            // Not remembered while it may still change within the file time's resolution.
            if (juce::Time::getCurrentTime() - now.modified > juce::RelativeTime::seconds (2.0))
                seen[file.getFullPathName()] = now;
            if (now.loads)
                names.add (name);
        }
    // Only files met in this scan carry over, so verdicts on deleted or renamed files drop out.
    // One with a modification time in the future is never kept and is read again each time.
    verdicts = std::move (seen);

    // Stable and total, so names that differ only in case keep one order.
    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b) {
        // Natural order compares runs of digits as numbers, so "Mix 2" comes before "Mix 10".
        const int natural = a.compareNatural (b);
        return natural != 0 ? natural < 0 : a.compare (b) < 0;
    });
    return names;
}

juce::StringArray listPresetsIn (const juce::File& folder)
{
    // The temporary catalogue starts without verdicts, so each call reads every candidate file.
    return PresetCatalogue().list (folder);
}

bool writePresetFile (const juce::File& file, const juce::String& name, const juce::ValueTree& chainTree)
{
    juce::ValueTree root (presetType);
    root.setProperty (versionId, kPresetVersion, nullptr);
    root.setProperty (nameId, name.trim(), nullptr);
    // A ValueTree node has a single parent, so appending the caller's tree itself would take it
    // out of the tree it belongs to.
    root.appendChild (chainTree.createCopy(), nullptr);
    const auto xml = root.createXml();
    // JUCE writes a temporary file and then swaps it in, so a failed write leaves an existing
    // preset as it was.
    return xml != nullptr && xml->writeTo (file);
}

juce::ValueTree readPresetFile (const juce::File& file)
{
    // The file type is tested first, before anything opens the file.
    if (! isPlainFile (file) || file.getSize() > (juce::int64) kPresetLimits.maxBytes)
        return {};

    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (! in.openedOk())
        return {};
    // The size check above can be stale; never read more than the limit allows.
    in.readIntoMemoryBlock (bytes, (int) kPresetLimits.maxBytes + 1);
    // The read asks for one byte beyond the limit, so a file of exactly the limit passes while a
    // longer one is rejected, not parsed cut short.
    if (bytes.getSize() > kPresetLimits.maxBytes)
        return {};

    return readPresetText (bytes.getData(), bytes.getSize());
}

juce::ValueTree readPresetText (const void* bytes, std::size_t size)
{
    const auto xml = parseXmlSafely (bytes, size, kPresetLimits);
    if (xml == nullptr || ! xml->hasTagName (presetType.toString()))
        return {};
    // Without a matching child this is an invalid tree, the same answer as for a failed read, so
    // callers need only test isValid().
    return juce::ValueTree::fromXml (*xml).getChildWithName (chaintree::snap);
}

} // namespace vl
