#pragma once

#include "analysis/TrackAnalysis.h"
#include "core/ParamSet.h"

#include <juce_core/juce_core.h>

#include <array>

namespace vl
{

// What a running chain was measured to do (dB); the fit builder aims for it again.
struct ChainAmounts
{
    bool known = false; // measured while music was playing
    float bc = 0.0f;                     // bus compressor average reduction
    std::array<float, 3> mb { 0, 0, 0 }; // multiband low, mid, high average reduction
    float clip = 0.0f;                   // largest clipper shave
};

// The recipes, one bit each in ChainSettings::recipes.
enum Recipe
{
    kCleanerLowEnd = 0,
    kStereoClarity,
    kTameHarshness,
    kMorePunch,
    kWarmth,
    kKeepDynamics,
    kLoudAndDense,
    kVinylPrep,
    kNumRecipes
};

// The builder's inputs other than the analysis.
struct ChainSettings
{
    int genre = 0;     // 0-8
    int style = 1;     // 0-3
    int intensity = 1; // 0-2
    int mode = 0;      // 0 Hand-off, 1 Self-master
    bool useRef = false;
    RefCurve refCurve {};
    float inputLufs = -100.0f; // input short-term loudness for the starting chain
    int recipes = 0;           // bit i = Recipe i

    bool hasFit = false;
    ParamSet fitParams;
    ChainAmounts fitAmounts;
    juce::String fitName;

    bool hasRecipe (int recipe) const noexcept { return (recipes >> recipe) & 1; }
};

} // namespace vl
