#pragma once

#include "plugin/EditorView.h"
#include "ui/ScreenPainter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class VorlaneProcessor;

namespace vl::ui
{

// The screen's PRESETS page (99): the recipes LISTEN builds with, fitting the
// chain to the last listen, the default order, the four snapshots and the
// preset files. Draws from copies refreshed by the screen's tick; the item list
// of the last paint takes the pointer. Message thread.
class LibraryPage
{
public:
    enum Kind
    {
        recipeItem = 1,
        snapshotItem = 2,
        fitItem = 3,
        saveAsItem = 4,
        folderItem = 5,
        presetItem = 6,
        defaultOrderItem = 7
    };

    struct Item
    {
        juce::Rectangle<float> area;
        int kind = 0, index = 0;
    };

    static constexpr int kVisiblePresets = 6;

    // owner: the screen, for its help and save callbacks, menus and repaints.
    LibraryPage (VorlaneProcessor& processor, juce::Component& owner);
    ~LibraryPage();

    std::function<void (const juce::String& title, const juce::String& text)> onHelp;
    std::function<void()> onSavePreset;

    // Copies what the page shows from `view` (or a view of its own); asks for a
    // rescan of the preset folder when the list is stale or a second old, and
    // takes the lister's list once a scan has finished.
    void refresh (const EditorView& view);
    void refresh();
    void paint (const ScreenPainter& painter);

    void mouseMove (juce::Point<float> position);
    void mouseExit();
    // The first item under the press acts (right button: its menu, if it has one).
    void mouseDown (juce::Point<float> position, bool rightButton);
    void mouseWheel (float deltaY);

    // The right-click menu of a snapshot (store, clear) or preset (to the bin) and
    // what its result does; `preset` is the name the preset row showed.
    juce::PopupMenu menuFor (const Item& item) const;
    void applyMenuResult (const Item& item, const juce::String& preset, int result);

    const std::vector<Item>& getItems() const noexcept { return items; }
    int getPresetScroll() const noexcept { return presetScroll; }

private:
    int itemAt (juce::Point<float> position, bool last) const;
    void act (const Item& item);
    void scrollTo (int first);
    void openFolder();
    void button (const ScreenPainter& p, const juce::String& label, juce::Rectangle<float> area, bool enabled, Kind kind);

    VorlaneProcessor& processor;
    juce::Component& owner;

    // Copies from the processor.
    int recipes = 0;
    bool analysisValid = false, basisValid = false;
    juce::String fitLabel, presetName;
    std::array<SnapshotSlot, kNumSnapshots> snapshots;
    int activeSnapshot = -1;
    float trimDb = 0.0f;

    juce::StringArray presets;
    int presetScroll = 0;
    juce::uint32 scanAskedAt = 0; // 0: stale
    juce::uint32 scansTaken = 0;  // the lister's scan count last taken

    std::vector<Item> items; // of the last paint, in drawing order
    Item hovered;            // kind 0: none
    std::unique_ptr<juce::ChildProcess> folderBrowser; // kept so the finished process is reaped
};

} // namespace vl::ui
