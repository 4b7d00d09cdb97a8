/*
 * Draws the library page and answers the mouse on it. A refresh copies the processor's state into
 * members, painting draws from those copies and records each clickable area in `items`, and
 * hovering and pressing look the pointer up in that list, so they respond to what was last
 * painted. A press either runs the item's action on the processor or opens a menu whose answer
 * comes later; both then refresh and repaint. Preset names come from a scan that is requested here
 * and collected by whichever refresh first sees a new scan count.
 */
#include "ui/ScreenLibrary.h"

#include "analysis/ChainSettings.h"
#include "analysis/GenreTables.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
// Time between preset scans while the page is being refreshed; a user action resets the timer and
// brings the next one forward.
constexpr juce::uint32 kRescanMs = 1000;
// Smaller trims would round to 0.0 or 0.1 at one decimal, so the general explanation is shown
// instead of a number.
constexpr float kTrimShownDb = 0.05f;

// What the system calls its file browser and its bin.
#if JUCE_WINDOWS
const char* const kFileBrowser = "Explorer";
const char* const kBin = "Recycle Bin";
#elif JUCE_MAC
const char* const kFileBrowser = "Finder";
const char* const kBin = "Trash";
#else
// Worded to fit after "in" in the folder help text.
const char* const kFileBrowser = "the file manager";
const char* const kBin = "Trash";
#endif

// Two columns filled row by row: recipe 3 is in column 1 of row 1, at x = 329, y = 116.
juce::Rectangle<float> recipeCell (int recipe)
{
    return { 14.0f + 315.0f * (float) (recipe % 2), 52.0f + 64.0f * (float) (recipe / 2), 301.0f, 58.0f };
}

// Slot 3 spans y 158 to 190, just above the note at 196, so a fifth row would run into it.
juce::Rectangle<float> snapshotRow (int slot)
{
    return { 674.0f, 50.0f + 36.0f * (float) slot, 216.0f, 32.0f };
}

// Takes the row on show, not the position in the preset list. The sixth row ends at 412 and the
// scroll note starts at 416, so there is no room for a seventh.
juce::Rectangle<float> presetRow (int row)
{
    return { 674.0f, 282.0f + 22.0f * (float) row, 216.0f, 20.0f };
}

// Only the plus is added by hand, since the number brings its own minus; zero counts as positive.
juce::String signedOneDecimal (float db)
{
    return (db >= 0.0f ? "+" : "") + juce::String (db, 1);
}
} // namespace

// Both are held by reference and must outlive the page.
LibraryPage::LibraryPage (VorlaneProcessor& p, juce::Component& screen) : processor (p), owner (screen) {}

LibraryPage::~LibraryPage() = default;

// For use after a click or a menu choice, when no view from the tick is at hand.
void LibraryPage::refresh()
{
    refresh (processor.getEditorView());
}

// Until the next refresh, painting, help texts and actions share these copies, so a press acts on
// the state the user was shown. Some values come from the view and the rest straight from the
// processor.
void LibraryPage::refresh (const EditorView& view)
{
    recipes = view.settings.recipes;
    analysisValid = processor.hasAnalysis();
    basisValid = view.basisValid;
    fitLabel = view.fitLabel;
    presetName = view.presetName;
    snapshots = view.snapshots;
    activeSnapshot = processor.getActiveSnapshot();
    trimDb = processor.getSnapshotTrimDb();

    const auto now = juce::Time::getMillisecondCounter();
    // Zero means "ask now". The unsigned subtraction stays right when the millisecond counter
    // wraps round to 0.
    if (scanAskedAt == 0 || now - scanAskedAt > kRescanMs)
    {
        processor.requestPresetScan();
        // At least 1, so that a request made when the counter reads 0 is not taken for "ask now".
        scanAskedAt = std::max<juce::uint32> (now, 1);
    }
    // The list is replaced only when the scan count has changed, so a refresh without news leaves
    // the names and the scroll position alone.
    if (auto listing = processor.getScannedPresets(); listing.scans != scansTaken)
    {
        scansTaken = listing.scans;
        presets = std::move (listing.names);
        // A shorter list may leave the old offset past its end; this pulls it back to the last
        // full page.
        scrollTo (presetScroll);
    }
}

void LibraryPage::scrollTo (int first)
{
    // The inner maximum gives a limit of 0 when all presets fit, so a short list cannot scroll.
    presetScroll = juce::jlimit (0, std::max (presets.size() - kVisiblePresets, 0), first);
}

// Draws a button and, only if it is enabled, records it as clickable; a disabled one therefore
// gets no press, pointing hand or help text of its own.
void LibraryPage::button (const ScreenPainter& p, const juce::String& label, juce::Rectangle<float> area, bool enabled,
                          Kind kind)
{
    // The kind alone identifies a button, as each kind is used for one button with index 0.
    // `hovered` can still name a button that has since been disabled, hence the first test.
    const bool lit = enabled && hovered.kind == kind;
    p.g.setColour (lit ? palette::amber.withAlpha ((juce::uint8) 36) : palette::gridMinor);
    p.g.fillRoundedRectangle (area, 3.0f);
    // A disabled button keeps a readable label (4:1 on its fill) under a dim outline.
    const auto colour = lit ? palette::amber : enabled ? palette::pale.withAlpha ((juce::uint8) 178) : palette::grey;
    p.g.setColour (enabled ? colour : palette::gridMajor);
    p.g.drawRoundedRectangle (area, 3.0f, 1.0f);
    p.tracked (label, area, uiBoldFont (9.6f), colour, 0.1f, juce::Justification::centred);
    if (enabled)
        items.push_back ({ area, kind, 0 });
}

// Needs a refresh beforehand for current contents. It also rebuilds the hit areas, so anything
// drawn as clickable must be added to `items` here.
void LibraryPage::paint (const ScreenPainter& p)
{
    auto& g = p.g;
    const auto isHovered = [this] (int kind, int index) { return hovered.kind == kind && hovered.index == index; };
    // Without this, areas from earlier paints would pile up and rows that are gone would still
    // take clicks.
    items.clear();

    p.header ("PRESETS", basisValid ? "from " + fitLabel : analysisValid ? "built by LISTEN" : "not listened yet");
    const auto sectionFont = uiBoldFont (10.0f);
    p.tracked ("RECIPES", { 14.0f, 30.0f, 200.0f, 14.0f }, sectionFont, palette::grey, 0.12f);
    p.text ("stack them: LISTEN builds with them", { 84.0f, 30.0f, 300.0f, 14.0f }, uiFont (10.0f), palette::grey);

    for (int o = 0; o < kNumRecipes; ++o)
    {
        const auto cell = recipeCell (o);
        // One bit per recipe: a value of 5 (binary 101) ticks recipes 0 and 2.
        const bool on = (recipes >> o) & 1;
        if (isHovered (recipeItem, o))
        {
            g.setColour (palette::amber.withAlpha (0.08f));
            g.fillRoundedRectangle (cell, 3.0f);
        }
        g.setColour (on ? palette::amber : palette::grey);
        g.drawRect (juce::Rectangle<float> (cell.getX() + 4.0f, cell.getY() + 5.0f, 12.0f, 12.0f), 1.2f);
        if (on)
            g.fillRect (juce::Rectangle<float> (cell.getX() + 7.0f, cell.getY() + 8.0f, 6.0f, 6.0f));
        p.tracked (recipeName (o).toUpperCase(), { cell.getX() + 24.0f, cell.getY() + 2.0f, 277.0f, 17.0f },
                   uiBoldFont (11.2f), on ? palette::amber : palette::pale, 0.06f);
        p.paragraph (recipeDescription (o), { cell.getX() + 24.0f, cell.getY() + 19.0f, 275.0f, 38.0f }, uiFont (10.0f),
                     palette::pale.withAlpha (on ? 0.85f : 0.6f), 3);
        // The whole cell is clickable, not only its tick box.
        items.push_back ({ cell, recipeItem, o });
    }
    p.paragraph ("Recipes decide which modules LISTEN may use and how far each may move; the genre or reference still "
                 "decides where the tone goes. KEEP DYNAMICS and LOUD AND DENSE exclude each other. Changing a recipe "
                 "rebuilds the chain from the last listen.",
                 { 14.0f, 316.0f, 616.0f, 44.0f }, uiFont (10.2f), palette::grey, 3);

    p.tracked ("FIT", { 14.0f, 372.0f, 200.0f, 14.0f }, sectionFont, palette::grey, 0.12f);
    button (p, "FIT TO THE LAST LISTEN", { 14.0f, 392.0f, 190.0f, 24.0f }, analysisValid, fitItem);
    p.paragraph ("Keeps " + fitLabel + ": modules, order and character. Solves EQ corrections, thresholds and output "
                 "for this track. LISTEN offers the same each time you press it.",
                 { 218.0f, 388.0f, 412.0f, 34.0f }, uiFont (10.2f), palette::pale.withAlpha (0.75f), 2);
    button (p, "DEFAULT ORDER", { 14.0f, 436.0f, 190.0f, 24.0f }, true, defaultOrderItem);

    p.tracked ("SNAPSHOTS", { 674.0f, 30.0f, 216.0f, 14.0f }, sectionFont, palette::grey, 0.12f);
    for (int i = 0; i < (int) snapshots.size(); ++i)
    {
        const auto row = snapshotRow (i);
        const auto& slot = snapshots[(size_t) i];
        const bool playing = i == activeSnapshot;
        if (playing || isHovered (snapshotItem, i))
        {
            g.setColour (palette::amber.withAlpha (playing ? 0.12f : 0.07f));
            g.fillRoundedRectangle (row, 3.0f);
        }
        const auto outline = playing ? palette::amber : slot.used ? palette::pale : palette::grey;
        g.setColour (outline);
        g.drawRoundedRectangle (row, 3.0f, 1.0f);
        p.text (juce::String::charToString ((juce::juce_wchar) ('A' + i)), { 678.0f, row.getY(), 18.0f, 32.0f },
                uiBoldFont (13.0f), outline, juce::Justification::centred);
        const auto small = uiFont (9.8f);
        if (slot.used)
        {
            // drawLegible is given no font or colour, so both are set on the graphics context
            // first.
            g.setFont (small);
            g.setColour (palette::pale.withAlpha (0.85f));
            drawLegible (g, slot.label, { 700.0f, row.getY() + 2.0f, 188.0f, 14.0f }, juce::Justification::centredLeft, true);
            // The level is shown only once it has been measured; until then a text says so.
            p.text (slot.matchMeasured ? "chain " + signedOneDecimal (slot.matchDb) + " dB" : "level measured once it plays",
                    { 700.0f, row.getY() + 16.0f, 188.0f, 13.0f }, small, palette::grey);
        }
        else
        {
            p.text ("empty: click to store", { 700.0f, row.getY(), 188.0f, 32.0f }, small, palette::grey);
        }
        items.push_back ({ row, snapshotItem, i });
    }
    p.paragraph (std::abs (trimDb) > kTrimShownDb
                     ? "Playing at the first snapshot's loudness: " + signedOneDecimal (trimDb) + " dB (monitoring only)."
                     : "Snapshots play at the first one's loudness, so you compare sound, not level. Monitoring only.",
                 { 674.0f, 196.0f, 216.0f, 28.0f }, uiFont (9.8f), palette::grey, 2);

    p.tracked ("YOUR PRESETS", { 674.0f, 234.0f, 216.0f, 14.0f }, sectionFont, palette::grey, 0.12f);
    button (p, "SAVE AS", { 674.0f, 252.0f, 104.0f, 22.0f }, true, saveAsItem);
    button (p, "FOLDER", { 786.0f, 252.0f, 104.0f, 22.0f }, true, folderItem);

    if (presets.isEmpty())
        p.paragraph ("None yet. SAVE AS keeps the whole chain as a file you can load into any session.",
                     { 674.0f, 282.0f, 216.0f, 40.0f }, uiFont (9.8f), palette::grey, 3);
    // Stops at the last visible row or at the end of the list, whichever comes first.
    for (int k = 0; k < kVisiblePresets && presetScroll + k < presets.size(); ++k)
    {
        const int position = presetScroll + k;
        const auto row = presetRow (k);
        // The loaded preset is recognised by name alone, so the highlight follows the name through
        // a rescan.
        const bool loaded = presets[position] == presetName;
        if (loaded || isHovered (presetItem, position))
        {
            g.setColour (palette::amber.withAlpha (loaded ? 0.12f : 0.07f));
            g.fillRoundedRectangle (row, 3.0f);
        }
        g.setFont (uiFont (10.4f));
        g.setColour (loaded ? palette::amber : palette::pale.withAlpha ((juce::uint8) 217));
        drawLegible (g, presets[position], { 682.0f, row.getY(), 208.0f, 20.0f }, juce::Justification::centredLeft, true);
        // Stores the position in the whole list, so hovering and actions can index `presets`
        // without knowing the scroll offset.
        items.push_back ({ row, presetItem, position });
    }
    if (presets.size() > kVisiblePresets)
        p.text (juce::String (presetScroll + 1) + "-" + juce::String (std::min (presetScroll + kVisiblePresets, presets.size()))
                    + " of " + juce::String (presets.size()) + ", scroll for more",
                { 674.0f, 416.0f, 216.0f, 12.0f }, monoFont (9.0f), palette::grey);
}

// Returns an index into `items`, or -1 if nothing is hit. With `last` the item painted last wins,
// otherwise the first; the answers differ only where areas overlap.
int LibraryPage::itemAt (juce::Point<float> position, bool last) const
{
    int found = -1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].area.contains (position))
        {
            found = (int) i;
            if (! last)
                break;
        }
    return found;
}

void LibraryPage::mouseMove (juce::Point<float> position)
{
    const int found = itemAt (position, true);
    // An empty Item, whose kind is 0, stands for "nothing hovered".
    const Item now = found >= 0 ? items[(size_t) found] : Item {};
    // Repaints only when the hovered item changes, not on each pointer movement. The help text
    // below is sent every time, and the receiver has to drop repeats.
    if (now.kind != hovered.kind || now.index != hovered.index)
    {
        hovered = now;
        owner.repaint();
    }
    owner.setMouseCursor (found >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (! onHelp)
        return;
    if (found < 0)
    {
        onHelp ("PRESETS", "Recipes steer LISTEN; snapshots and presets recall a whole chain.");
        return;
    }
    const auto& item = items[(size_t) found];
    switch (item.kind)
    {
        case recipeItem:
            onHelp (recipeName (item.index).toUpperCase(), recipeDescription (item.index));
            break;
        case snapshotItem:
            onHelp ("SNAPSHOT " + juce::String::charToString ((juce::juce_wchar) ('A' + item.index)),
                    snapshots[(size_t) item.index].used
                        ? "Click to recall it. Right-click to store the current settings here, or to clear it."
                        : "Empty: click to store the current settings here.");
            break;
        case fitItem:
            onHelp ("FIT", "Keeps " + fitLabel + " (modules, order, character) and solves its EQ corrections, thresholds "
                           "and output for the recording LISTEN already heard.");
            break;
        case saveAsItem:
            onHelp ("SAVE AS", "Saves the whole chain as a preset file: settings, order, genre, style, intensity and recipes.");
            break;
        case folderItem:
            onHelp ("FOLDER", "Opens the preset folder in " + juce::String (kFileBrowser) + ": "
                                  + processor.presetFolder().getFullPathName());
            break;
        case presetItem:
            onHelp ("PRESET", "Click to load it: it replaces everything until you LISTEN again, which then offers to fit "
                              "it. Right-click to move it to the " + juce::String (kBin) + ".");
            break;
        // Serves the default order button, which has no case of its own. A new kind of item would
        // show this text until it got one.
        default:
            onHelp ("DEFAULT ORDER", "Puts the modules back in the default order.");
            break;
    }
}

void LibraryPage::mouseExit()
{
    // The repaint request only marks the area for later, so clearing `hovered` afterwards is still
    // in time for the paint.
    if (hovered.kind != 0)
        owner.repaint();
    hovered = {};
}

// The ids 1 and 2 are what applyMenuResult reads, so the two methods must agree. "Clear" is greyed
// out for an empty slot.
juce::PopupMenu LibraryPage::menuFor (const Item& item) const
{
    juce::PopupMenu menu;
    if (item.kind == snapshotItem)
    {
        menu.addItem (1, "Store the current settings here");
        menu.addItem (2, "Clear", snapshots[(size_t) item.index].used);
    }
    else if (item.kind == presetItem)
    {
        menu.addItem (1, "Move \"" + presets[item.index] + "\" to the " + kBin);
    }
    return menu;
}

// The preset is passed by name because a scan may have replaced the list while the menu was open,
// and its index could then mean another file.
void LibraryPage::applyMenuResult (const Item& item, const juce::String& preset, int result)
{
    if (item.kind == snapshotItem && result == 1)
        processor.storeSnapshot (item.index);
    else if (item.kind == snapshotItem && result == 2)
        processor.clearSnapshot (item.index);
    else if (item.kind == presetItem && result == 1)
        processor.deletePreset (preset);
    else
        return;
    // Makes the refresh on the next line ask for a scan at once, so a removed preset need not wait
    // out the rescan interval.
    scanAskedAt = 0;
    refresh();
    owner.repaint();
}

void LibraryPage::mouseDown (juce::Point<float> position, bool rightButton)
{
    const int found = itemAt (position, false);
    if (found < 0)
        return;
    // A copy, since a repaint clears `items` and the menu's callback may run after that.
    const Item item = items[(size_t) found];
    // A right-click on any other kind of item acts like a left-click.
    if (rightButton && (item.kind == snapshotItem || item.kind == presetItem))
    {
        // The menu outlives this press: it keeps the screen's safe pointer and the row's name.
        juce::Component::SafePointer<juce::Component> screen (&owner);
        const auto preset = item.kind == presetItem ? presets[item.index] : juce::String();
        menuFor (item).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&owner).withTargetScreenArea (
                                          owner.localAreaToGlobal (item.area.toNearestInt())),
                                      [this, screen, item, preset] (int result)
                                      {
                                          // The page is a member of the screen, so a living screen
                                          // means `this` is still valid. A result of 0 means the
                                          // menu was dismissed without a choice.
                                          if (screen != nullptr && result > 0)
                                              applyMenuResult (item, preset, result);
                                      });
    }
    else
    {
        act (item);
    }
    // Also runs straight after a menu has opened, before anything is chosen; the menu's callback
    // does its own refresh.
    scanAskedAt = 0;
    refresh();
    owner.repaint();
}

void LibraryPage::act (const Item& item)
{
    switch (item.kind)
    {
        case recipeItem:
            // Toggles: with recipes = 5, a click on recipe 1 finds its bit clear and turns it on,
            // while a click on recipe 2 turns it off.
            processor.setRecipe (item.index, ((recipes >> item.index) & 1) == 0);
            break;
        case snapshotItem:
            // One click has two meanings: a filled slot is recalled, an empty one is filled, so a
            // plain click never overwrites a stored snapshot shown as used.
            if (snapshots[(size_t) item.index].used)
                processor.recallSnapshot (item.index);
            else
                processor.storeSnapshot (item.index);
            break;
        case fitItem:
            // Checked again because the button was recorded at the last paint, and a refresh since
            // then may have changed the flag.
            if (analysisValid)
                processor.fitToLastListen();
            break;
        case saveAsItem:
            // Calling an empty std::function throws, so the button does nothing until a callback
            // is set.
            if (onSavePreset)
                onSavePreset();
            break;
        case folderItem:
            openFolder();
            break;
        case presetItem:
            processor.loadPreset (presets[item.index]);
            break;
        case defaultOrderItem:
            processor.requestChainOrder (defaultChainOrder());
            break;
        default:
            break;
    }
}

void LibraryPage::mouseWheel (float deltaY)
{
    if (deltaY == 0.0f)
        return;
    // One row per wheel event whatever its size: a negative delta moves down the list, a positive
    // one up. scrollTo stops it at both ends.
    scrollTo (presetScroll + (deltaY < 0.0f ? 1 : -1));
    owner.repaint();
}

void LibraryPage::openFolder()
{
    const auto folder = processor.presetFolder();
    // The folder is created on first use; if that fails, nothing is opened and no message appears.
    if (! folder.isDirectory() && ! folder.createDirectory())
        return;
#if JUCE_LINUX || JUCE_BSD
    // JUCE's revealToUser hands the path to /bin/sh inside a command line, where a
    // "$(...)" in a folder name would run; xdg-open gets it as its own argument.
    if (folderBrowser != nullptr)
        folderBrowser->isRunning(); // reaps the last one if it has finished
    // Kept in a member rather than a local so the next call can reap it. Replacing the object does
    // not end the program it started.
    folderBrowser = std::make_unique<juce::ChildProcess>();
    // The 0 asks for neither output stream, as nothing here reads what the program prints.
    folderBrowser->start (juce::StringArray { "xdg-open", folder.getFullPathName() }, 0);
#else
    folder.startAsProcess(); // Explorer or Finder, given the path itself
#endif
}

} // namespace vl::ui
