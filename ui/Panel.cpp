// The panel's construction, layout, drawing, page model and help routing.
// What the keys do is PanelActions.cpp; the 33 ms refresh is PanelRefresh.cpp.
#include "ui/Panel.h"

#include "analysis/GenreTables.h"
#include "core/ParamTable.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/FaceLayout.h"
#include "ui/Fonts.h"
#include "ui/HelpTexts.h"
#include "ui/Images.h"
#include "ui/FacePlate.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
constexpr int kRefreshMs = 33;

juce::Rectangle<int> toBounds (const FaceRect& r)
{
    // Position and size are rounded separately, so the right edge can shift: x 10.4 and width 20.4
    // end at 30.8 but become 10 and 20, ending at 30.
    return juce::Rectangle<float> (r.x, r.y, r.w, r.h).toNearestInt();
}

juce::Colour captionColourOf (CaptionColour c) { return c == CaptionColour::cream ? palette::cream : palette::ink; }

juce::StringArray split (const char* bars) { return juce::StringArray::fromTokens (bars, "|", ""); }

const ChoiceWindowRow& windowRow (const char* id)
{
    // Wrapping the row's ID in a String compares characters, not pointers. An unknown ID asserts
    // in debug builds and otherwise yields the first row, so the returned reference is valid
    // either way.
    for (const auto& row : kChoiceWindows)
        if (juce::String (row.id) == id)
            return row;
    jassertfalse;
    return kChoiceWindows[0];
}

// "CHANNEL" -> "Channel": the prefix a page window shows before its value.
juce::String prefixOf (const juce::String& caption)
{
    // Only the first letter stays a capital, so "DYNAMIC EQ" would give "Dynamic eq".
    return caption.substring (0, 1).toUpperCase() + caption.substring (1).toLowerCase();
}
} // namespace

Panel::Panel (VorlaneProcessor& p)
    : processor (p),
      status (kLcdTextHeight, true, juce::Justification::centred),
      match (kLcdTextHeight, true, juce::Justification::centred),
      screen (p)
{
    // Promises JUCE that paint covers the whole area, so nothing behind the panel is drawn.
    setOpaque (true);
    face = loadImage ("face");
    buildWindows();
    buildKeys();
    buildChain();
    buildControls();

    setSize ((int) kFaceWidth, (int) kFaceHeight);
    // Must follow the build calls: setPage ends in assignControls, which uses the knob pointers
    // that buildControls fills in without checking them for null.
    setPage (kOverviewPage);
    showIdleHelp();
    refresh();
    startTimer (kRefreshMs);
}

Panel::~Panel()
{
    // Stops the refresh while the members it reads still exist; the Timer base is destroyed only
    // after them.
    stopTimer();
    switchAidsOff();
}

//==============================================================================
ChoiceWindow& Panel::addWindow (ChoiceWindow& window, const char* id)
{
    const auto& row = windowRow (id);
    window.setComponentID (id);
    // This ID selects the help text. For winA and winB assignControls later replaces it with the
    // parameter's ID, while the component ID above stays fixed for lookups.
    window.setId (id);
    window.setLabel (row.label);
    window.setItems (split (row.items));
    window.setBounds (toBounds (row.bounds));
    window.onHover = [this] (ParamWidget& w) { showWidgetHelp (w); };
    window.onExit = [this] { showIdleHelp(); };
    addAndMakeVisible (window);
    return window;
}

void Panel::buildWindows()
{
    addWindow (genre, "genre").runOn (kNumGenres, [this] { return processor.getChainSettings().genre; },
                                      [this] (int i) { processor.setGenre (i); });
    addWindow (style, "style").runOn (kNumStyles, [this] { return processor.getChainSettings().style; },
                                      [this] (int i) { processor.setStyle (i); });
    // Index 1 means the learned reference. setTarget refuses it until one exists and shows a help
    // message instead, leaving the setting as it was.
    addWindow (target, "target").runOn (2, [this] { return processor.getChainSettings().useRef ? 1 : 0; },
                                        [this] (int i) { setTarget (i); });
    addWindow (bandSolo, "solo").runOn (6, [this] { return processor.getBandSolo(); }, [this] (int i) { processor.setBandSolo (i); });
    // These two get no getter or setter here; assignControls attaches them to the parameters of
    // the current page.
    addWindow (winA, "winA");
    addWindow (winB, "winB");

    help.setComponentID ("help");
    help.setBounds (toBounds (kHelpWindow));
    addAndMakeVisible (help);
    status.setComponentID ("status");
    status.setBounds (toBounds (kStatusText));
    addAndMakeVisible (status);
    match.setComponentID ("match");
    match.setBounds (toBounds (kMatchText));
    addAndMakeVisible (match);
    for (int i = 0; i < kScribbleCount; ++i)
    {
        scribbles[(size_t) i].setComponentID ("scribble" + juce::String (i));
        scribbles[(size_t) i].setBounds (toBounds (scribbleBounds (i)));
        addAndMakeVisible (scribbles[(size_t) i]);
    }

    screen.setComponentID ("screen");
    screen.setBounds (toBounds (kScreen));
    screen.onHelp = [this] (const juce::String& title, const juce::String& text) { showHelp (title, {}, text); };
    screen.onHelpExit = [this] { showIdleHelp(); };
    // Band and page choices made on the screen take the same route as the keys, so the knobs,
    // windows and band keys are rebound with them.
    screen.onSelectBand = [this] (int band) { selectBand (band); };
    screen.onOpenPage = [this] (int newPage) { setPage (newPage); };
    screen.onSavePreset = [this] { openSaveDialog(); };
    addAndMakeVisible (screen);
}

// The setup common to all keys. Caption, press and hover handlers are left to the caller, since
// they differ by group.
void Panel::setUpKey (Key& key, const juce::String& id, const juce::String& imageSet, juce::Rectangle<float> bounds)
{
    key.setComponentID (id);
    key.setImageBase (imageSet);
    key.setBounds (bounds.toNearestInt());
    key.onExit = [this] { showIdleHelp(); };
    addAndMakeVisible (key);
}

void Panel::buildKeys()
{
    auto setUpRow = [this] (Key& key, const KeyRow& row, const juce::String& id) {
        const auto b = keyBounds (row);
        setUpKey (key, id, row.imageSet, { b.x, b.y, b.w, b.h });
        key.setCaption (row.caption, row.captionHeight, captionColourOf (row.captionColour));
        // The handler outlives this call, so it captures its own copies of the title and help ID.
        key.onHover = [this, title = juce::String (row.helpTitle), helpId = juce::String (row.helpId)] { showKeyHelp (title, helpId); };
    };

    // The rows of kSingleKeys must stand in the order of the SingleKey enum, because the press
    // handlers below pick keys by enumerator.
    for (int i = 0; i < kSingleKeyCount; ++i)
        setUpRow (keys[(size_t) i], kSingleKeys[i], kSingleKeys[i].helpId);
    for (int i = 0; i < (int) snapshotKeys.size(); ++i)
    {
        setUpRow (snapshotKeys[(size_t) i], kSnapshotKeys[i], "snap" + juce::String (i));
        snapshotKeys[(size_t) i].onPress = [this, i] (const juce::ModifierKeys& mods) { pressSnapshot (i, mods); };
    }
    for (int i = 0; i < (int) monitorKeys.size(); ++i)
        setUpRow (monitorKeys[(size_t) i], kMonitorKeys[i], kMonitorKeys[i].helpId);

    keys[listenKey].onPress = [this] (const juce::ModifierKeys&) { pressListen(); };
    keys[refKey].onPress = [this] (const juce::ModifierKeys&) { pressLearnRef(); };
    keys[compareKey].onPress = [this] (const juce::ModifierKeys&) { processor.setCompare (! processor.isCompareOn()); };
    keys[trimKey].onPress = [this] (const juce::ModifierKeys& mods) { processor.trimToTarget (mods.isShiftDown()); };
    // MONO and SIDE exclude each other.
    monitorKeys[0].onPress = [this] (const juce::ModifierKeys&) { processor.setMono (! processor.isMonoOn()); processor.setSide (false); };
    monitorKeys[1].onPress = [this] (const juce::ModifierKeys&) { processor.setSide (! processor.isSideOn()); processor.setMono (false); };
    monitorKeys[2].onPress = [this] (const juce::ModifierKeys&) { processor.setSmall (! processor.isSmallOn()); };
    monitorKeys[3].onPress = [this] (const juce::ModifierKeys&) { processor.setLoud (! processor.isLoudOn()); };
    keys[overviewKey].onPress = [this] (const juce::ModifierKeys&) { setPage (kOverviewPage); };
    // A second press leaves the library for the overview, not for the page shown before.
    keys[presetsKey].onPress = [this] (const juce::ModifierKeys&) { setPage (page == kLibraryPage ? kOverviewPage : kLibraryPage); };
    // Only arms or disarms. While armed, a left click on a snapshot key stores even into a used
    // slot, and pressSnapshot then disarms; storing through the right-click menu leaves it armed.
    keys[storeKey].onPress = [this] (const juce::ModifierKeys&) { storeArmed = ! storeArmed; };

    for (int j = 0; j < (int) bandKeys.size(); ++j)
    {
        const auto b = bandKeyBounds (j);
        auto& key = bandKeys[(size_t) j];
        setUpKey (key, "band" + juce::String (j), "bandkey", { b.x, b.y, b.w, b.h });
        // The caption starts blank; assignControls sets the text for each page and hides the keys
        // the page doesn't need.
        key.setCaption ({}, kBandKeyCaptionHeight, palette::ink);
        key.onPress = [this, j] (const juce::ModifierKeys&) { pressBand (j); };
        key.onHover = [this] {
            // Checked at hover time, since the same key changes its meaning with the page.
            if (page == kResonance)
                showHelp ("DELTA", {}, helpText ("delta"));
            else
                showHelp ("BAND", {}, "Choose which band the FREQ, Q and other knobs control. You can also click its node on the screen.");
        };
    }
    for (int r = 0; r < kNumModules; ++r)
    {
        const auto b = moduleKeyBounds (r);
        auto& key = moduleKeys[(size_t) r];
        setUpKey (key, "module" + juce::String (r), "modkey", { b.x, b.y, b.w, b.h });
        // r is a row of the chain, not a module index. pressModule looks up which module sits
        // there at the time of the press, so reordering the chain needs no rebinding.
        key.onPress = [this, r] (const juce::ModifierKeys&) { pressModule (r); };
        key.onHover = [this] { showHelp ("MODULE ON", {}, helpText (kModuleKeyHelpId)); };
    }
}

void Panel::buildChain()
{
    for (int r = 0; r < kChainRows; ++r)
    {
        auto strip = std::make_unique<ChainStrip> (r);
        strip->setComponentID ("strip" + juce::String (r));
        strip->setBounds (toBounds (chainStripBounds (r)));
        strip->onClick = [this] (int row) { clickStrip (row); };
        // dy is the distance dragged from the strip's own row. The actions turn it into rows of 40
        // units, so 50 units down from row 2 rounds to one row and lands on row 3.
        strip->onDrag = [this] (int row, float dy) { dragStrip (row, dy); };
        strip->onDrop = [this] (int row, float dy) { dropStrip (row, dy); };
        strip->onHover = [this] { showHelp ("CHAIN", {}, helpText ("chainStrip")); };
        strip->onExit = [this] { showIdleHelp(); };
        addAndMakeVisible (*strip);
        // The vector owns the strips, while the panel's child list holds plain pointers. Moving
        // the unique_ptr leaves the strip at its address, so those stay valid.
        strips.push_back (std::move (strip));
    }

    for (size_t i = 0; i < lamps.size(); ++i)
    {
        // The entries of kLamps must follow the LampIndex order, since the lamps are later picked
        // by that enum.
        lamps[i].setComponentID (juce::String ("lamp") + kLamps[i].name);
        lamps[i].setBounds (toBounds (lampBounds (kLamps[i])));
        addAndMakeVisible (lamps[i]);
    }
    // A Lamp starts at brightness 0, so this one has to be lit explicitly.
    lamps[powerLamp].setBrightness (1.0f);
}

void Panel::buildControls()
{
    for (const auto& row : kControls)
    {
        const juce::String id (row.id);
        std::unique_ptr<ParamWidget> widget;
        if (isKnob (row.kind))
            widget = std::make_unique<FilmKnob> (row.kind == ControlKind::largeKnob);
        else
            widget = std::make_unique<Toggle> (row.kind == ControlKind::toggle3 ? 3 : 2, row.firstChoiceOnTop);

        widget->setComponentID (id);
        widget->setId (id);
        // A row with an empty label falls back to its ID in capitals: "mode" becomes "MODE".
        widget->setLabel (*row.label != '\0' ? juce::String (row.label) : id.toUpperCase());
        widget->setBounds (toBounds (controlBounds (row)));
        // The knobs' parameters; MODE changes go through the processor (a rebuild follows).
        if (isKnob (row.kind) && *row.paramId != '\0')
            widget->attach (processor.getParameters().getParameter (row.paramId));
        widget->onHover = [this] (ParamWidget& w) { showWidgetHelp (w); };
        widget->onExit = [this] { showIdleHelp(); };
        addAndMakeVisible (*widget);

        // The digit is the index: "a3" fills assignable[3]. The IDs must stay within a0 to a7 and
        // belong to knob rows, because neither the index nor the cast is checked. These pointers
        // don't own; the widgets vector does.
        if (id.length() == 2 && id[0] == 'a' && juce::CharacterFunctions::isDigit (id[1]))
            assignable[(size_t) (id[1] - '0')] = static_cast<FilmKnob*> (widget.get());
        else if (id == "mode")
            modeToggle = static_cast<Toggle*> (widget.get());
        else if (id == "intensity")
            intensityToggle = static_cast<Toggle*> (widget.get());
        widgets.push_back (std::move (widget));
    }

    // Both toggle pointers are used unchecked from here on, so kControls must contain toggle rows
    // with the IDs "mode" and "intensity".
    modeToggle->setItems ({ "HAND-OFF", "SELF-MASTER" });
    modeToggle->runOn (2, [this] { return processor.getMode(); }, [this] (int i) { setMode (i); });
    intensityToggle->setItems ({ intensityName (0), intensityName (1), intensityName (2) });
    intensityToggle->runOn (kNumIntensities, [this] { return processor.getChainSettings().intensity; },
                            [this] (int i) { processor.setIntensity (i); });
}

//==============================================================================
void Panel::paint (juce::Graphics& g)
{
    const float pixelsPerUnit = g.getInternalContext().getPhysicalPixelScaleFactor();
    // Composing the plate is done only on the first paint or when the display scale changes by
    // more than 0.001: going from 1.0 to 2.0 composes it again, an ordinary repaint reuses it.
    if (! backdrop.isValid() || std::abs (pixelsPerUnit - backdropScale) > 1.0e-3f)
    {
        backdrop = composeFacePlate (face, pixelsPerUnit);
        backdropScale = pixelsPerUnit;
    }
    g.drawImage (backdrop, getLocalBounds().toFloat());

    const juce::Rectangle<float> plate (kPageNamePlate.x, kPageNamePlate.y, kPageNamePlate.w, kPageNamePlate.h);
    g.setColour (palette::cream);
    g.fillRect (plate);
    g.setColour (palette::ink);
    g.setFont (uiBoldFont (9.6f));
    drawLegible (g, pageName (page), plate, juce::Justification::centred);
}

//==============================================================================
void Panel::setPage (int newPage)
{
    page = newPage;
    if (screen.getPage() != page)
        screen.setPage (page);
    // Each module page keeps its own band, so coming back to a page restores the last choice. The
    // overview and the library have no slot and use band 0.
    screen.setBand (page >= 0 && page < kNumModules ? selectedBand[(size_t) page] : 0);
    screen.repaint();
    assignControls();
    // The name plate is the only part of paint that depends on the page.
    repaint (toBounds (kPageNamePlate));
}

void Panel::selectBand (int band)
{
    // The overview (-1) and the library (99) would index outside selectedBand.
    if (page < 0 || page >= kNumModules)
        return;
    selectedBand[(size_t) page] = band;
    screen.setBand (band);
    screen.repaint();
    assignControls();
}

int Panel::getSelectedBand (int modulePage) const
{
    return modulePage >= 0 && modulePage < kNumModules ? selectedBand[(size_t) modulePage] : 0;
}

void Panel::assignControls()
{
    const auto assignment = pageAssignment (page, getSelectedBand (page));
    auto& params = processor.getParameters();

    for (int i = 0; i < kAssignableKnobs; ++i)
    {
        const auto& id = assignment.knobs[(size_t) i];
        auto* knob = assignable[(size_t) i];
        // An unassigned knob gets no parameter and its plain ID back, such as "a3"; showWidgetHelp
        // recognises that pair and reports the knob as unassigned.
        knob->attach (id.isEmpty() ? nullptr : params.getParameter (id));
        knob->setId (id.isEmpty() ? "a" + juce::String (i) : id);
    }

    for (auto [window, id] : { std::pair { &winA, assignment.winA }, std::pair { &winB, assignment.winB } })
    {
        window->attach (id.isEmpty() ? nullptr : params.getParameter (id));
        window->setId (id);
        window->setVisible (id.isNotEmpty());
        // Without a table row or a caption, the window keeps its previous label and prefix.
        if (const auto* row = findParameterRow (id.toStdString()); row != nullptr && *row->caption != '\0')
        {
            window->setLabel (row->caption);
            window->setPrefix (prefixOf (row->caption));
        }
    }

    for (int j = 0; j < (int) bandKeys.size(); ++j)
    {
        // With three captions, keys 0 to 2 show and 3 to 6 hide. Reading past the end of a
        // StringArray gives an empty string, so the hidden keys just get a blank caption.
        bandKeys[(size_t) j].setVisible (j < assignment.bandCaptions.size());
        bandKeys[(size_t) j].setCaptionText (assignment.bandCaptions[j]);
    }
    // Done at once, so the keys and knob labels match the new page without waiting for the next
    // timer tick.
    refreshBandKeys();
    refreshScribbles();
}

//==============================================================================
void Panel::showHelp (const juce::String& title, const juce::String& subtitle, const juce::String& text)
{
    help.set (title, subtitle, text);
}

void Panel::showIdleHelp()
{
    help.set (kIdleHelpTitle, kIdleHelpSubtitle, idleHelpText());
}

void Panel::showKeyHelp (const juce::String& title, const juce::String& helpId)
{
    showHelp (title, {}, helpText (helpId));
}

void Panel::showWidgetHelp (ParamWidget& w)
{
    auto* parameter = w.getParameter();
    const auto& id = w.getId();
    if (parameter == nullptr && id.length() == 2 && id[0] == 'a' && juce::CharacterFunctions::isDigit (id[1]))
    {
        showHelp ("UNASSIGNED", {}, "Not used on this page.");
        return;
    }

    // The widget's own ID is tried first, so a control can have its own text; the parameter's ID
    // is the fallback.
    auto text = helpText (id);
    if (text.isEmpty() && parameter != nullptr)
        text = helpText (parameter->getParameterID());
    // Widgets that were never attached, such as genre or mode, have no parameter to name them and
    // show their label and current choice instead.
    if (parameter != nullptr)
        showHelp (parameter->getName (64).toUpperCase(), w.valueText(), text);
    else
        showHelp (w.getLabel(), w.currentText(), text);
}

} // namespace vl::ui
