// What the panel's keys, choice settings and chain strips do.
#include "ui/Panel.h"

#include "analysis/GenreTables.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/Menus.h"
#include "ui/Modules.h"

namespace vl::ui
{

namespace
{
constexpr float kStripPitch = 40.0f; // units between chain rows

juce::uint32 now() { return juce::Time::getMillisecondCounter(); }

// Where a strip dragged by dy units from `row` would land.
int dropTarget (int row, float dy)
{
    return juce::jlimit (0, kNumModules - 1, row + (int) std::lround (dy / kStripPitch));
}
} // namespace

void Panel::pressListen()
{
    switch (processor.getCaptureState())
    {
        case VorlaneProcessor::kCapturing:
            if (! processor.isLearningReference())
                processor.finishCapture();
            break;
        case VorlaneProcessor::kIdle:
            if (processor.hasAnalysis() || processor.getBasis().valid)
            {
                showListenChoice();
                break;
            }
            processor.startListen (false);
            listenPressTime = now();
            break;
        default:
            break; // analysing or building: the key waits
    }
}

// With a chain already set, LISTEN asks whether to fit it or to build fresh.
void Panel::showListenChoice()
{
    const auto settings = processor.getChainSettings();
    juce::PopupMenu menu;
    menu.addSectionHeader ("LISTEN");
    menu.addItem (1, "Fit " + processor.fitLabel() + " to what it hears");
    menu.addItem (2, "Build fresh for " + genreName (settings.genre) + " / " + styleName (settings.style));
    showMenuFor<Panel> (*this, menu, keys[listenKey], [] (Panel& panel, int result) {
        panel.processor.startListen (result == 1);
        panel.listenPressTime = now();
    });
}

void Panel::pressLearnRef()
{
    const int state = processor.getCaptureState();
    if (state == VorlaneProcessor::kIdle)
    {
        processor.startLearnReference();
        listenPressTime = now();
    }
    else if (state == VorlaneProcessor::kCapturing && processor.isLearningReference())
    {
        processor.finishCapture();
    }
}

// Left click: recall a stored snapshot, or store into an empty one (always with
// Shift or while STORE is armed). Right click: a menu to store or clear.
void Panel::pressSnapshot (int slot, const juce::ModifierKeys& mods)
{
    const bool used = processor.getSnapshot (slot).used;
    if (mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Store the current settings here");
        menu.addItem (2, "Clear", used);
        showMenuFor<Panel> (*this, menu, snapshotKeys[(size_t) slot], [slot] (Panel& panel, int result) {
            if (result == 1)
                panel.processor.storeSnapshot (slot);
            else
                panel.processor.clearSnapshot (slot);
        });
        return;
    }
    if (! storeArmed && ! mods.isShiftDown() && used)
    {
        processor.recallSnapshot (slot);
        return;
    }
    processor.storeSnapshot (slot);
    storeArmed = false;
    showHelp ("SNAPSHOT " + juce::String::charToString ((juce::juce_wchar) ('A' + slot)), "stored",
              "The chain as it is now. Click another key to compare.");
}

// The RESONANCE page's one key is DELTA; elsewhere the keys choose the band.
void Panel::pressBand (int key)
{
    if (page == kResonance && key == 0)
        processor.setDelta (! processor.isDeltaOn());
    else
        selectBand (key);
}

void Panel::pressModule (int row)
{
    const auto order = processor.getChainOrder();
    const auto* id = kModuleOnIds[order[(size_t) row]];
    const auto* value = processor.getParameters().getRawParameterValue (id);
    processor.setParameterPlain (id, value != nullptr && value->load() > 0.5f ? 0.0f : 1.0f);
}

void Panel::clickStrip (int row)
{
    const int module = processor.getChainOrder()[(size_t) row];
    setPage (page == module ? kOverviewPage : module);
}

void Panel::dragStrip (int row, float dy)
{
    const int landing = dropTarget (row, dy);
    for (auto& strip : strips)
    {
        const int position = strip->getPosition();
        const bool marked = landing != row && position == landing;
        strip->setMarkers (marked && landing < row, marked && landing > row);
    }
}

void Panel::dropStrip (int row, float dy)
{
    for (auto& strip : strips)
        strip->setMarkers (false, false);

    const int landing = dropTarget (row, dy);
    if (landing == row)
        return;
    auto order = processor.getChainOrder();
    const int module = order[(size_t) row];
    // Remove the module from its row and insert it at the target row.
    if (landing < row)
        std::move_backward (order.begin() + landing, order.begin() + row, order.begin() + row + 1);
    else
        std::move (order.begin() + row + 1, order.begin() + landing + 1, order.begin() + row);
    order[(size_t) landing] = module;
    processor.requestChainOrder (order);
}

void Panel::setMode (int index)
{
    processor.setMode (juce::jlimit (0, 1, index));
}

void Panel::setTarget (int index)
{
    if (index == 1 && ! processor.isReferenceLearned())
    {
        showHelp ("TARGET", "no reference yet", "Play a reference track through the master and press LEARN REF first.");
        return;
    }
    processor.setUseRef (index == 1);
}

// Listening aids are never left on behind a closed window.
void Panel::switchAidsOff()
{
    processor.switchOffListeningAids();
}

void Panel::openSaveDialog()
{
    if (! hasDisplay())
        return;
    auto* dialog = new juce::AlertWindow ("Save preset", "The whole chain: settings, order, genre, style, intensity and recipes.",
                                          juce::MessageBoxIconType::NoIcon);
    const auto settings = processor.getChainSettings();
    const auto current = processor.getPresetName();
    dialog->addTextEditor ("name", current.isNotEmpty() ? current : genreName (settings.genre) + " " + styleName (settings.style), "Name:");
    dialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The dialog deletes itself once closed; its callback runs first, while its text is still there.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<Panel> (this), dialog] (int result) {
                                 if (safe != nullptr && result == 1)
                                     safe->savePresetAs (dialog->getTextEditorContents ("name"));
                             }),
                             true);
}

void Panel::savePresetAs (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;
    const auto folder = processor.presetFolder().getFullPathName();
    if (processor.savePreset (trimmed))
        showHelp ("PRESET", "saved", "\"" + trimmed + "\" is in " + folder + ".");
    else
        showHelp ("PRESET", "not saved", "Could not write to " + folder + ".");
}

} // namespace vl::ui
