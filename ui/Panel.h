#pragma once

#include "core/ChainOrder.h"
#include "ui/ChainStrip.h"
#include "ui/ChoiceWindow.h"
#include "ui/FilmKnob.h"
#include "ui/Key.h"
#include "ui/Lamp.h"
#include "ui/LcdDisplays.h"
#include "ui/PageModel.h"
#include "ui/Screen.h"
#include "ui/Toggle.h"

#include <array>
#include <memory>
#include <vector>

class VorlaneProcessor;

namespace vl::ui
{

// The 1280 x 800 face: every control at its place, bound to a parameter or to a
// processor operation; the page model for the eight assignable knobs; the help
// window's routing; a 33 ms refresh that repaints only what changed. Closing it
// switches every listening aid off. Message thread only.
//
// Every child carries a component ID (its help id, or e.g. "snap2", "band3",
// "module4", "strip0", "lampHEARD") so tools and tests can find it.
class Panel : public juce::Component, private juce::Timer
{
public:
    explicit Panel (VorlaneProcessor& processor);
    ~Panel() override;

    // -1 overview, 0-8 the module of that index, 99 the library.
    void setPage (int page);
    int getPage() const noexcept { return page; }
    // The band of the current module page (ignored elsewhere).
    void selectBand (int band);
    int getSelectedBand (int modulePage) const;
    // Binds the assignable knobs, page windows and band keys to the page and band.
    void assignControls();

    void showHelp (const juce::String& title, const juce::String& subtitle, const juce::String& text);
    void showIdleHelp();
    // Asks for a name, then saves the whole chain as a preset under it.
    void openSaveDialog();
    // Saves under `name` (trimmed; nothing for an empty name) and says where, or that it failed.
    void savePresetAs (const juce::String& name);

    // The 33 ms refresh; public for callers without a running timer.
    void refresh();

    void paint (juce::Graphics& g) override;

private:
    enum SingleKey { listenKey, refKey, compareKey, trimKey, overviewKey, presetsKey, storeKey, kSingleKeyCount };
    enum LampIndex { powerLamp, heardLamp, matchLamp };

    void timerCallback() override { refresh(); }

    void buildControls();
    void buildWindows();
    void buildKeys();
    void buildChain();
    ChoiceWindow& addWindow (ChoiceWindow& window, const char* id);
    void setUpKey (Key& key, const juce::String& id, const juce::String& imageSet, juce::Rectangle<float> bounds);
    void showWidgetHelp (ParamWidget& widget);
    void showKeyHelp (const juce::String& title, const juce::String& helpId);

    // Actions (PanelActions.cpp).
    void pressListen();
    void showListenChoice();
    void pressLearnRef();
    void pressSnapshot (int slot, const juce::ModifierKeys& mods);
    void pressBand (int key);
    void pressModule (int row);
    void clickStrip (int row);
    void dragStrip (int row, float dy);
    void dropStrip (int row, float dy);
    void setMode (int index);
    void setTarget (int index);
    void switchAidsOff();

    // Refresh steps (PanelRefresh.cpp).
    void refreshStrips (const ParamSet& params, const ChainOrder& order);
    void refreshListen (bool blinkOn);
    void refreshMonitoring (bool blinkOn, const std::array<SnapshotSlot, kNumSnapshots>& snapshots);
    void refreshBandKeys();
    void refreshScribbles();
    void refreshChoices (const EditorView& view);

    VorlaneProcessor& processor;
    juce::Image face;
    juce::Image backdrop; // face and lettering at the display's pixel scale, composed on first paint
    float backdropScale = 0.0f;

    std::vector<std::unique_ptr<ParamWidget>> widgets;
    std::array<FilmKnob*, kAssignableKnobs> assignable {};
    Toggle* modeToggle = nullptr;
    Toggle* intensityToggle = nullptr;

    ChoiceWindow genre, style, target, bandSolo, winA, winB;
    HelpWindow help;
    LcdText status, match;
    std::array<Scribble, kAssignableKnobs> scribbles;
    Screen screen;

    std::array<Key, kSingleKeyCount> keys;
    std::array<Key, 4> snapshotKeys;
    std::array<Key, 4> monitorKeys; // MONO, SIDE, SMALL, LOUD
    std::array<Key, 7> bandKeys;
    std::array<Key, kNumModules> moduleKeys;
    std::vector<std::unique_ptr<ChainStrip>> strips;
    std::array<Lamp, 3> lamps;

    int page = kOverviewPage;
    std::array<int, kNumModules> selectedBand {};
    bool storeArmed = false;
    juce::uint32 listenPressTime = 0;
    struct LastShown
    {
        int mode = -1, intensity = -1, genre = -1, style = -1, useRef = -1, bandSolo = -1;
    } lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};

} // namespace vl::ui
