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
            if (processor.hasAnalysis())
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
    menu.addItem (1, "Fit the current settings to what it hears");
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

void Panel::pressBand (int key)
{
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
    processor.setUseRef (index == 1);
}

} // namespace vl::ui
