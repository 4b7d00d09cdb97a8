#pragma once

#include "analysis/TrackAnalysis.h"
#include "ui/ScreenAnalyser.h"
#include "ui/ScreenPainter.h"

#include <array>

namespace vl
{
struct ProcessorMeters;
}

namespace vl::ui
{

// The meter values the overview shows, copied from the processor each tick.
struct MeterReadings
{
    float inShortTerm = -100.0f, outShortTerm = -100.0f, outIntegrated = -100.0f; // LUFS
    float truePeakDb = -240.0f; // dBTP
    float rangeLu = 0.0f;
    float correlation = 1.0f;
    int mode = 0; // 0 HAND-OFF, 1 SELF-MASTER
};

MeterReadings readMeters (const ProcessorMeters& meters, int mode);

struct MeterCell
{
    juce::String label, value;
    juce::Colour colour;
};

// The six cells: IN/OUT short-term, OUT integrated, TRUE PEAK, PLR, LRA, with their "--" rules.
std::array<MeterCell, 6> meterCells (const MeterReadings& readings);

// How far the output balance sits above the target, on average over the bands
// from 100 Hz to 6.3 kHz: the overview draws both curves that much lower.
float balanceOffset (const std::array<float, kNumBands>& balance, const std::array<float, kNumBands>& target);

struct OverviewData
{
    const RingSpectra& output;
    const RingSpectra& input;
    const std::array<float, kNumBands>& target;
    juce::String targetName; // "the learned reference" or the genre name
    juce::String headline;
    MeterReadings meters;
    bool showBalance = false; // the output is playing (or, for a whole run, was heard)
    bool wholeRun = false;    // the balance is the mean of a whole render, not the last 3 s
};

// Header, the balance against the target, the legend and the meters (the notes
// column is the screen's).
void paintOverview (const ScreenPainter& painter, const OverviewData& data);

} // namespace vl::ui
