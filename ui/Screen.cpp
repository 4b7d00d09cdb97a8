/*
 * Draws the panel's display and turns mouse work on it into parameter changes. Each tick copies
 * the parameters, rebuilds the draggable handles and, when the display is visible, analyses the
 * audio history or refreshes the library before repainting. Painting picks the page, stores the
 * clickable areas of the report lines for the mouse code, then lays handles and glass on top. A
 * press on a handle opens host gestures, dragging writes values inside them, and endDrag closes
 * them. Handles depend on page, parameters and layout, so a change to one of these calls for a
 * rebuild.
 */
#include "ui/Screen.h"

#include "analysis/ChainSettings.h"
#include "analysis/GenreTables.h"
#include "plugin/VorlaneProcessor.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "ui/Palette.h"

namespace vl::ui
{

namespace
{
// These must match the case numbers in paintModulePage.
constexpr int kEqPage = 0, kDynEqPage = 1, kStereoPage = 7;
constexpr float kPlayingLufs = -60.0f; // output short-term above it: the balance is live
constexpr float kHeardLufs = -70.0f;   // a whole run with an integrated loudness was heard

void paintModulePage (int page, const ScreenPainter& painter, const PageData& data)
{
    switch (page)
    {
        case 0: paintEqPage (painter, data); break;
        case 1: paintDynEqPage (painter, data); break;
        case 2: paintResonancePage (painter, data); break;
        case 3: paintBusCompPage (painter, data); break;
        case 4: paintMultibandPage (painter, data); break;
        case 5: paintTransientPage (painter, data); break;
        case 6: paintSaturationPage (painter, data); break;
        case 7: paintStereoPage (painter, data); break;
        case 8: paintClipperPage (painter, data); break;
        default: break;
    }
}

juce::String nodeHelp (int page)
{
    if (page == kEqPage)
        return "Drag across for frequency, up and down for gain. Double-click to zero the gain.";
    if (page == kDynEqPage)
        return "Drag across for frequency, up and down for the most it may cut or boost.";
    return "Drag across to move this edge.";
}
} // namespace

Screen::Screen (VorlaneProcessor& p)
    : processor (p), glass (loadImage ("screen_glass")), library (p, *this)
{
    setOpaque (false);
    params = processor.getCurrentParamSet();
    library.onHelp = [this] (const juce::String& title, const juce::String& text) { showHelp (title, text); };
    library.onSavePreset = [this]
    {
        if (onSavePreset)
            onSavePreset();
    };
}

Screen::~Screen()
{
    // A drag cut short (the window closed) still closes its host gestures.
    endDrag();
}

void Screen::setPage (int newPage)
{
    if (newPage == page)
        return;
    // Close the drag while page and handles still belong together; dragHandle means nothing in the
    // next page's list.
    endDrag();
    page = newPage;
    hoverHandle = -1;
    library.mouseExit();
    // Until the next paint fills them again, the old page's lines must not answer clicks.
    reportLines.clear();
    handles = buildHandles (page, params, layout);
    repaint();
}

void Screen::setBand (int newBand)
{
    if (newBand == band)
        return;
    band = newBand;
    repaint();
}

void Screen::resized()
{
    // Handle positions come from the layout, so the layout has to be computed first.
    layout = ScreenLayout::forWidth ((float) getWidth());
    handles = buildHandles (page, params, layout);
}

bool Screen::isOnDisplay() const
{
    // Without a window there is no peer and isShowing would be false. The visible flags up the
    // parent chain decide instead, so a screen drawn off-window still gets its analysis.
    if (getPeer() != nullptr)
        return isShowing();
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}

void Screen::tick()
{
    tick (processor.getEditorView());
}

void Screen::tick (const EditorView& view)
{
    params = view.params;
    // Headline and notes are fetched again only when their version number moves, not on every
    // tick.
    if (const int version = processor.getNotesVersion(); version != seenNotesVersion)
    {
        seenNotesVersion = version;
        headline = processor.getHeadline();
        notes = processor.getNotes();
    }
    // During a drag mouseDrag does the rebuilding, so the list that dragHandle indexes is left
    // alone here.
    if (dragHandle < 0)
        handles = buildHandles (page, params, layout);
    // A hidden screen keeps its parameters and handles current but skips the analysis and the
    // repaint.
    if (isOnDisplay())
    {
        if (page == kLibrary)
            library.refresh (view);
        else
            analyse (view.settings);
        repaint();
    }
}

void Screen::analyse (const ChainSettings& settings)
{
    sampleRate = processor.getSampleRateInUse();
    const auto& m = processor.getMeters();
    const bool overview = page == kOverview;

    // Over a whole run the step falls as 1, 1/2, 1/3 and so on, the weights of a running mean in
    // which each analysis counts equally. Otherwise the step is fixed.
    const double balanceStep = wholeRun ? 1.0 / ++analysesInRun : ScreenAnalyser::kBalanceStep;
    analyser.analyse (m.outputHistory, sampleRate, outSpectra, { page == kStereoPage, overview, balanceStarted, balanceStep });
    if (overview)
    {
        analyser.analyse (m.inputHistory, sampleRate, inSpectra, { false, true, balanceStarted, balanceStep });
        // Set only after both calls, so output and input start their balance on the same tick.
        balanceStarted = true;

        for (int b = 0; b < kNumBands; ++b)
            target[(size_t) b] = tonalTarget (settings, b);
        targetName = settings.useRef ? juce::String ("the learned reference") : genreName (settings.genre);
        meters = readMeters (m, params.mode);
    }
    if (page == kStereoPage)
    {
        // Raw samples are needed only by the stereo page; other pages leave the scope as it was.
        m.outputHistory.readLatest (scope.left.data(), scope.right.data(), ScopeSamples::kSize);
    }
}

void Screen::averageWholeRun()
{
    // Restarts the count and marks the balance as not started, so nothing gathered before this
    // call weighs in the average.
    wholeRun = true;
    analysesInRun = 0;
    balanceStarted = false;
}

void Screen::paint (juce::Graphics& g)
{
    g.setColour (palette::screenBlack);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    const ScreenPainter painter (g, layout);
    if (page == kOverview)
    {
        // A whole run is judged by its integrated loudness and live playing by the short-term one.
        // At -65 LUFS a finished run counts as heard, but live output does not.
        const bool heard = wholeRun ? meters.outIntegrated > kHeardLufs : meters.outShortTerm > kPlayingLufs;
        paintOverview (painter, { outSpectra, inSpectra, target, targetName, headline, meters, heard, wholeRun });
        // The areas returned here are what mouseMove and mouseDown test, so clicks match the lines
        // last drawn.
        reportLines = notesColumn.draw (g, layout.column, notes, -1, true, params);
    }
    else if (page >= 0 && page < kNumModules)
    {
        paintModulePage (page, painter, { processor, params, outSpectra, scope, band, sampleRate });
        reportLines = notesColumn.draw (g, layout.column, notes, page, false, params);
    }
    else if (page == kLibrary)
    {
        library.paint (painter);
    }

    for (const auto& h : handles)
    {
        // Only on the two EQ pages is a handle's id a band number; elsewhere a match with band
        // would mean nothing.
        const bool selected = (page == kEqPage || page == kDynEqPage) && h.id == band;
        const float radius = selected ? 8.0f : 6.5f;
        const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre ({ h.x, h.y });
        g.setColour (palette::screenBlack);
        g.fillEllipse (disc);
        g.setColour (h.colour);
        g.drawEllipse (disc, selected ? 2.0f : 1.4f);
        painter.text (h.label, { h.x - 12.0f, h.y - 6.0f, 24.0f, 12.0f }, uiBoldFont (8.6f), h.colour,
                      juce::Justification::centred);
    }

    // The glass goes last so that it covers the page and the handles alike.
    drawGlass (g);
}

void Screen::drawGlass (juce::Graphics& g)
{
    // Resampling the 2x glass every frame costs more than the page itself: keep
    // it resampled once for the scale the screen is drawn at, then it blits.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The size is in physical pixels: a width of 400 at scale 1.5 needs an image 600 wide.
    const int width = juce::roundToInt ((float) getWidth() * scale), height = juce::roundToInt ((float) getHeight() * scale);
    if (width <= 0 || height <= 0 || glass.isNull())
        return;
    // A resize or a move to a display with another scale changes the size and makes a new copy;
    // otherwise the old one is reused.
    if (scaledGlass.getWidth() != width || scaledGlass.getHeight() != height)
        scaledGlass = glass.rescaled (width, height, juce::Graphics::highResamplingQuality);
    g.drawImage (scaledGlass, getLocalBounds().toFloat());
}

void Screen::showHelp (const juce::String& title, const juce::String& text)
{
    // Mouse moves repeat the same help many times, so only a changed title or text is passed on.
    const auto key = title + "\n" + text;
    if (key == shownHelp)
        return;
    shownHelp = key;
    if (onHelp)
        onHelp (title, text);
}

void Screen::mouseMove (const juce::MouseEvent& e)
{
    if (page == kLibrary)
    {
        library.mouseMove (e.position);
        return;
    }
    // Handles are looked up first for the cursor, but a report line under the mouse then overrides
    // both the cursor and the help. mouseDown gives the lines the same priority.
    const int found = handleAt (handles, e.position);
    if (found != hoverHandle)
    {
        hoverHandle = found;
        repaint();
    }
    setMouseCursor (found >= 0 ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);

    for (const auto& line : reportLines)
        if (line.area.contains (e.position))
        {
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            showHelp ("REPORT", "Click to open this module.");
            return;
        }
    if (found >= 0)
        showHelp ("NODE " + handles[(size_t) found].label, nodeHelp (page));
    else
        showHelp ("SCREEN", page == kOverview ? "The live balance against the target, the meters, and what LISTEN found. "
                                                "Click a chain line to open its module."
                                              : "What this module is doing now, and why LISTEN set it this way.");
}

void Screen::mouseExit (const juce::MouseEvent&)
{
    hoverHandle = -1;
    library.mouseExit();
    // Forgetting the last help lets the same text be sent again when the mouse returns.
    shownHelp.clear();
    if (onHelpExit)
        onHelpExit();
    repaint();
}

void Screen::mouseDown (const juce::MouseEvent& e)
{
    if (page == kLibrary)
    {
        library.mouseDown (e.position, e.mods.isPopupMenu());
        return;
    }
    for (const auto& line : reportLines)
        if (line.area.contains (e.position))
        {
            // The handler may change the page, and setPage clears reportLines, so the loop must
            // return right after the call.
            if (onOpenPage)
                onOpenPage (line.module);
            return;
        }

    // A gesture left over from an earlier press is closed before new ones open.
    endDrag();
    dragHandle = handleAt (handles, e.position);
    if (dragHandle < 0)
        return;
    const auto& h = handles[(size_t) dragHandle];
    if ((page == kEqPage || page == kDynEqPage) && onSelectBand)
        onSelectBand (h.id);
    // One node can move several parameters. Each one found gets its gesture opened and its ID
    // noted, so endDrag closes exactly those.
    for (const auto& id : nodeParameters (page, h.id))
        if (auto* parameter = processor.getParameters().getParameter (id))
        {
            parameter->beginChangeGesture();
            gestures.add (id);
        }
}

void Screen::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle < 0)
        return;
    const int id = handles[(size_t) dragHandle].id;
    // Values are written only for parameters whose gesture this press opened; the others are
    // skipped.
    for (const auto& value : nodeDragValues (page, id, e.position, layout))
        if (gestures.contains (value.parameterId))
            processor.setParameterValue (value.parameterId, value.value);

    // The node is placed from what the processor now holds, not from the mouse, so it shows the
    // value in force. dragHandle is an index, so the rebuilt list must keep its order.
    params = processor.getCurrentParamSet();
    handles = buildHandles (page, params, layout);
    const auto status = nodeDragStatus (page, handles[(size_t) dragHandle], params);
    showHelp (status.first, status.second);
    repaint();
}

void Screen::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void Screen::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (page != kEqPage)
        return;
    const int found = handleAt (handles, e.position);
    if (found < 0)
        return;
    // An empty ID means this node has no gain to zero, and the double-click does nothing.
    if (const auto id = nodeGainToZero (page, handles[(size_t) found].id); id.isNotEmpty())
    {
        setNodeParameter (id, 0.0f);
        params = processor.getCurrentParamSet();
        handles = buildHandles (page, params, layout);
        repaint();
    }
}

void Screen::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (page == kLibrary)
        library.mouseWheel (wheel.deltaY);
}

void Screen::setNodeParameter (const juce::String& id, float value)
{
    // A value for a parameter already held by a drag belongs to that open gesture; otherwise the
    // processor's plain setter takes it.
    if (gestures.contains (id))
        processor.setParameterValue (id, value);
    else
        processor.setParameterPlain (id, value);
}

void Screen::endDrag()
{
    // Safe to repeat: the list is emptied after the loop, so a second call finds nothing to end.
    // Mouse release, page change, a new press and the destructor all rely on this.
    for (const auto& id : gestures)
        if (auto* parameter = processor.getParameters().getParameter (id))
            parameter->endChangeGesture();
    gestures.clear();
    dragHandle = -1;
}

} // namespace vl::ui
