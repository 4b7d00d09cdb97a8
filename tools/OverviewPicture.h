#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VorlaneProcessor;

namespace vl::ui
{
class Screen;
}

namespace vl::cli
{

// The screen's overview page following an offline render: analysed every 8192
// rendered samples, so its balance is the whole file's, then drawn with the
// meters and notes the processor holds at the end.
class OverviewPicture
{
public:
    explicit OverviewPicture (VorlaneProcessor& processor);
    ~OverviewPicture();

    // Call after every rendered block.
    void afterBlock();
    // The page at twice screen resolution.
    juce::Image draw();

private:
    VorlaneProcessor& processor;
    std::unique_ptr<ui::Screen> screen;
    int64_t lastAnalysedAt = -1; // processor sample count at the last analysis
    bool analysed = false;
};

} // namespace vl::cli
