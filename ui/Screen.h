#pragma once

#include "core/ParamSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VorlaneProcessor;

namespace vl::ui
{

// The 904 x 476 display in the face: the overview (page -1), one page per module
// (0-8) and the library (99). The panel drives it: it sets the page and band,
// calls tick() from its 33 ms timer and takes help, band, page and save requests
// through the callbacks. Message thread only.
class Screen : public juce::Component
{
public:
    static constexpr int kOverview = -1;
    static constexpr int kLibrary = 99;

    explicit Screen (VorlaneProcessor& processor);
    ~Screen() override;

    std::function<void (const juce::String& title, const juce::String& text)> onHelp;
    std::function<void()> onHelpExit;
    std::function<void (int band)> onSelectBand;
    std::function<void (int page)> onOpenPage;
    std::function<void()> onSavePreset;

    void setPage (int page);
    int getPage() const noexcept { return page; }
    // The selected band of the EQ and dynamic-EQ pages (their larger node).
    void setBand (int band);

    // The panel's timer: copies the parameters and notes, runs the analyser while
    // showing, rebuilds the nodes and repaints.
    void tick();

    void paint (juce::Graphics& g) override;

private:
    VorlaneProcessor& processor;
    juce::Image glass;
    int page = kOverview;
    int band = 0;
    ParamSet params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};

} // namespace vl::ui
