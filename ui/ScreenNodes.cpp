/*
 * Turns parameter values into draggable points on a page's graph, and a mouse position back into
 * parameter values. buildHandles places the points, handleAt picks one, and the page with the
 * picked handle's id leads nodeParameters and nodeDragValues to the parameters it drives. Nothing
 * is stored here: the caller applies the returned values and builds the handles again from the
 * changed parameters to see a node in its new place.
 */
#include "ui/ScreenNodes.h"

#include "core/ModuleSettingsFromParams.h"
#include "core/ParamTable.h"
#include "ui/Palette.h"
#include "ui/ScreenTexts.h"

#include <cmath>

namespace vl::ui
{

namespace
{
constexpr int kEqPage = 0, kDynEqPage = 1, kResonancePage = 2, kMultibandPage = 4;
constexpr int kResonanceLo = 20, kResonanceHi = 21, kCrossover1 = 10, kCrossover2 = 11;
// Drawing (dbToY) and dragging (yToDb) must use the same range, or a node would not stay under the
// pointer.
constexpr float kNodeGainRange = 15.0f;
constexpr float kEdgeAboveBottom = 10.0f;
// Half the EQ's 0.1 dB drag step, so a single step away from zero already colours a band.
constexpr float kActiveGainDb = 0.05f;

// The three tables are indexed by node id: id 2 is eq_b1_f, eq_b1_g and the label "1". HP and LP
// have no gain, hence the empty entries at 0 and 6.
const char* const kEqFrequencyIds[] = { "eq_hp_f", "eq_ls_f", "eq_b1_f", "eq_b2_f", "eq_b3_f", "eq_hs_f", "eq_lp_f" };
const char* const kEqGainIds[] = { "", "eq_ls_g", "eq_b1_g", "eq_b2_g", "eq_b3_g", "eq_hs_g", "" };
const char* const kEqLabels[] = { "HP", "LS", "1", "2", "3", "HS", "LP" };

juce::Colour nodeColour (bool active, int channel)
{
    if (! active)
        return palette::grey;
    return channel == dsp::sideChannel ? palette::cyan : palette::gold;
}

juce::String dynEqId (int band, const char* suffix)
{
    return "de_" + juce::String (band + 1) + "_" + suffix;
}

float roundTo (double value, double step)
{
    // Counts in steps, rounds to a whole one and scales back: -7.3 at step 0.5 is -14.6 steps,
    // which becomes -15 and so -7.5.
    return (float) (std::round (value / step) * step);
}
} // namespace

std::vector<Handle> buildHandles (int page, const ParamSet& p, const ScreenLayout& layout)
{
    std::vector<Handle> handles;
    const float middle = layout.graph.getCentreY();
    const float edgeY = layout.graph.getBottom() - kEdgeAboveBottom;
    if (page == kEqPage)
    {
        const float hz[] = { p.eq_hp_f, p.eq_ls_f, p.eq_b1_f, p.eq_b2_f, p.eq_b3_f, p.eq_hs_f, p.eq_lp_f };
        const float gainDb[] = { 0.0f, p.eq_ls_g, p.eq_b1_g, p.eq_b2_g, p.eq_b3_g, p.eq_hs_g, 0.0f };
        const int channel[] = { 0, p.eq_ls_ms, p.eq_b1_ms, p.eq_b2_ms, p.eq_b3_ms, p.eq_hs_ms, 0 };
        for (int i = 0; i < 7; ++i)
        {
            const bool cut = i == 0 || i == 6;
            // A cut is active by its own switch and sits at mid-height, having no gain to show; a
            // tone band is active by its gain, boost or cut alike.
            const bool active = cut ? (i == 0 ? p.eq_hp_on : p.eq_lp_on) : std::abs (gainDb[i]) > kActiveGainDb;
            handles.push_back ({ layout.freqToX (hz[i]), cut ? middle : layout.dbToY (gainDb[i], kNodeGainRange), i,
                                 kEqLabels[i], nodeColour (active, channel[i]) });
        }
    }
    else if (page == kDynEqPage)
    {
        dsp::DynEqSettings s;
        fillSettings (p, s);
        for (int b = 0; b < 4; ++b)
        {
            const auto& band = s.bands[(size_t) b];
            handles.push_back ({ layout.freqToX (band.f), layout.dbToY (band.rng, kNodeGainRange), b,
                                 juce::String (b + 1), nodeColour (band.on, band.ms) });
        }
    }
    else if (page == kResonancePage)
    {
        handles.push_back ({ layout.freqToX (p.rs_lo), edgeY, kResonanceLo, "LO", palette::red });
        handles.push_back ({ layout.freqToX (p.rs_hi), edgeY, kResonanceHi, "HI", palette::red });
    }
    else if (page == kMultibandPage)
    {
        handles.push_back ({ layout.freqToX (p.mb_x1), edgeY, kCrossover1, "X1", palette::gold });
        handles.push_back ({ layout.freqToX (p.mb_x2), edgeY, kCrossover2, "X2", palette::gold });
    }
    return handles;
}

int handleAt (const std::vector<Handle>& handles, juce::Point<float> point)
{
    // A position in the vector, not a node id: on the multiband page X2 is found as 1 while its id
    // is 11.
    int found = -1;
    for (size_t i = 0; i < handles.size(); ++i)
        if (point.getDistanceFrom ({ handles[i].x, handles[i].y }) < kHandleHitDistance)
            found = (int) i; // the later one is drawn on top, so it wins
    return found;
}

juce::StringArray nodeParameters (int page, int id)
{
    // The frequency has to come first, because nodeDragValues gives x to entry 0 and y to entry 1.
    switch (page)
    {
        case kEqPage:
            if (id < 0 || id > 6)
                return {};
            if (id == 0 || id == 6)
                return { kEqFrequencyIds[id] };
            return { kEqFrequencyIds[id], kEqGainIds[id] };
        case kDynEqPage:
            if (id < 0 || id > 3)
                return {};
            return { dynEqId (id, "f"), dynEqId (id, "rng") };
        case kResonancePage:
            return id == kResonanceLo ? juce::StringArray ("rs_lo") : id == kResonanceHi ? juce::StringArray ("rs_hi") : juce::StringArray();
        case kMultibandPage:
            return id == kCrossover1 ? juce::StringArray ("mb_x1") : id == kCrossover2 ? juce::StringArray ("mb_x2") : juce::StringArray();
        default:
            return {};
    }
}

std::vector<NodeValue> nodeDragValues (int page, int id, juce::Point<float> point, const ScreenLayout& layout)
{
    const auto ids = nodeParameters (page, id);
    // An id the page does not know sets nothing, and ids[0] below needs at least one entry.
    if (ids.isEmpty())
        return {};
    const auto freqHz = (float) layout.xToFreq (point.x);
    const double levelDb = layout.yToDb (point.y, kNodeGainRange);
    std::vector<NodeValue> values { { ids[0], freqHz } };
    // Both clamp limits are multiples of 0.5, so rounding afterwards cannot leave them: 14.2 dB
    // becomes 12.0. The EQ gain is only rounded here, not clamped.
    if (ids.size() > 1)
        values.push_back ({ ids[1], page == kEqPage ? roundTo (levelDb, 0.1) : roundTo (std::clamp (levelDb, -18.0, 12.0), 0.5) });
    return values;
}

juce::String nodeGainToZero (int page, int id)
{
    return page == kEqPage && id >= 1 && id <= 5 ? juce::String (kEqGainIds[id]) : juce::String();
}

std::pair<juce::String, juce::String> nodeDragStatus (int page, const Handle& handle, const ParamSet& p)
{
    switch (page)
    {
        case kEqPage:
            return { "BAND " + handle.label, eqNodeStatus (p, handle.id) };
        case kDynEqPage:
            return { "BAND " + handle.label, dynEqNodeStatus (p, handle.id) };
        default:
        {
            // An id that matches none of the first three reads mb_x2, so the handle must be one
            // built for this page.
            const float hz = handle.id == kResonanceLo ? p.rs_lo
                           : handle.id == kResonanceHi ? p.rs_hi
                           : handle.id == kCrossover1  ? p.mb_x1
                                                       : p.mb_x2;
            return { "NODE " + handle.label, formatFrequency (hz) };
        }
    }
}

} // namespace vl::ui
