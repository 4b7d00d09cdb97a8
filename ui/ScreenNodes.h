#pragma once

#include "core/ParamSet.h"
#include "ui/ScreenLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vl::ui
{

// A node the mouse can drag on a module page.
struct Handle
{
    float x = 0.0f, y = 0.0f; // screen units
    int id = 0;               // EQ 0-6, DYNAMIC EQ 0-3, RESONANCE 20/21, MULTIBAND 10/11
    juce::String label;
    juce::Colour colour;
};

constexpr float kHandleHitDistance = 10.0f;

// The nodes of a page from the parameter values: EQ (0), DYNAMIC EQ (1),
// RESONANCE (2) and MULTIBAND (4); none on the others.
std::vector<Handle> buildHandles (int page, const ParamSet& params, const ScreenLayout& layout);

// The last handle whose centre is closer than kHandleHitDistance, or -1.
int handleAt (const std::vector<Handle>& handles, juce::Point<float> point);

// The parameters a node drives: its frequency, then its gain or range if it has one.
juce::StringArray nodeParameters (int page, int id);

struct NodeValue
{
    juce::String parameterId;
    float value; // plain, rounded as the page rounds it; the parameter's range still applies
};

// What dragging a node to `point` sets: the frequency from x, the gain (EQ, to
// 0.1 dB) or range (DYNAMIC EQ, -18 ... +12 dB, to 0.5 dB) from y.
std::vector<NodeValue> nodeDragValues (int page, int id, juce::Point<float> point, const ScreenLayout& layout);

// The gain parameter a double-click zeroes: EQ tone-band nodes 1-5 only, else empty.
juce::String nodeGainToZero (int page, int id);

// The help line while a node moves: title and the values it has landed on.
std::pair<juce::String, juce::String> nodeDragStatus (int page, const Handle& handle, const ParamSet& params);

} // namespace vl::ui
