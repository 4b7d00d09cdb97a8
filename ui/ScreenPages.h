#pragma once

#include "core/ParamSet.h"
#include "dsp/ModuleSettings.h"
#include "ui/ScreenAnalyser.h"
#include "ui/ScreenPainter.h"

#include <array>
#include <vector>

class VorlaneProcessor;

namespace vl::ui
{

// The latest output samples the STEREO page's vector scope plots.
struct ScopeSamples
{
    static constexpr int kSize = 2048;
    std::array<float, kSize> left {}, right {};
};

// What a module page draws from: the processor's readouts, the screen's copy of
// the parameters, its output spectra and scope samples.
struct PageData
{
    const VorlaneProcessor& processor;
    const ParamSet& params;
    const RingSpectra& output;
    const ScopeSamples& scope;
    int band = 0;              // the selected band (EQ, DYNAMIC EQ, MULTIBAND)
    double sampleRate = 48000.0;
};

// One paint routine per module page (0-8): header, graph and value lines.
void paintEqPage (const ScreenPainter& painter, const PageData& data);
void paintDynEqPage (const ScreenPainter& painter, const PageData& data);
void paintResonancePage (const ScreenPainter& painter, const PageData& data);
void paintBusCompPage (const ScreenPainter& painter, const PageData& data);
void paintMultibandPage (const ScreenPainter& painter, const PageData& data);
void paintTransientPage (const ScreenPainter& painter, const PageData& data);
void paintSaturationPage (const ScreenPainter& painter, const PageData& data);
void paintStereoPage (const ScreenPainter& painter, const PageData& data);
void paintClipperPage (const ScreenPainter& painter, const PageData& data);

// The EQ page's curve: 240 points evenly across the graph at the module's own
// response (Eq::responseDb) for the mid (main curve) or side listener.
std::vector<juce::Point<float>> eqCurvePoints (const dsp::EqSettings& settings, double sampleRate,
                                               dsp::ChannelMode listener, const ScreenLayout& layout);

} // namespace vl::ui
