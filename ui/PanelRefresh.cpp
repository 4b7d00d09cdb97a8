// The panel's 33 ms refresh: lamps, lit keys, LCD texts, knob labels and chain
// strips follow the processor. Every step repaints only what changed.
#include "ui/Panel.h"

#include "core/ParamTable.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/Modules.h"
#include "ui/Palette.h"
#include "ui/StripSummary.h"

namespace vl::ui
{

namespace
{
// Half a blink period: lit for 400 ms, then dark for 400 ms, about twelve refreshes each.
constexpr juce::uint32 kBlinkMs = 400;
constexpr juce::uint32 kWaitingAfterMs = 800; // a capture with no signal this long after the press says "waiting"
constexpr int kScribbleNameLength = 12;

// The table's caption wins. A parameter with no row, or with an empty caption, falls back to its
// own name, cut to 12 characters and put in capitals.
juce::String shortLabel (const juce::RangedAudioParameter& parameter)
{
    if (const auto* row = findParameterRow (parameter.getParameterID().toStdString()); row != nullptr && *row->caption != '\0')
        return row->caption;
    return parameter.getName (kScribbleNameLength).toUpperCase();
}
} // namespace

void Panel::refresh()
{
    // One read of the parameters and of the locked state serves the whole tick.
    const auto view = processor.getEditorView();
    screen.tick (view);

    refreshStrips (view.params, processor.getChainOrder());
    // The phase comes from the clock, not from a tick count, so a late tick does not slow the
    // blink. At 1000 ms the quotient is 2, even, so lit; at 1300 ms it is 3, so dark. Everything
    // that blinks gets this one value and stays in step.
    const bool blinkOn = (juce::Time::getMillisecondCounter() / kBlinkMs) % 2 == 0;
    refreshListen (blinkOn);
    refreshMonitoring (blinkOn, view.snapshots);
    refreshBandKeys();
    refreshScribbles();
    refreshChoices (view);
}

void Panel::refreshStrips (const ParamSet& params, const ChainOrder& order)
{
    for (int r = 0; r < kNumModules; ++r)
    {
        // r is a place in the chain and module is what now sits there. Strips and keys are indexed
        // by place, so a reorder changes what they show, not which object shows it.
        const int module = order[(size_t) r];
        strips[(size_t) r]->show ({ module, moduleRuns (module, params), module == page,
                                    stripSummary (module, processor.getModuleReadout (module), params) });

        auto& key = moduleKeys[(size_t) r];
        key.setLit (moduleSwitchedOn (module, params));
        if (const auto title = moduleName (module) + " on"; key.getTitle() != title)
            key.setTitle (title);
    }
}

void Panel::refreshListen (bool blinkOn)
{
    const int state = processor.getCaptureState();
    const bool capturing = state == VorlaneProcessor::kCapturing;
    const bool working = state == VorlaneProcessor::kAnalysing || state == VorlaneProcessor::kBuilding;
    const bool learning = processor.isLearningReference();
    const bool analysed = processor.hasAnalysis();

    // An ordinary capture blinks the listen key and a reference capture blinks the reference key,
    // never both. Analysing and building hold the listen key steadily lit.
    keys[listenKey].setLit (capturing ? (! learning && blinkOn) : working);
    keys[refKey].setLit (capturing && learning && blinkOn);
    // Brightness by state: 1.0 and 0.25 in turn while capturing, a steady 1.0 while working, 0.35
    // when idle with an analysis held, and dark with none.
    lamps[heardLamp].setBrightness (capturing ? (blinkOn ? 1.0f : 0.25f) : working ? 1.0f : analysed ? 0.35f : 0.0f);

    if (capturing)
    {
        const double seconds = processor.getCapturedSeconds();
        // Both conditions must hold: 0.04 s captured 900 ms after the press says "waiting", but at
        // 500 ms it still shows the seconds.
        const bool waiting = seconds < 0.05 && juce::Time::getMillisecondCounter() - listenPressTime > kWaitingAfterMs;
        status.setText (waiting ? juce::String ("waiting") : juce::String (seconds, 1) + " / 20 s", palette::amber);
    }
    else if (working)
    {
        status.setText (state == VorlaneProcessor::kAnalysing ? "analysing" : "building", palette::amber);
    }
    else
    {
        // An analysis without its kept audio reads "saved"; with the audio it reads "ready".
        status.setText (! analysed ? "--" : processor.hasKeptAudio() ? "ready" : "saved", palette::pale);
    }
}

void Panel::refreshMonitoring (bool blinkOn, const std::array<SnapshotSlot, kNumSnapshots>& snapshots)
{
    const bool comparing = processor.isCompareOn();
    keys[compareKey].setLit (comparing);
    lamps[matchLamp].setBrightness (comparing ? 1.0f : 0.0f);
    const float matchDb = processor.getCompareMatchDb();
    // Zero counts as positive and reads "+0.0 dB"; a negative number brings its own minus sign.
    match.setText ((matchDb >= 0.0f ? "+" : "") + juce::String (matchDb, 1) + " dB", comparing ? palette::amber : palette::pale);

    monitorKeys[0].setLit (processor.isMonoOn());
    monitorKeys[1].setLit (processor.isSideOn());
    monitorKeys[2].setLit (processor.isSmallOn());
    monitorKeys[3].setLit (processor.isLoudOn());
    // The last drawn value is stored along with the repaint; without that, every tick would
    // repaint.
    if (const int solo = processor.getBandSolo(); solo != lastShown.bandSolo)
    {
        lastShown.bandSolo = solo;
        bandSolo.repaint();
    }

    keys[overviewKey].setLit (page < 0);
    keys[presetsKey].setLit (page == kLibraryPage);

    const int active = processor.getActiveSnapshot();
    for (int i = 0; i < (int) snapshotKeys.size(); ++i)
    {
        auto& key = snapshotKeys[(size_t) i];
        key.setLit (active == i);
        // A snapshot slot not in use keeps its caption at about 35% opacity (89 of 255).
        key.setCaptionColour (snapshots[(size_t) i].used ? palette::ink : palette::ink.withAlpha (89.0f / 255.0f));
    }
    keys[storeKey].setLit (storeArmed && blinkOn);
}

void Panel::refreshBandKeys()
{
    for (int j = 0; j < (int) bandKeys.size(); ++j)
    {
        auto& key = bandKeys[(size_t) j];
        // The resonance page uses the first key as its delta switch, so no band is marked there.
        if (page == kResonance)
            key.setLit (j == 0 && processor.isDeltaOn());
        else
            key.setLit (key.isVisible() && page >= 0 && page < kNumModules && j == selectedBand[(size_t) page]);
    }
}

void Panel::refreshScribbles()
{
    for (int i = 0; i < kAssignableKnobs; ++i)
    {
        const auto* knob = assignable[(size_t) i];
        // A knob with nothing attached gets two empty lines, which clears the text of its former
        // parameter.
        if (const auto* parameter = knob->getParameter())
            scribbles[(size_t) i].setLines (shortLabel (*parameter), knob->valueText());
        else
            scribbles[(size_t) i].setLines ({}, {});
    }
}

void Panel::refreshChoices (const EditorView& view)
{
    const int mode = view.params.mode;
    if (mode != lastShown.mode)
    {
        lastShown.mode = mode;
        modeToggle->repaint();
    }

    const auto& settings = view.settings;
    if (settings.intensity != lastShown.intensity)
    {
        lastShown.intensity = settings.intensity;
        intensityToggle->repaint();
    }
    // Held as 0 or 1 so it compares directly with the number in lastShown.
    const int useRef = settings.useRef ? 1 : 0;
    // A change in one of the three repaints all three windows, and all three stored values are
    // updated together.
    if (settings.genre != lastShown.genre || settings.style != lastShown.style || useRef != lastShown.useRef)
    {
        lastShown.genre = settings.genre;
        lastShown.style = settings.style;
        lastShown.useRef = useRef;
        genre.repaint();
        style.repaint();
        target.repaint();
    }
}

} // namespace vl::ui
