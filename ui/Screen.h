#pragma once

#include "core/Note.h"
#include "core/ParamSet.h"
#include "plugin/EditorView.h"
#include "ui/ScreenAnalyser.h"
#include "ui/ScreenLayout.h"
#include "ui/ScreenLibrary.h"
#include "ui/ScreenNodes.h"
#include "ui/ScreenNotes.h"
#include "ui/ScreenOverview.h"
#include "ui/ScreenPages.h"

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
    // showing, rebuilds the nodes and repaints. `view` is the tick's one read of
    // the processor; without it the screen reads its own.
    void tick (const EditorView& view);
    void tick();

    // For a picture of a whole render (vorlane master --picture): from now on the
    // balance is the plain mean of every analysis instead of a 3 s moving average,
    // and it is drawn whenever the output has an integrated loudness.
    void averageWholeRun();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    // Seen by someone: a window that is showing, or an image rendered with no window at all.
    bool isOnDisplay() const;
    void analyse (const ChainSettings& settings);
    void drawGlass (juce::Graphics& g);
    void showHelp (const juce::String& title, const juce::String& text);
    void endDrag();
    // Inside the drag's gesture when one is open on the parameter, else as one gesture of its own.
    void setNodeParameter (const juce::String& id, float value);

    VorlaneProcessor& processor;
    juce::Image glass, scaledGlass; // the 2x artwork, and resampled for the scale last drawn at
    int page = kOverview;
    int band = 0;
    ParamSet params;
    ScreenLayout layout;

    // Analyser and what it keeps between ticks.
    ScreenAnalyser analyser;
    RingSpectra outSpectra, inSpectra;
    bool balanceStarted = false;
    bool wholeRun = false;
    int analysesInRun = 0;
    ScopeSamples scope;
    double sampleRate = 48000.0;

    // Copies made by tick() for paint.
    juce::String headline;
    std::vector<Note> notes;
    int seenNotesVersion = -1;
    std::array<float, kNumBands> target {};
    juce::String targetName;
    MeterReadings meters;

    std::vector<Handle> handles;
    int hoverHandle = -1, dragHandle = -1;
    juce::StringArray gestures; // parameters whose change gesture this drag opened
    NotesColumn notesColumn;
    std::vector<ReportLine> reportLines;
    juce::String shownHelp;     // title and text last sent, so a still pointer sends nothing
    LibraryPage library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};

} // namespace vl::ui
